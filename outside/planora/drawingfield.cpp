/*
 * Holds the layers and entities of a drawing, works out its extent and the scale that fits it into
 * an image, and paints it. Entities name their layer by index. For painting they are gathered into
 * one path and one list of points per layer, built at the first drawAllCell and kept until
 * m_pathsBuilt is cleared by a change to the entities or a new layer. Drawing coordinates run y up
 * and the image y down, so scaling and painting both flip y.
 */
#include "drawingfield.h"

#include "drawingimage.h"
#include "dxfgeometry.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>

using dxfgeometry::conic;

namespace {

conic conicOf(const drawingEntity &e)
{
    conic k;
    k.c = e.center;
    k.u = e.u;
    k.v = e.v;
    k.t0 = e.t0;
    k.t1 = e.t1;
    return k;
}

bool isConic(const QString &type)
{
    return type == QLatin1String("CIRCLE") || type == QLatin1String("ARC") || type == QLatin1String("ELLIPSE");
}

bool isText(const QString &type)
{
    return type == QLatin1String("TEXT") || type == QLatin1String("MTEXT");
}

bool isPolyline(const QString &type)
{
    return type == QLatin1String("LWPOLYLINE") || type == QLatin1String("POLYLINE");
}

// Walks the segments of a polyline, straight or bulged.
template <typename Line, typename Arc>
void forEachSegment(const drawingEntity &e, Line line, Arc arc)
{
    const std::size_t n = e.points.size();
    // A closed polyline of 4 points has 4 segments, the last from point 3 back to point 0 by the
    // modulo below; an open one has 3. The test for zero keeps the unsigned n - 1 from wrapping
    // around.
    const std::size_t segments = e.closed ? n : (n > 0 ? n - 1 : 0);
    for (std::size_t i = 0; i < segments; ++i) {
        const QPointF a = e.points[i];
        const QPointF b = e.points[(i + 1) % n];
        // The list of bulges may be shorter than the list of points; segments without one are
        // straight.
        const double bulge = i < e.bulges.size() ? e.bulges[i] : 0.0;
        // Coinciding end points have no chord to span an arc over, so they go to the line branch
        // whatever the bulge.
        if (bulge != 0.0 && a != b)
            arc(dxfgeometry::bulgeArc(a, b, bulge));
        else
            line(a, b);
    }
}

} // namespace

drawingField_impl::drawingField_impl() = default;
drawingField_impl::~drawingField_impl() = default;

layer *drawingField_impl::layerAt(int index)
{
    // Pen and visibility are read at every drawing, so changing them through this pointer needs no
    // rebuilding of the paths.
    return index >= 0 && index < layerCount() ? &m_layers[index] : nullptr;
}

int drawingField_impl::addLayer(const layer &l)
{
    const int existing = layerIndex(l.name);
    if (existing >= 0) {
        // Replacing a layer keeps its index, so its entities stay attached and the built paths
        // remain valid: they hold geometry only.
        m_layers[existing] = l;
        return existing;
    }
    m_layers.push_back(l);
    m_pathsBuilt = false;
    return layerCount() - 1;
}

