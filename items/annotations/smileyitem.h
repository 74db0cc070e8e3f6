#pragma once

#include "abstractbaseitem.h"
#include "picturecore.h"

#include <QStringList>

class QMenu;

// A small picture stamped onto the scene, chosen from the picture folder or from any image file.
// A picture of the folder is stored by its path; one chosen elsewhere travels in the document.
class SmileyItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    explicit SmileyItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~SmileyItem() override;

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

    // An empty path stands for the folder's default stamp.
    void loadPicture(const QString& path);
    void setPictureImage(const QImage& image);
    void scaleToSize(const QSizeF& size);

    QRectF naturalRect() const { return m_core.naturalRect(); }
    QString picturePath() const { return m_core.path(); }
    float pictureOpacity() const { return m_core.opacity(); }
    double pictureScale() const { return m_core.scale(); }
    bool embedded() const { return m_embedded; }
    QImage pictureImage() const;

    // The folder the stamps are listed from, and the default stamp.
    static QString pictureFolder();
    static QString defaultPicture();
    // The process-wide list of the folder's files (names and absolute paths, same order). Kept
    // once filled; forgetting it makes the next stamp list the folder again.
    static QStringList pictureNames();
    static QStringList picturePaths();
    static void forgetPictureList();

    // The chooser (on release and double click) and the context menu: entries and choice.
    void fillChooserMenu(QMenu* menu);
    void applyChooserChoice(int data);
    void fillPictureMenu(QMenu* menu);
    void applyPictureChoice(int data);

private Q_SLOTS:
    void updatePoint(const QPointF& p) override;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // A stored path that is missing here (a document from another machine): the file of that
    // name in the picture folder, else empty.
    static QString localPicture(const QString& path);

    PictureCore m_core;
    bool m_embedded = false;
};
