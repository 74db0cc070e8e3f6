#pragma once

#include "pointchainitem.h"

class QMenu;

// Vickers micro-hardness mark: the four tips of the diamond print, clicked in turn. The two
// diagonals, through the calibration, give the hardness HV for the test load; every new value is
// announced with itemChanged and the key "VICKERS".
class VickersPItem : public PointChainItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit VickersPItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override { return cloneAs<VickersPItem>(id); }
    QPointF centroid() const override;
    void setSpecificparameters(QString name, void* params) override;
    qint32 mesuresFlag() override { return 0x200; }
    // Four presses, one per tip; then the mark is done.
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    double charge() const { return m_charge; }
    bool highPrecision() const { return m_highPrecision; }
    double hardness() const { return m_hardness; }
    QPolygonF polygon() const;

    // The precision menu (context menu): "High Precision" (0) and "Std Precision" (1).
    void fillPrecisionMenu(QMenu* menu);
    void applyPrecisionChoice(int data);

// Declared again on purpose: each tool's own meta-object lists these slots; do not fold them.
public Q_SLOTS:
    QRectF itemRectF(void* params) override { return PointChainItem::itemRectF(params); }
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override { PointChainItem::pressPoint(p); }
    void releasePoint(const QPointF& p) override { PointChainItem::releasePoint(p); }
    void updatePoint(const QPointF& p) override { dragPoint(p, false); }

protected:
    QList<Choice> conversions() const override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    // HV from the pixel diagonals, the calibration and the load, by the chosen formula.
    double hardnessFor(double d1, double d2) const;

    double m_charge = 0.98;
    bool m_highPrecision = true;
    double m_hardness = 0; // announced by address
};
