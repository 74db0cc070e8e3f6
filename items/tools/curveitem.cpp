/*
 * Builds a smooth open curve from control points held in scene coordinates and keeps its length
 * current. The path is made in createCurvePath, which maps the points into the item, joins lines
 * and quadratic segments, sums their lengths and then has computeMesures calibrate and show the
 * total. Mouse presses edit the point list, while moves just preview it with the cursor as an
 * extra last point. endEdition reads the points back from the handgrips before the final rebuild.
 */
#include "curveitem.h"

#include "framework/hovereventitem.h"

#include <QDomElement>
#include <QGraphicsPathItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// An open curve's length is kept in the perimeter slot.
constexpr auto CurveLength = Mesure::Perimeter;

double pointDistance(const QPointF& a, const QPointF& b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// Length of the quadratic Bezier p0, c, p1: its speed integrated by adaptive Simpson's rule.
// QPainterPath::length stops its subdivision early and reads a few hundredths long.
double quadLength(const QPointF& p0, const QPointF& c, const QPointF& p1)
{
    // The derivative of the curve is 2((1 - t)u + t w), so these two edge vectors are enough. For
    // (0,0), (1,0), (2,0) both are (1,0), the speed is 2 throughout and the length comes out as 2.
    const QPointF u = c - p0;
    const QPointF w = p1 - c;
    const auto speed = [&](double t) {
        const QPointF d = 2 * ((1 - t) * u + t * w);
        return std::hypot(d.x(), d.y());
    };
    const auto simpson = [&](double a, double b, double fa, double fm, double fb) {
        return (b - a) / 6 * (fa + 4 * fm + fb);
    };
    // A lambda cannot name itself, so it is handed in as self. The samples at the ends and the
    // middle are passed down, which leaves two new speeds to evaluate per level.
    const auto refine = [&](auto&& self, double a, double b, double fa, double fm, double fb, double whole,
                            double tolerance, int depth) -> double {
        const double m = (a + b) / 2;
        const double flm = speed((a + m) / 2);
        const double frm = speed((m + b) / 2);
        const double left = simpson(a, m, fa, flm, fm);
        const double right = simpson(m, b, fm, frm, fb);
        // Halving the step cuts Simpson's error about sixteenfold, so the two estimates differ by
        // about fifteen times the error that remains. That fifteenth is also added as a
        // correction. The depth limit ends the recursion where the speed has a kink, as when the
        // curve folds back on itself.
        if (depth <= 0 || std::fabs(left + right - whole) <= 15 * tolerance)
            return left + right + (left + right - whole) / 15;
        return self(self, a, m, fa, flm, fm, left, tolerance / 2, depth - 1)
            + self(self, m, b, fm, frm, fb, right, tolerance / 2, depth - 1);
    };
    const double f0 = speed(0);
    const double fm = speed(0.5);
    const double f1 = speed(1);
    const double whole = simpson(0, 1, f0, fm, f1);
    // Relative to the size, since rounding bounds what far-off coordinates can reach; a
    // non-finite coordinate has no length to refine.
    if (!std::isfinite(whole))
        return whole;
    // Edges of 300 and 400 along the axes give 7e-10. The floor of 1.0 keeps the tolerance above
    // zero when the points coincide.
    const double tolerance = 1e-12 * std::max(1.0, std::fabs(u.x()) + std::fabs(u.y()) + std::fabs(w.x()) + std::fabs(w.y()));
    return refine(refine, 0.0, 1.0, f0, fm, f1, whole, tolerance, 20);
}

} // namespace

CurveItem::CurveItem(QGraphicsItem* parent, int id, void* params)
    : PointChainItem(parent, id, Outline::Path, staticMetaObject)
{
    m_mesureIndex = CurveLength;
    startFromRecordPoints(params);
}

QList<OutlineToolItem::Choice> CurveItem::conversions() const
{
    // fixupForTransform tests for this same 1024, so the two must change together.
    return {{QT_TRANSLATE_NOOP("CurveItem", "toBestLine"), 1024}};
}

// Never filled: a curve is a line.
void CurveItem::setPen(const QPen& pen)
{
    PointChainItem::setPen(pen);
    pathOutline()->setBrush(QBrush());
}

QPainterPath CurveItem::path() const
{
    return pathOutline()->path();
}

void CurveItem::refreshOutline()
{
    pathOutline()->setPath(createCurvePath());
}