int drawingField_impl::layerIndex(const QString &name) const
{
    for (int i = 0; i < layerCount(); ++i)
        if (m_layers[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void drawingField_impl::addEntity(drawingEntity &&e)
{
    m_entities.push_back(std::move(e));
    m_pathsBuilt = false;
}

void drawingField_impl::setEntities(std::vector<drawingEntity> &&entities)
{
    m_entities = std::move(entities);
    m_pathsBuilt = false;
}

void drawingField_impl::clear()
{
    m_layers.clear();
    m_entities.clear();
    m_paths.clear();
    m_points.clear();
    m_pathsBuilt = false;
}

void drawingField_impl::computeMinMax(QPointF &max, QPointF &min, double &width, double &height) const
{
    dxfgeometry::box b;
    for (const drawingEntity &e : m_entities) {
        // Conics are measured from their centre and axes, not from the point list.
        if (isConic(e.type)) {
            b.add(conicOf(e));
        } else if (isPolyline(e.type)) {
            forEachSegment(
                e, [&](QPointF p, QPointF q) { b.add(p); b.add(q); },
                [&](const conic &k) { b.add(k); });
            // An open polyline of one point has no segment, so the walk above reports nothing and
            // the point is added here.
            if (e.points.size() == 1)
                b.add(e.points.front());
        } else {
            // Text counts with its points only; the extent of its glyphs is not included.
            for (QPointF p : e.points)
                b.add(p);
        }
    }
    // Without any geometry the box has no usable bounds, so everything is reported as zero.
    if (b.empty) {
        max = min = QPointF(0, 0);
        width = height = 0;
        return;
    }
    min = QPointF(b.minX, b.minY);
    max = QPointF(b.maxX, b.maxY);
    width = b.maxX - b.minX;
    height = b.maxY - b.minY;
}

double drawingField_impl::computeScale(double &ox, double &oy, double &sw, double &sh, double w,
                                       double h, double margin) const
{
    QPointF max, min;
    double dw = 0, dh = 0;
    computeMinMax(max, min, dw, dh);
    return updateScale(max, min, ox, oy, sw, sh, w, h, margin);
}

double drawingField_impl::updateScale(QPointF max, QPointF min, double &ox, double &oy, double &sw,
                                      double &sh, double w, double h, double margin) const
{
    const double dw = max.x() - min.x();
    const double dh = max.y() - min.y();
    // An image smaller than its two margins leaves no room; the clamp gives scale 0 instead of a
    // negative, mirroring one.
    const double aw = std::max(0.0, w - 2 * margin);
    const double ah = std::max(0.0, h - 2 * margin);
    // Stays 1 for a drawing without extent, such as a single point. With extent in one direction
    // only, that direction alone decides, which avoids dividing by zero.
    double scale = 1.0;
    if (dw > 0 && dh > 0)
        scale = std::min(aw / dw, ah / dh);
    else if (dw > 0)
        scale = aw / dw;
    else if (dh > 0)
        scale = ah / dh;
    sw = dw * scale;
    sh = dh * scale;
    // The offsets become whole pixels: a drawing far enough off the image to leave that range
    // (a point at 1e12 metres) stays off it at the range's end.
    auto pixels = [](double offset) { return std::isfinite(offset) ? std::clamp(offset, -1e9, 1e9) : 0.0; };
    // The offsets centre the drawing for px = ox + scale * x and py = oy - scale * y. Example: x
    // from 10 to 30 and y from 5 to 15 in a 100 by 100 image with margin 10 give scale min(80/20,
    // 80/10) = 4, sw 80, sh 40, ox = 10 - 40 = -30 and oy = 70 + 20 = 90. So x lands on 10 to 90,
    // and y = 15 on 30 above y = 5 on 70.
    ox = pixels((w - sw) / 2 - scale * min.x());
    oy = pixels((h + sh) / 2 + scale * min.y());
    return scale;
}

namespace {

// About how many path elements an entity makes: the paths are sized once, since growing a
// path of a large drawing copies it again and again.
std::int64_t pathElements(const drawingEntity &e)
{
    constexpr std::int64_t curve = 1 + 3 * 4; // a move and up to four quarter turns
    if (isConic(e.type))
        return curve;
    // Each bulge that isn't zero adds a whole curve: 4 points with one bulge are estimated at 5 +
    // 13 = 18 elements.
    std::int64_t n = std::int64_t(e.points.size()) + 1;
    for (double bulge : e.bulges)
        n += bulge != 0.0 ? curve : 0;
    return n;
}

} // namespace

void drawingField_impl::buildPaths() const
{
    // Both lists run parallel to m_layers, so the layer index of an entity addresses them
    // directly.
    m_paths.assign(m_layers.size(), QPainterPath());
    m_points.assign(m_layers.size(), {});
    std::vector<std::int64_t> sizes(m_layers.size(), 0);
    // Texts and points are left out of the estimate: points never enter a path, and the glyphs of
    // a text aren't known yet.
    for (const drawingEntity &e : m_entities)
        if (e.layer >= 0 && e.layer < int(sizes.size()) && !isText(e.type) && e.type != QLatin1String("POINT"))
            sizes[std::size_t(e.layer)] += pathElements(e);
    // The cap of 2^26 elements keeps the sum within int; it limits only the reservation, not the
    // path.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        m_paths[i].reserve(int(std::min<std::int64_t>(sizes[i], 1 << 26)));
    QFont font;
    font.setPixelSize(100);
    // Capital height of the 100 pixel font, by which text is scaled below; at least 1, since it is
    // a divisor.
    const double cap = std::max(1.0, QFontMetricsF(font).capHeight());
    for (const drawingEntity &e : m_entities) {
        if (e.layer < 0 || e.layer >= int(m_paths.size()))
            continue;
        QPainterPath &path = m_paths[e.layer];
        if (isConic(e.type)) {
            dxfgeometry::addConic(path, conicOf(e), true);
        } else if (isPolyline(e.type)) {
            if (e.points.empty())
                continue;
            // The polyline sets its own starting point, and its arcs pass false where a conic
            // standing alone passes true.
            path.moveTo(e.points.front());
            forEachSegment(
                e, [&](QPointF, QPointF q) { path.lineTo(q); },
                [&](const conic &k) { dxfgeometry::addConic(path, k, false); });
        } else if (isText(e.type)) {
            // Written as a negation so that a height that is not a number is refused too.
            if (e.points.empty() || e.text.isEmpty() || !(e.height > 0))
                continue;
            const QStringList lines = e.text.split(QLatin1Char('\n'));
            QPainterPath glyphs;
            // Glyph space runs y down, so each further line lies 166 font pixels lower.
            for (int i = 0; i < lines.size(); ++i)
                glyphs.addText(0, i * 166.0, font, lines[i]);
            // Makes capitals as high as the entity's height: with a capital height of 75, a text
            // of height 3 is scaled by 0.04.
            const double s = e.height / cap;
            // QTransform applies the last call first: glyphs are scaled and flipped, then rotated
            // about the origin, then moved to the insertion point.
            QTransform t;
            t.translate(e.points.front().x(), e.points.front().y());
            t.rotate(e.angle);
            // Our paths are y up, glyphs y down.
            t.scale(s, -s);
            path.addPath(t.map(glyphs));
        } else if (e.type == QLatin1String("POINT")) {
            if (!e.points.empty())
                m_points[e.layer].push_back(e.points.front());
        } else if (!e.points.empty()) {
            // Any other type is drawn as straight lines through its points.
            path.moveTo(e.points.front());
            for (std::size_t i = 1; i < e.points.size(); ++i)
                path.lineTo(e.points[i]);
            if (e.closed)
                path.closeSubpath();
        }
    }
    m_pathsBuilt = true;
}

void drawingField_impl::drawAllCell(drawingImage *image) const
{
    if (!image || !image->painter())
        return;
    // The size check guards the indexing below, which takes one path and one point list for every
    // layer.
    if (!m_pathsBuilt || m_paths.size() != m_layers.size())
        buildPaths();
    QPainter *p = image->painter();
    p->save();
    QTransform t;
    t.translate(image->offsetX(), image->offsetY());
    t.scale(image->scale(), -image->scale());
    // Combined with the transform the painter already has, not put in its place; restore brings
    // the old one back.
    p->setTransform(t, true);
    p->setBrush(Qt::NoBrush);
    // Layers are painted in index order, so a later one covers an earlier one.
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        const layer &l = m_layers[i];
        if (!l.on)
            continue;
        QPen pen = l.pen;
        // A cosmetic pen keeps its width in pixels; otherwise the scale would thicken or thin the
        // lines. It is set on a copy, so the layer's own pen is unchanged.
        pen.setCosmetic(true);
        p->setPen(pen);
        p->drawPath(m_paths[i]);
        if (!m_points[i].empty())
            p->drawPoints(m_points[i].data(), int(m_points[i].size()));
    }
    p->restore();
}
