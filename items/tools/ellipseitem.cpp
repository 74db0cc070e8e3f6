#include "ellipseitem.h"

#include "commonparams.h"
#include "geometry1.h"
#include "hovereventitem.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double minSemiAxis = 8.0;

const QList<BoxShapeItem::Grip> ellipseGrips{{0, 3}, {2, 3}, {7, 3}, {5, 3}, {3, 1}, {4, 1}, {1, 2}, {6, 2}};

} // namespace

EllipseItem::EllipseItem(QGraphicsItem* parent, int id, void* params)
    : BoxShapeItem(QStringLiteral("EllipseItem"), Outline::Ellipse, ellipseGrips, parent, id)
{
    m_mesureIndex = ::getCommonParams(QString::fromLatin1(CommonParamsKey::EllipseMesureIndex), 6).toInt();
    if (!params)
        return;
    const auto* record = static_cast<const _AUTOPOINTPARAMS*>(params);
    m_creationStarted = true;
    m_generated = true;
    // Without a source item the record's centre and radii alone make the ellipse.
    if (record->sourceItem) {
        copyCommonData(this, record->sourceItem);
        m_points = record->sourceItem->mline();
    }
    while (m_points.size() < 2)
        m_points << QPointF();
    m_radius1 = record->radius1;
    m_radius2 = record->radius2;
    m_points[0] = record->point - QPointF(m_radius1, m_radius2);
    m_points[1] = record->point + QPointF(m_radius1, m_radius2);
    reshape(QRectF(m_points.at(0), m_points.at(1)).normalized());
}

AbstractBaseItem* EllipseItem::clone(int id)
{
    auto* copy = new EllipseItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

void EllipseItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted || !event)
        return;
    m_centroidPoint = event->scenePos();
    m_points[0] = m_points[1] = m_centroidPoint;
    m_creationStarted = true;
}

void EllipseItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    m_points[1] = event->scenePos();
    reshape(QRectF(m_points.at(0), m_points.at(1)).normalized());
}

bool EllipseItem::endEdition()
{
    const bool box = acceptBox(m_points);
    computeMesures(nullptr);
    return box && m_mesuresP[7] >= minSemiAxis && m_mesuresP[8] >= minSemiAxis;
}

bool EllipseItem::computeMesures(void*)
{
    setupCentroidHandgrip();
    const QRectF rect = outlineRect();
    m_centroidPoint = rect.center();
    const double a = std::max(rect.width() / 2, rect.height() / 2);
    const double b = std::min(rect.width() / 2, rect.height() / 2);
    const double f = m_calibrationFactor;
    constexpr double pi = std::numbers::pi;
    m_radius1 = a;
    m_radius2 = b;
    const double perimeter = geo::ellipsePerimeter(a, b);
    m_mesuresP[5] = pi * a * b;
    m_mesuresP[6] = perimeter;
    m_mesuresP[7] = a;
    m_mesuresP[8] = b;
    m_mesuresP[1] = 2 * a;
    m_mesuresP[2] = 2 * b;
    m_mesures[6] = f * perimeter;
    m_mesures[7] = f * a;
    m_mesures[8] = f * b;
    m_mesures[5] = (f * a) * pi * (f * b);
    m_centroidHandgrip->setPos(centroid());
    commonUpdateText();
    return true;
}

void EllipseItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    const QRectF rect = outlineRect();
    record.point = mapToScene(rect.center());
    record.rect = mapRectToScene(rect);
    if (code == 4104)
        record.radius1 = record.radius2 = std::min(m_mesuresP[7], m_mesuresP[8]);
    else if (code == 8200)
        record.radius1 = record.radius2 = std::max(m_mesuresP[7], m_mesuresP[8]);
}

void EllipseItem::fillMeasureMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("Area"), m_mesureIndex == 5, nullptr, 5);
    createMenuAction(menu, none, tr("Perimeter"), m_mesureIndex == 6, nullptr, 6);
    createMenuAction(menu, none, tr("Radius1"), m_mesureIndex == 7, nullptr, 7);
    createMenuAction(menu, none, tr("Radius2"), m_mesureIndex == 8, nullptr, 8);
}

void EllipseItem::applyMeasureChoice(int data)
{
    if (data < 5 || data > 8)
        return;
    m_mesureIndex = data;
    ::setCommonParams(QString::fromLatin1(CommonParamsKey::EllipseMesureIndex), data);
    commonUpdateText();
    emit mesureChangedEND(this);
}

void EllipseItem::fillTransformMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("none"), m_transformIndex == 0, nullptr, 0);
    createMenuAction(menu, none, tr("toOutCircle"), m_transformIndex == 8200, nullptr, 8200);
    createMenuAction(menu, none, tr("toInCircle"), m_transformIndex == 4104, nullptr, 4104);
    createMenuAction(menu, none, tr("toRect"), m_transformIndex == 8224, nullptr, 8224);
}

void EllipseItem::applyTransformChoice(int data)
{
    if (data == 0 || data == 8200 || data == 4104 || data == 8224)
        setTransformIndex(data);
}

void EllipseItem::edit()
{
    if (m_previewed)
        return;
    QMenu menu;
    fillTransformMenu(&menu);
    if (QAction* chosen = menu.exec(QCursor::pos()))
        applyTransformChoice(chosen->data().toInt());
}

void EllipseItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_previewed)
        return;
    QMenu menu;
    fillMeasureMenu(&menu);
    if (QAction* chosen = menu.exec(event->screenPos()))
        applyMeasureChoice(chosen->data().toInt());
}

void EllipseItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}
