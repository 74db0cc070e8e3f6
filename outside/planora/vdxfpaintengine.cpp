/*
 * Turns painter calls into DXF text. begin() clears what the last painting left, updateState()
 * keeps the current transform and pen, and the draw calls append finished entities to m_entities.
 * end() then puts the header and sections around them and writes the file in one go. Points pass
 * through out() as they are drawn, so a later change of transform does not touch entities already
 * written. Outlines share polyline(), and common() starts each entity with its type, layer and
 * colour.
 */
#include "vdxfpaintengine.h"

#include "dxf.h"
#include "safesave.h"
#include "vdxfpaintdevice.h"

#include <QPainterPath>
#include <QTextItem>

#include <cmath>

namespace {

// Curves are flattened this finely (device units): paths are flattened at 20 times the size.
constexpr double flattenScale = 20.0;

// Writes 12 significant digits. Rounding residue, such as the 6e-17 a quarter turn leaves for a
// cosine, becomes a plain 0.
QByteArray number(double v)
{
    if (std::fabs(v) < 1e-12)
        v = 0;
    return QByteArray::number(v, 'g', 12);
}

} // namespace

// Claiming all features keeps QPainter from emulating any: shapes arrive in logical coordinates,
// and the transform has to be applied here.
VDxfPaintEngine::VDxfPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures)
{
}

bool VDxfPaintEngine::begin(QPaintDevice *device)
{
    // The cast holds because VDxfPaintDevice::paintEngine() creates this engine for its own
    // device.
    m_device = static_cast<VDxfPaintDevice *>(device);
    m_device->m_saved = false;
    m_entities.clear();
    m_transform = QTransform();
    m_colour = 7;
    m_penVisible = true;
    // Refuses to paint without a file name or with a negative size, which includes the default
    // QSize. m_saved is already false by then, so saved() does not report an earlier painting.
    return !m_device->m_fileName.isEmpty() && m_device->m_size.isValid();
}

void VDxfPaintEngine::pair(int code, const QByteArray &value)
{
    m_entities += QByteArray::number(code).rightJustified(3, ' ') + '\n' + value + '\n';
}

void VDxfPaintEngine::pair(int code, double value)
{
    pair(code, number(value));
}

// The type of the argument picks the overload: a coordinate must be passed as 0.0, since a plain 0
// would be written as a padded integer.
void VDxfPaintEngine::pair(int code, int value)
{
    pair(code, QByteArray::number(value).rightJustified(6, ' '));
}

bool VDxfPaintEngine::end()
{
    if (!m_device)
        return false;
    const QSize size = m_device->m_size;
    QByteArray out;
    // Writes pairs as pair() does, but to the local buffer, because the header must come before
    // the entities already collected.
    auto add = [&out](int code, const QByteArray &value) {
        out += QByteArray::number(code).rightJustified(3, ' ') + '\n' + value + '\n';
    };
    add(0, "SECTION");
    add(2, "HEADER");
    add(9, "$ACADVER");
    add(1, "AC1009");
    add(9, "$INSUNITS");
    add(70, QByteArray::number(int(m_device->m_insunits)).rightJustified(6, ' '));
    add(9, "$EXTMIN");
    add(10, "0.0");
    add(20, "0.0");
    add(30, "0.0");
    add(9, "$EXTMAX");
    // The extents run from the origin to the device size, the same area onto which out() maps the
    // device rectangle.
    add(10, number(size.width()));
    add(20, number(size.height()));
    add(30, "0.0");
    add(0, "ENDSEC");
    add(0, "SECTION");
    add(2, "ENTITIES");
    out += m_entities;
    add(0, "ENDSEC");
    add(0, "EOF");
    m_device->m_saved = SafeSave::writeFile(m_device->m_fileName, out);
    // Dropped even if saving failed; another attempt means painting again.
    m_entities.clear();
    return m_device->m_saved;
}

