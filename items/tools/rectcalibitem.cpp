/*
 * Keeps the sides, perimeter and diagonal of a box stretched over a reference feature, in pixels
 * and calibrated. A record gives the box at once through reshape; otherwise it is dragged. Nothing
 * is saved or drawn here, and deletion is announced by a signal.
 */
#include "rectcalibitem.h"

#include "framework/hovereventitem.h"

#include <algorithm>
#include <cmath>

namespace {

// The calibration rectangle keeps its diagonal in the custom slot.
constexpr auto Diagonal = Mesure::Custom;

// The rectangle tools' list has these four too; its entries with 3 are left out, so only the sides
// can be pulled.
const QList<BoxShapeItem::Grip> calibrationGrips{{1, 2}, {3, 1}, {4, 1}, {6, 2}};

} // namespace

RectCalibItem::RectCalibItem(QGraphicsItem* parent, int id, void* params)
    : BoxShapeItem(QStringLiteral("RectCalibItem"), Outline::Rectangle, calibrationGrips, parent, id)
{
    m_mesureIndex = Mesure::Box::Width;
    m_textUsage = false;
    const _AUTOPOINTPARAMS* record = _AUTOPOINTPARAMS::from(params);
    if (!record)
        return;
    m_creationStarted = true;
    m_generated = true;
    m_points[0] = record->rect.topLeft();
    m_points[1] = record->rect.bottomRight();
    reshape(record->rect);
}

RectCalibItem::~RectCalibItem()
{
    // Emitted while m_type and m_guid still exist; the item pointer is null because the object is
    // already being destroyed.
    emit objectDeleted(nullptr, m_type, m_guid);
}

void RectCalibItem::toXml(AttributeWriter) const
{
}

bool RectCalibItem::fromXml(const QDomElement&)
{
    // Nothing was stored, so reading succeeds and just applies the present lock state again.
    setLockstate(locked());
    return true;
}

QRectF RectCalibItem::itemRectF(void*)
{
    return boundingRect();
}

void RectCalibItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

bool RectCalibItem::computeMesures(void* params)
{
    double w = 0;
    double h = 0;
    if (!boxSize(w, h))
        return false;
    m_centroidHandgrip->setPos(centroid());
    if (!params) {
        const double f = m_calibrationFactor;
        const double diagonal = std::sqrt(w * w + h * h);
        storeRectangleSides(w, h);
        m_mesuresP[Mesure::Perimeter] = 2 * (w + h);
        m_mesures[Mesure::Perimeter] = f * 2 * (w + h);
        m_mesuresP[Diagonal] = diagonal;
        m_mesures[Diagonal] = f * diagonal;
    }
    commonUpdateText();
    return true;
}

void RectCalibItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    record.point = m_centroidHandgrip ? m_centroidHandgrip->scenePos() : mapToScene(centroid());
    // The stored diagonal is halved: a 30 x 40 box has diagonal 50 and an outer radius of 25, an
    // inner one of 15.
    if (code == 4104) {
        record.radius1 = m_mesuresP[Diagonal] / 2;
        record.radius2 = 0;
    } else if (code == 8200) {
        record.radius1 = std::min(m_mesuresP[Mesure::Box::Width], m_mesuresP[Mesure::Box::Height]) / 2;
        record.radius2 = 0;
    }
}

void RectCalibItem::showDragText(HoverEventItem* grip)
{
    if (m_textUsage)
        grip->setTooltip(formatTextMesure(Mesure::Box::Height));
}