QPainterPath CurveItem::createCurvePath(const QVector<QPointF>& scenePoints)
{
    // The conditional yields a temporary whichever side is taken, and the const reference keeps it
    // alive to the end of the method.
    const QVector<QPointF>& source = scenePoints.isEmpty() ? QVector<QPointF>(m_points) : scenePoints;
    QVector<QPointF> v;
    v.reserve(source.size());
    for (const QPointF& p : source)
        v << mapFromScene(p);
    const qsizetype n = v.size();
    QPainterPath path;
    if (n == 0)
        return path;
    path.moveTo(v.first());
    double length = 0;
    // Two points make one straight line. From three on, (0,0), (10,0), (10,10) give a line to
    // (5,0), a quadratic with control (10,0) ending at (10,5), and a line to (10,10). A single
    // point ends up with length 0.
    if (n == 2) {
        path.lineTo(v.at(1));
        length = pointDistance(v.at(0), v.at(1));
    } else {
        QPointF at = n == 1 ? v.first() : (v.at(0) + v.at(1)) / 2;
        path.lineTo(at);
        length = pointDistance(v.first(), at);
        // Neighbouring segments meet at a midpoint with both tangents along the line between the
        // two points, which keeps the joint smooth. The curve is drawn towards the inner points
        // without having to pass through them.
        for (qsizetype i = 1; i + 1 < n; ++i) {
            const QPointF end = (v.at(i) + v.at(i + 1)) / 2;
            path.quadTo(v.at(i), end);
            length += quadLength(at, v.at(i), end);
            at = end;
        }
        path.lineTo(v.last());
        length += pointDistance(at, v.last());
    }
    // The uncalibrated length must be stored before computeMesures reads it. In a preview it
    // includes the stretch to the cursor, although the size check there counts just m_points.
    m_mesuresP[CurveLength] = length;
    computeMesures(nullptr);
    return path;
}

// m_creationStarted is still false while points are being placed and is set by endEdition or
// fromXml. Before that, a middle press drops the last point, a right press does nothing and other
// buttons append. Afterwards a middle press deletes the point it hits, a right press may insert
// one, and a left press is ignored.
void CurveItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    const Qt::MouseButton button = event->button();
    if (!m_creationStarted && button == Qt::RightButton)
        return;
    if (m_creationStarted && button == Qt::LeftButton)
        return;
    const QPointF p = mapFromScene(event->scenePos());
    // The bounds depend on m_points and on the outline, so Qt has to be told before either
    // changes.
    prepareGeometryChange();
    if (!m_creationStarted) {
        if (button == Qt::MiddleButton) {
            deletePoint(int(m_points.size()) - 1, m_points);
            mouseMove(event);
            return;
        }
        insertPoint(int(m_points.size()), p, m_points);
        refreshOutline();
        return;
    }
    int index = -1;
    if (button == Qt::MiddleButton) {
        if (isPointSelected(p, m_points, index, 5.0)) {
            deletePoint(index, m_points);
            refreshOutline();
        }
    } else if (button == Qt::RightButton) {
        // The tolerance is twice that of deletion, so a press close to an existing point does not
        // put another one beside it.
        if (!isPointSelected(p, m_points, index, 10.0) && createPointIfNeeded(p, m_points, false))
            refreshOutline();
    }
}

void CurveItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    prepareGeometryChange();
    // The cursor goes into a copy, so moving the mouse leaves m_points as it was.
    QVector<QPointF> v(m_points);
    v << event->scenePos();
    pathOutline()->setPath(createCurvePath(v));
}

bool CurveItem::endEdition()
{
    m_creationStarted = true;
    if (m_points.size() < 3)
        return false;
    pointsFromHandgrips();
    placeHandgripsOnPoints();
    prepareGeometryChange();
    refreshOutline();
    return true;
}

// Needs the length that createCurvePath left behind and does not measure the path itself. Below
// three points it returns false and the calibrated value stays as it was. A non-null argument asks
// for the value without moving the centroid grip or refreshing the text.
bool CurveItem::computeMesures(void* params)
{
    if (m_points.size() < 3)
        return false;
    setupCentroidHandgrip();
    m_mesures[CurveLength] = calibrateValue(m_mesuresP[CurveLength]);
    if (params)
        return true;
    if (m_centroidHandgrip)
        m_centroidHandgrip->setPos(centroid());
    commonUpdateText();
    return true;
}

void CurveItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    if (code == 1024)
        recordBestLine(record);
}

// The curve's own element: no measure index, fonts or label position.
void CurveItem::toXml(AttributeWriter e) const
{
    writeIdentityXML(e);
    e.setAttribute(QStringLiteral("coords"), coordsText());
    writePenXML(e, pathOutline()->pen());
    commonMesuresWriteXML(e);
}

bool CurveItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    readIdentityXML(e);
    setPos(0, 0);
    readCoordsWithHandgrips(e);
    m_pen = readPenXML(e);
    commonMesuresReadXML(e);
    setPen(m_pen);
    prepareGeometryChange();
    // Measures the curve again from the points just read, so a stored length does not outlive a
    // change in its coordinates once there are three points.
    refreshOutline();
    setLockstate(locked());
    return true;
}

// The control polygon painted while selected lies outside the curve's own bounds.
QRectF CurveItem::boundingRect() const
{
    const QRectF controls = QPolygonF(m_points).boundingRect().adjusted(-1, -1, 1, 1);
    const QRectF outline = PointChainItem::boundingRect();
    // The polygon counts even while unselected, so selecting the curve needs no geometry change on
    // its account.
    return m_points.size() >= 2 ? outline.united(controls) : outline;
}

void CurveItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (isSelected() && m_points.size() >= 2)
        paintSelectionFrame(painter, [&] { painter->drawPolyline(QPolygonF(m_points)); });
    commonPaintCentroidText(painter);
}
