#pragma once

#include "pictureitem.h"

#include <QImage>
#include <QPixmap>

class QMenu;

// A picture laid over the scene, centred on the item's position and scaled uniformly. The
// document carries the picture itself (PNG), so it survives the loss of the file it came from.
// It also serves as a template: matches or differences in the scene's underlay image become items.
class PixmapItem : public PictureItem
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
    void edit() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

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

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    // The scene's underlay in 32-bit pixels, the picture searched for in it; null when either is
    // missing.
    QImage searchedUnderlay() const;
};
