#pragma once

#include "abstractbaseitem.h"
#include "picturecore.h"

#include <QImage>
#include <QPixmap>

class QMenu;

// A picture laid over the scene, centred on the item's position and scaled uniformly. The
// document carries the picture itself (PNG), so it survives the loss of the file it came from.
// It also serves as a template: matches or differences in the scene's underlay image become items.
class PixmapItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    // Kinds of the conversions the item asks the scene for.
    static constexpr int MatchingIndex = 16416;
    static constexpr int CompareIndex = 16388;
    // Largest picture (in pixels) offered as a template: the search runs on the GUI thread.
    static constexpr int MaxTemplatePixels = 65536;

    explicit PixmapItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~PixmapItem() override;

    AbstractBaseItem* clone(int id) override;
    qint32 isBuilder() override { return 0; }
    qint32 mesuresSupport() override { return 0; }
    qint32 mesuresFlag() override { return 0; }
    void edit() override;
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    bool toXml(QDomElement& e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Shared with the picture stamp.
    void loadPicture(const QString& path);
    void setPictureImage(const QImage& image);
    void scaleToSize(const QSizeF& size);

    QRectF naturalRect() const { return m_core.naturalRect(); }
    QString picturePath() const { return m_core.path(); }
    float pictureOpacity() const { return m_core.opacity(); }
    // The scale of the picture (1 at its natural size).
    double pictureScale() const { return m_core.scale(); }

    // Context menu: entries and choice.
    void fillPictureMenu(QMenu* menu);
    void applyPictureChoice(int data);

public Q_SLOTS:
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;
    void templateFinder(_AUTOPOINTPARAMS& record);
    void templateCompare(_AUTOPOINTPARAMS& record);
    QImage getUnderlayImage();
    QPixmap getUnderlayPixmap();
    QPointF getUnderlayOffset();

private Q_SLOTS:
    void updatePoint(const QPointF& p) override;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool templateUsable() const;

    PictureCore m_core;
};