void VDxfPaintEngine::updateState(const QPaintEngineState &changed)
{
    // Only the parts flagged as changed are taken over, the others keep their last value. Brush,
    // clip and opacity are not read, so a shape filled without a pen writes nothing.
    if (changed.state() & DirtyTransform)
        m_transform = changed.transform();
    if (changed.state() & DirtyPen) {
        const QPen pen = changed.pen();
        m_penVisible = pen.style() != Qt::NoPen && pen.color().alpha() > 0;
        m_colour = dxf::nearestAci(pen.color());
    }
}

QPointF VDxfPaintEngine::out(QPointF p) const
{
    // Transform first, then flip: with height 100 and no transform, (10, 30) becomes (10, 70).
    const QPointF d = m_transform.map(p);
    return QPointF(d.x(), m_device->m_size.height() - d.y());
}

void VDxfPaintEngine::common(const char *type)
{
    pair(0, QByteArray(type));
    pair(8, QByteArray("0"));
    pair(62, m_colour);
}

void VDxfPaintEngine::polyline(const QPolygonF &points, bool closed)
{
    if (points.size() < 2 || !m_penVisible)
        return;
    QPolygonF p = points;
    // The closed flag in code 70 already draws the last side, so a repeated first point would add
    // a side of no length. A QRectF gives five points, of which four remain.
    if (closed && p.size() > 2 && p.first() == p.last())
        p.removeLast();
    common("POLYLINE");
    // Announces that VERTEX entities follow; the SEQEND after the loop ends them. The point
    // written next is a placeholder, as the real coordinates stand in the vertices.
    pair(66, 1);
    pair(10, 0.0);
    pair(20, 0.0);
    pair(30, 0.0);
    pair(70, closed ? 1 : 0);
    for (const QPointF &v : p) {
        const QPointF o = out(v);
        pair(0, QByteArray("VERTEX"));
        pair(8, QByteArray("0"));
        pair(10, o.x());
        pair(20, o.y());
        pair(30, 0.0);
    }
    pair(0, QByteArray("SEQEND"));
    pair(8, QByteArray("0"));
}

void VDxfPaintEngine::drawLines(const QLineF *lines, int count)
{
    if (!m_penVisible)
        return;
    for (int i = 0; i < count; ++i) {
        const QPointF a = out(lines[i].p1()), b = out(lines[i].p2());
        common("LINE");
        pair(10, a.x());
        pair(20, a.y());
        pair(30, 0.0);
        pair(11, b.x());
        pair(21, b.y());
        pair(31, 0.0);
    }
}

void VDxfPaintEngine::drawLines(const QLine *lines, int count)
{
    for (int i = 0; i < count; ++i) {
        const QLineF l(lines[i]);
        drawLines(&l, 1);
    }
}

void VDxfPaintEngine::drawRects(const QRectF *rects, int count)
{
    // Written as a polygon because each corner is mapped by itself, so a rotated or sheared
    // rectangle keeps its shape.
    for (int i = 0; i < count; ++i)
        polyline(QPolygonF(rects[i]), true);
}

void VDxfPaintEngine::drawRects(const QRect *rects, int count)
{
    for (int i = 0; i < count; ++i) {
        const QRectF r(rects[i]);
        drawRects(&r, 1);
    }
}

void VDxfPaintEngine::drawPolygon(const QPointF *points, int count, PolygonDrawMode mode)
{
    polyline(QPolygonF(QList<QPointF>(points, points + count)), mode != PolylineMode);
}

void VDxfPaintEngine::drawPolygon(const QPoint *points, int count, PolygonDrawMode mode)
{
    QPolygonF p;
    for (int i = 0; i < count; ++i)
        p << QPointF(points[i]);
    polyline(p, mode != PolylineMode);
}

void VDxfPaintEngine::drawPath(const QPainterPath &path)
{
    // Flattened in logical units scaled up, so Qt's curve tolerance becomes ours.
    const QTransform up = QTransform::fromScale(flattenScale, flattenScale);
    // Brings the polygons back to logical size, which shrinks the flattening error by 20 as well:
    // one unit becomes 0.05. The painter's transform is applied only afterwards, in out().
    const QTransform down = QTransform::fromScale(1 / flattenScale, 1 / flattenScale);
    for (const QPolygonF &poly : path.toSubpathPolygons(up))
        polyline(down.map(poly), poly.size() > 2 && poly.isClosed());
}

