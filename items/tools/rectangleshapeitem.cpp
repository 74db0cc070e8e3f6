#include "rectangleshapeitem.h"

#include "commonparams.h"
#include "hovereventitem.h"

#include <QCoreApplication>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

const QList<BoxShapeItem::Grip> rectangleGrips{{0, 3}, {2, 3}, {7, 3}, {5, 3}, {3, 1}, {4, 1}, {1, 2}, {6, 2}};

} // namespace

RectangleShapeItem::RectangleShapeItem(const QString& typeName, QGraphicsItem* parent, int id, void* params)
    : BoxShapeItem(typeName, Outline::Rectangle, rectangleGrips, parent, id)
{
    if (!params)
        return;
    const auto* record = static_cast<const _AUTOPOINTPARAMS*>(params);
    m_creationStarted = true;
    m_generated = true;
    if (record->sourceItem) {
        copyCommonData(this, record->sourceItem);
        m_points = record->sourceItem->mline();
    }
    // A source with fewer points still leaves room for both corners.
    while (m_points.size() < 2)
        m_points << QPointF();
    m_points[0] = record->rect.topLeft();
    m_points[1] = record->rect.bottomRight();
    setOutlineRect(record->rect);
}

RectangleShapeItem::~RectangleShapeItem() = default;

bool RectangleShapeItem::computeMesures(void* params)
{
    const QRectF rect = outlineRect();
    const double w = rect.width();
    const double h = rect.height();
    if (w == 0.0 || h == 0.0)
        return false;
    setupCentroidHandgrip();
    if (!params) {
        const double f = m_calibrationFactor;
        const auto [d1, d2] = distances(w, h);
        m_mesuresP[1] = d1;
        m_mesures[1] = f * d1;
        m_mesuresP[2] = d2;
        m_mesures[2] = f * d2;
        m_mesuresP[5] = w * h;
        m_mesures[5] = (f * w) * (f * h);
        m_mesuresP[6] = 2 * (w + h);
        m_mesures[6] = 2 * (f * w + f * h);
        m_mesuresP[7] = w;
        m_mesures[7] = f * w;
        m_mesuresP[8] = h;
        m_mesures[8] = f * h;
    }
    m_centroidHandgrip->setPos(centroid());
    commonUpdateText();
    return true;
}

void RectangleShapeItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    record.point = m_centroidHandgrip ? m_centroidHandgrip->scenePos() : mapToScene(centroid());
    const double w = m_mesuresP[7];
    const double h = m_mesuresP[8];
    if (code == 4104) {
        record.radius1 = std::sqrt((w / 2) * (w / 2) + (h / 2) * (h / 2));
        record.radius2 = 0;
    } else if (code == 8200) {
        record.radius1 = std::min(w, h) / 2;
        record.radius2 = 0;
    }
}

void RectangleShapeItem::applyMeasureChoice(int data)
{
    if (!offersMeasure(data))
        return;
    m_mesureIndex = data;
    ::setCommonParams(QString::fromLatin1(CommonParamsKey::RectangleMesureIndex), data);
    commonUpdateText();
    emit mesureChangedEND(this);
}

void RectangleShapeItem::fillTransformMenu(QMenu* menu)
{
    const QIcon none;
    const int noChoice = noTransform();
    createMenuAction(menu, none, QCoreApplication::translate(metaObject()->className(), "none"),
                     m_transformIndex == noChoice, nullptr, noChoice);
    createMenuAction(menu, none, QCoreApplication::translate(metaObject()->className(), "toInCircle"),
                     m_transformIndex == 8200, nullptr, 8200);
    createMenuAction(menu, none, QCoreApplication::translate(metaObject()->className(), "toOutCircle"),
                     m_transformIndex == 4104, nullptr, 4104);
}

void RectangleShapeItem::applyTransformChoice(int data)
{
    if (data == noTransform() || data == 8200 || data == 4104)
        setTransformIndex(data);
}

void RectangleShapeItem::edit()
{
    if (m_previewed)
        return;
    QMenu menu;
    fillTransformMenu(&menu);
    if (QAction* chosen = menu.exec(QCursor::pos()))
        applyTransformChoice(chosen->data().toInt());
}

void RectangleShapeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMenu menu;
    fillMeasureMenu(&menu);
    if (QAction* chosen = menu.exec(event->screenPos()))
        applyMeasureChoice(chosen->data().toInt());
}

void RectangleShapeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}
