#pragma once

#include "pointchainitem.h"

class QGraphicsPolygonItem;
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
    ~VickersPItem() override;

    AbstractBaseItem* clone(int id) override;
    void edit() override;
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setSpecificparameters(QString name, void* params) override;
    qint32 mesuresFlag() override { return 0x200; }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    bool toXml(QDomElement& e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    double charge() const { return m_charge; }
    bool highPrecision() const { return m_highPrecision; }
    double hardness() const { return m_hardness; }
    QPolygonF polygon() const;

    // The precision menu (context menu): "High Precision" (0) and "Std Precision" (1).
    void fillPrecisionMenu(QMenu* menu);
    void applyPrecisionChoice(int data);

public Q_SLOTS:
    QRectF itemRectF(void* params) override;
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override;
    void releasePoint(const QPointF& p) override;
    void updatePoint(const QPointF& p) override;

protected:
    QList<Conversion> conversions() const override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    QPolygonF rebuild();
    // HV from the pixel diagonals, the calibration and the load, by the chosen formula.
    double hardnessFor(double d1, double d2) const;

    QGraphicsPolygonItem* m_outline = nullptr;
    double m_charge = 0.98;
    bool m_highPrecision = true;
    double m_hardness = 0; // announced by address
};
