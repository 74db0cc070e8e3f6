/*
 * Finds the points where two items cross, choosing the method by the pair's types, in either
 * order. The results gather in m_constructedPoints, in scene coordinates. Pairs that yield a
 * single segment go through twoPointFinish, which also stores length and angle; the rectangle
 * cases and ellipse with ellipse just collect points and return. The void* overload then shows a
 * distance when two or more points are held, and otherwise succeeds without touching anything.
 */
#include "intersection.h"

#include "geometry/geometry.h"

#include <QMetaObject>

#include <array>

namespace {

bool isLine(const AbstractBaseItem* item)
{
    return item->getType() == QLatin1String("LineItem");
}

bool isRectangle(const AbstractBaseItem* item)
{
    return item->getType() == QLatin1String("RectangleItem");
}

bool isEllipse(const AbstractBaseItem* item)
{
    return item->getType() == QLatin1String("EllipseItem");
}

// Wider than MesureItem::isCircle by Circle3PointsItem; the circle and circle case uses this test,
// while the cases pairing a circle with a line or rectangle use the narrower one.
bool isAnyCircle(const AbstractBaseItem* item)
{
    const QString& t = item->getType();
    return t == QLatin1String("CircleItem") || t == QLatin1String("CirclePItem")
        || t == QLatin1String("Circle3PointsItem");
}

// The ellipse equations know upright ellipses only; a turn read back from a document counts too.
bool upright(const AbstractBaseItem* ellipse)
{
    return ellipse->currentRotation() == 0 && ellipse->rotation() == 0;
}

using Edge = std::array<QPointF, 2>;

// The corners of a rectangle item, through its slot, as its four edges in the order
// (K0, K1), (K1, K2), (K3, K2), (K0, K3).
QList<Edge> edgesOf(AbstractBaseItem* rectangle)
{
    QList<QPointF> k;
    // The slot is looked up by name at run time, so this code needs no rectangle class. The direct
    // connection makes the call finish before k is read; if the slot cannot be called, k stays
    // empty and the size test below returns no edges.
    QMetaObject::invokeMethod(rectangle, "getRotPoints", Qt::DirectConnection,
                              Q_RETURN_ARG(QList<QPointF>, k));
    if (k.size() < 4)
        return {};
    return {Edge{k[0], k[1]}, Edge{k[1], k[2]}, Edge{k[3], k[2]}, Edge{k[0], k[3]}};
}

// x is written on success only, so a caller must check the result before using it.
bool segmentsCross(const Edge& e, const Edge& f, QPointF& x)
{
    double px = 0, py = 0;
    if (!geo::lineSegmentIntersection(e[0].x(), e[0].y(), e[1].x(), e[1].y(), f[0].x(), f[0].y(), f[1].x(),
                                      f[1].y(), &px, &py))
        return false;
    x = QPointF(px, py);
    return true;
}

// The drawn ellipse's rectangle in the scene; the graphics bounding rectangle would add the pen.
QRectF ellipseRect(AbstractBaseItem* ellipse)
{
    // Mapping a rectangle gives the upright box around its image, which matches the ellipse only
    // while it is not turned; callers therefore test upright() first.
    return ellipse->mapRectToScene(ellipse->itemRectF(nullptr));
}

} // namespace

Intersection::Intersection(QGraphicsItem* parent, int id, void*)
    : MesureItem("Intersection", Child::Line, 2, 1, false, parent, id)
{
}

AbstractBaseItem* Intersection::clone(int id)
{
    return cloneAs<Intersection>(id);
}

void Intersection::toXml(AttributeWriter) const
{
}

bool Intersection::fromXml(const QDomElement&)
{
    return true;
}

bool Intersection::twoPointFinish(const QPointF& i1, const QPointF& i2)
{
    setPos(0, 0);
    setSegment(0, i1, i2);
    // Set before the refresh, which looks at the number of points to decide whether there is a
    // distance to show.
    m_constructedPoints = {i1, i2};
    return computeMesures(static_cast<void*>(nullptr));
}

