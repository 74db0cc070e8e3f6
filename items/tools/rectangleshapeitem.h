#pragma once

#include "boxshapeitem.h"

class QMenu;

// What the rectangle and the Feret rectangle share: the values of the box, the circle
// conversions, the record construction and both menus' handling.
class RectangleShapeItem : public BoxShapeItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    ~RectangleShapeItem() override;

    qint32 isBuilder() override { return 30776; }
    qint32 mesuresFlag() override { return 0; }

    void fillTransformMenu(QMenu* menu) override;
    void applyTransformChoice(int data) override;

    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

    // Menu values of the image operations that run at once instead of asking the scene.
    static constexpr int SnapImageChoice = 1;
    static constexpr int SnapPixmapChoice = 2;
    static constexpr int ToPixmapChoice = 3;
    QString snapshotPath() const { return m_snapshotPath; }

public Q_SLOTS:
    // Other places of the underlay image that look like the box's content, or like the part of the
    // picture under the box; appended to the record's rectangles, in scene coordinates.
    void templateFinder(_AUTOPOINTPARAMS& record);
    void templateFinderPix(_AUTOPOINTPARAMS& record);
    // The box's content (or the part of the picture under it) saved as an image file: autosave
    // writes "scractch.png" into the image folder, otherwise the operator chooses the file.
    void snapSelection(bool autosave);
    void snapSelection();
    void snapPixSelection(bool autosave);
    void snapPixSelection();
    // The first picture of the scene that holds the whole box, or null.
    AbstractBaseItem* look2PixmapItem();

protected:
    RectangleShapeItem(const QString& typeName, QGraphicsItem* parent, int id, void* params);

    // The value of "none" in the conversion menu.
    virtual int noTransform() const = 0;
    // Distances 1 and 2 of a w x h box.
    virtual QPair<double, double> distances(double w, double h) const = 0;

    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

    QString m_snapshotPath;

private:
    // The box in underlay pixels, cut to the underlay image; empty when there is nothing to cut.
    QRect underlayCrop(QImage* underlay) const;
    // The part of the picture under the box, in the picture's own pixels; empty when none.
    QRect pictureCrop(AbstractBaseItem* picture) const;
    [[nodiscard]] bool saveWithDialog(const QImage& crop);
};
