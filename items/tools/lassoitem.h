#pragma once

#include "framework/abstractbaseitem.h"
#include "mesuresobjet.h"

#include <QColor>
#include <QImage>
#include <QList>

class QGraphicsPathItem;

// A freehand outline used as a watershed seed. The first lasso of a series only stores its
// outline; each further lasso segments the scene's picture with every stored outline. In
// "Segmentation Only" mode the coloured regions replace the picture; in "Direct Mode" the found
// objects are measured and can become polygon shapes. Results reach the host through
// itemChanged ("LASSO_NONE", "LASSO_COLORS", "LASSO_IMAGEABS", "LASSO_FORM").
class LassoItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit LassoItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~LassoItem() override;

    AbstractBaseItem* clone(int id) override;
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override;
    qint32 mesuresFlag() override { return 0x200; }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void setTransformIndex(int) override {}
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;

    int markerWidth() const { return m_markerWidth; }
    const QList<QColor>& colors() const { return m_colors; }
    const QList<QPointF>& objectList() const { return m_objectList; }
    // The mode menu's entries; a choice sets the mode of every lasso.
    void fillModeMenu(QMenu* menu);
    static void applyModeChoice(int data);

public Q_SLOTS:
    QRectF itemRectF(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    QPainterPath createLassoPath();
    void segment();

    QGraphicsPathItem* m_outline = nullptr;
    QList<QPointF> m_objectList;
    QList<QPointF> m_contourPoints;
    QList<QColor> m_colors;
    QList<_mesuresObjet> m_objects;
    QImage m_image;
    double m_opacity = 0.5;
    int m_markerWidth = 3;
};