bool Intersection::computeMesures(AbstractBaseItem* a, AbstractBaseItem* b, AbstractBaseItem*, void*)
{
    m_creationStarted = true;
    if (!a || !b)
        return false;
    // True when one item passes the first test and the other the second, whichever was selected
    // first; each case then sorts out which is which by testing a.
    const auto either
        = [a, b](auto first, auto second) { return (first(a) && second(b)) || (first(b) && second(a)); };
    const auto circle = [](const AbstractBaseItem* i) { return isCircle(i); };
    const int w = m_sceneWidth, h = m_sceneHeight;

    // 1: line and circle.
    if (either(isLine, circle)) {
        AbstractBaseItem* c = isCircle(a) ? a : b;
        const QList<QPointF> line = scenePoints(c == a ? b : a);
        if (line.size() < 2)
            return false;
        QPointF i1, i2;
        // As used here, a result of 1 means that i1 alone holds a point and 3 that both do; other
        // values count as no crossing.
        const qint32 k = geo::CalculIntersectionDroiteCercle(line.at(0), line.at(1), circleCentre(c),
                                                             c->radius1(), i1, i2, w, h);
        if (k == 1) {
            m_constructedPoints = {i1};
            return computeMesures(static_cast<void*>(nullptr));
        }
        if (k == 3)
            return twoPointFinish(i1, i2);
        return false;
    }
    // 2: circle and circle.
    if (isAnyCircle(a) && isAnyCircle(b)) {
        const QPointF ca = circleCentre(a), cb = circleCentre(b);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (!geo::circle_circle_intersection(ca.x(), ca.y(), a->radius1(), cb.x(), cb.y(), b->radius1(), &x1,
                                             &y1, &x2, &y2))
            return false;
        // Both solutions are kept even when they coincide; the segment then has length 0.
        return twoPointFinish(QPointF(x1, y1), QPointF(x2, y2));
    }
    // 3: rectangle and line.
    if (either(isRectangle, isLine)) {
        AbstractBaseItem* r = isRectangle(a) ? a : b;
        const QList<QPointF> line = scenePoints(r == a ? b : a);
        // Cleared ahead of the size test, so a failed attempt leaves no points from an earlier
        // one.
        m_constructedPoints.clear();
        if (line.size() < 2)
            return false;
        const Edge l{line.at(0), line.at(1)};
        // Points are added in edge order with no check for duplicates, so a corner that two
        // neighbouring edges both report appears twice.
        for (const Edge& e : edgesOf(r)) {
            QPointF x;
            if (segmentsCross(l, e, x))
                m_constructedPoints << x;
        }
        return !m_constructedPoints.isEmpty();
    }
    // 4: rectangle and rectangle; a crossing two edge pairs report is kept twice.
    if (isRectangle(a) && isRectangle(b)) {
        m_constructedPoints.clear();
        // Fetched once outside the loop, since edgesOf calls the item's slot each time.
        const QList<Edge> eb = edgesOf(b);
        for (const Edge& e : edgesOf(a))
            for (const Edge& f : eb) {
                QPointF x;
                if (segmentsCross(e, f, x))
                    m_constructedPoints << x;
            }
        return !m_constructedPoints.isEmpty();
    }
    // 5: rectangle and circle, with the whole line through each edge.
    if (either(isRectangle, circle)) {
        AbstractBaseItem* c = isCircle(a) ? a : b;
        AbstractBaseItem* r = c == a ? b : a;
        m_constructedPoints.clear();
        // Each edge can add two points, so up to eight may be gathered, grouped by edge rather
        // than ordered around the circle.
        for (const Edge& e : edgesOf(r)) {
            QPointF i1, i2;
            const qint32 k = geo::CalculIntersectionDroiteCercle(e[0], e[1], circleCentre(c), c->radius1(),
                                                                 i1, i2, w, h);
            if (k == 1)
                m_constructedPoints << i1;
            else if (k == 3)
                m_constructedPoints << i1 << i2;
        }
        return !m_constructedPoints.isEmpty();
    }
    // 6: line and line, over the whole lines.
    if (isLine(a) && isLine(b)) {
        const QList<QPointF> la = scenePoints(a), lb = scenePoints(b);
        if (la.size() < 2 || lb.size() < 2)
            return false;
        double x = 0, y = 0;
        if (!geo::lineIntersection(la[0].x(), la[0].y(), la[1].x(), la[1].y(), lb[0].x(), lb[0].y(),
                                   lb[1].x(), lb[1].y(), &x, &y))
            return false;
        const QPointF p(x, y);
        m_constructedPoints = {p};
        // The single crossing fills both ends, which leaves a line of zero length at that point.
        // With one constructed point the refresh returns early, so no distance is shown.
        m_points[0] = m_points[1] = p;
        setPos(0, 0);
        setLine(0, p, p);
        return computeMesures(static_cast<void*>(nullptr));
    }
    // 7: ellipse and ellipse, upright only.
    if (isEllipse(a) && isEllipse(b)) {
        if (!upright(a) || !upright(b))
            return false;
        m_constructedPoints.clear();
        if (geo::ellipseIntersection(ellipseRect(a), ellipseRect(b), m_constructedPoints))
            return true;
        // The call was given the member list itself, so whatever it may have added before failing
        // is dropped here.
        m_constructedPoints.clear();
        return false;
    }
    // 8: ellipse and line.
    if (either(isEllipse, isLine)) {
        AbstractBaseItem* e = isEllipse(a) ? a : b;
        if (!upright(e))
            return false;
        const QList<QPointF> line = scenePoints(e == a ? b : a);
        if (line.size() < 2)
            return false;
        QList<QPointF> t;
        // An empty list is refused even when the call succeeds, which keeps the t.at(0) below
        // within range. The last argument is false for the whole line, where the rectangle case
        // further down passes true to stay within the edge.
        if (!geo::ellipseLineIntersection(ellipseRect(e), line.at(0), line.at(1), t, false) || t.isEmpty())
            return false;
        // A line touching the ellipse gives its one point, as a line touching a circle does.
        if (t.size() == 1) {
            m_constructedPoints = {t.at(0)};
            return computeMesures(static_cast<void*>(nullptr));
        }
        return twoPointFinish(t.at(0), t.at(1));
    }
    // 9: ellipse and rectangle, within the edges.
    if (either(isEllipse, isRectangle)) {
        AbstractBaseItem* e = isEllipse(a) ? a : b;
        if (!upright(e))
            return false;
        AbstractBaseItem* r = e == a ? b : a;
        m_constructedPoints.clear();
        for (const Edge& edge : edgesOf(r)) {
            QList<QPointF> t;
            if (geo::ellipseLineIntersection(ellipseRect(e), edge[0], edge[1], t, true))
                m_constructedPoints << t;
        }
        // Unlike the other rectangle cases, this one asks for at least two points, so a single
        // touch is reported as failure.
        return m_constructedPoints.size() >= 2;
    }
    // Pairs without a case, such as a circle with an ellipse, end here.
    return false;
}

bool Intersection::computeMesures(void*)
{
    // No points or one point is no error: there is just no distance, so label and values stay as
    // they are.
    if (m_constructedPoints.size() < 2)
        return true;
    m_mesures[Mesure::Distance1] = calibrateValue(m_mesuresP[Mesure::Distance1]);
    m_mesures[Mesure::Angle1] = m_mesuresP[Mesure::Angle1];
    // The constructor asked for no centroid handgrip, so it is set up here; placeCentroidHandgrip
    // does nothing while there is none.
    setupCentroidHandgrip();
    placeCentroidHandgrip();
    setLabel(tr("D1:") + QString::number(m_mesures[Mesure::Distance1], 'f', m_decimals));
    return true;
}
