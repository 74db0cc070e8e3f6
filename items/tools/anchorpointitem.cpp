/*
 * Places a point and, on release, moves it onto a colour edge of the underlay near the place where
 * it was dropped. The press notes whether Control is held; the release runs snapToEdge(), which
 * lays two crossing segments through the point, searches them in underlay pixels and maps a hit
 * back to the item. The key state is one variable shared by all anchor points, so each release
 * relies on the press just before it.
 */
#include "anchorpointitem.h"

#include "framework/abstractscene.h"
#include "detections/colorstop.h"

#include <QGraphicsSceneMouseEvent>

namespace {

// Whether Control was held at the last anchor press; read by the release that follows.
bool diagonalSearch = false;

} // namespace

AnchorPointItem::AnchorPointItem(QGraphicsItem* parent, int id, void* params)
    : PointMarkerItem(QStringLiteral("AnchorPointItem"), false, parent, id, params)
{
}

AbstractBaseItem* AnchorPointItem::clone(int id)
{
    return cloneAs<AnchorPointItem>(id);
}

void AnchorPointItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted || !event)
        return;
    diagonalSearch = event->modifiers().testFlag(Qt::ControlModifier);
    PointMarkerItem::mousePress(event);
}

AbstractBaseItem::typModeEdition AnchorPointItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    snapToEdge();
    return modeEdition();
}

bool AnchorPointItem::snapToEdge()
{
    if (!m_linkScene)
        return false;
    QImage image = m_linkScene->getUnderlayImage();
    if (image.isNull())
        return false;
    const QPointF p = mapToScene(centroid());
    const double d = searchDistance;
    QPointF segments[2][2];
    // Diagonal ends are shifted by 16 in both axes, so they reach about 22.6 from the point
    // instead of 16.
    if (diagonalSearch) {
        segments[0][0] = QPointF(p.x() - d, p.y() - d);
        segments[0][1] = QPointF(p.x() + d, p.y() + d);
        segments[1][0] = QPointF(p.x() + d, p.y() - d);
        segments[1][1] = QPointF(p.x() - d, p.y() + d);
    } else {
        segments[0][0] = QPointF(p.x() - d, p.y());
        segments[0][1] = QPointF(p.x() + d, p.y());
        segments[1][0] = QPointF(p.x(), p.y() - d);
        segments[1][1] = QPointF(p.x(), p.y() + d);
    }
    // The search runs in the picture's pixels: the underlay may be moved or turned in the scene.
    for (const auto& segment : segments) {
        const QPointF from = m_linkScene->sceneToUnderlayPixel(segment[0]);
        const QPointF to = m_linkScene->sceneToUnderlayPixel(segment[1]);
        QPointF found;
        // The first segment with a hit wins, and the second is then not searched. Without a hit
        // the point stays where it is.
        if (ColorStopPointTR(image, found, from, to, colourTolerance)) {
            m_point = mapFromScene(m_linkScene->underlayPixelToScene(found.toPoint()));
            setPoint(m_point);
            return true;
        }
    }
    return false;
}

void AnchorPointItem::restoreBrushAfterRead()
{
    setBrush(m_brush);
}