void VDxfPaintEngine::drawEllipse(const QRectF &rect)
{
    if (!m_penVisible)
        return;
    // A circle stays a circle under a transform that keeps angles and lengths alike.
    const bool round = std::fabs(rect.width() - rect.height()) < 1e-9;
    // The lengths to which the unit vectors along x and y are mapped. Scaling by 2 and rotating by
    // 30 degrees gives 2 for both.
    const double sx = std::hypot(m_transform.m11(), m_transform.m12());
    const double sy = std::hypot(m_transform.m21(), m_transform.m22());
    const bool similar = std::fabs(sx - sy) < 1e-9 * std::max(sx, 1.0)
                         && std::fabs(m_transform.m11() * m_transform.m21() + m_transform.m12() * m_transform.m22()) < 1e-9;
    // The type test leaves out shearing and perspective. Whatever fails here is drawn as a
    // flattened path below.
    if (round && similar && m_transform.type() <= QTransform::TxRotate) {
        const QPointF c = out(rect.center());
        common("CIRCLE");
        pair(10, c.x());
        pair(20, c.y());
        pair(30, 0.0);
        // A width of 10 under a scale of 2 gives the radius 10 / 2 * 2 = 10.
        pair(40, rect.width() / 2 * sx);
        return;
    }
    QPainterPath path;
    path.addEllipse(rect);
    drawPath(path);
}

void VDxfPaintEngine::drawEllipse(const QRect &rect)
{
    drawEllipse(QRectF(rect));
}

void VDxfPaintEngine::drawPoints(const QPointF *points, int count)
{
    if (!m_penVisible)
        return;
    for (int i = 0; i < count; ++i) {
        const QPointF o = out(points[i]);
        common("POINT");
        pair(10, o.x());
        pair(20, o.y());
        pair(30, 0.0);
    }
}

void VDxfPaintEngine::drawPoints(const QPoint *points, int count)
{
    for (int i = 0; i < count; ++i) {
        const QPointF p(points[i]);
        drawPoints(&p, 1);
    }
}

void VDxfPaintEngine::drawTextItem(const QPointF &p, const QTextItem &textItem)
{
    const QString text = textItem.text();
    if (text.trimmed().isEmpty() || !m_penVisible)
        return;
    const QFont font = textItem.font();
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    // One factor for both directions, the root of the area scale: 2 across and 8 down give 4. The
    // absolute value keeps mirrored text from a negative root.
    const double scale = std::sqrt(std::fabs(m_transform.determinant()));
    const QPointF o = out(p);
    // Negated because y points up in the drawing: a painter rotated by 30 degrees, clockwise on
    // screen, gives -30.
    const double angle = -std::atan2(m_transform.m12(), m_transform.m11()) * 180.0 / M_PI;
    common("TEXT");
    pair(10, o.x());
    pair(20, o.y());
    pair(30, 0.0);
    // Cap height, about seven tenths of the font size.
    pair(40, std::max(0.001, size * scale * 0.7));
    // R12 text is in the code page: characters beyond ASCII are written as \U+XXXX.
    QByteArray encoded;
    // Control characters below 32 are dropped, since a line break would split the value and shift
    // the pairs after it. The letter with code E9 is written as \U+00E9.
    for (const QChar c : text) {
        if (c.unicode() >= 32 && c.unicode() < 127)
            encoded += char(c.unicode());
        else if (c.unicode() >= 127)
            encoded += "\\U+" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    pair(1, encoded);
    // Unrotated text gives -0.0, which equals 0, so code 50 is left out.
    if (angle != 0)
        pair(50, angle);
}

void VDxfPaintEngine::drawPixmap(const QRectF &, const QPixmap &, const QRectF &)
{
    // Pictures (the underlay) are no part of the drawing.
}

// Empty as well: the version in QPaintEngine would first convert the image to a pixmap, only to
// reach the empty drawPixmap().
void VDxfPaintEngine::drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags)
{
}

void VDxfPaintEngine::drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &)
{
}
