#include "dxf.h"

#include "drawingfield.h"
#include "dxfcheck.h"
#include "dxfgeometry.h"
#include "regularfile.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTransform>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

namespace dxf {

namespace {

constexpr qint64 maxFileSize = 256LL * 1024 * 1024;
constexpr int maxDepth = 16;
constexpr long maxExpanded = 2'000'000;
constexpr double pi = 3.14159265358979323846;

// An arc's start and end angles, in units of which `turn` makes a full turn, as the start within
// one turn of zero and the sweep counter-clockwise in (0, turn]: equal angles make a full turn,
// and so does a sweep of a turn or more. Adding turns one at a time would never bring an angle of
// 1e18 within reach. False for an angle that is no number.
bool arcAngles(double start, double end, double turn, double &from, double &sweep)
{
    if (!std::isfinite(start) || !std::isfinite(end))
        return false;
    from = std::fmod(start, turn);
    sweep = end - start;
    if (!std::isfinite(sweep))
        sweep = std::fmod(end, turn) - from;
    if (sweep >= turn)
        sweep = turn;
    else if (sweep <= 0)
        sweep = std::fmod(sweep, turn) + turn;
    return true;
}

// Bytes kept unchanged in a QString until the code page is known.
QString raw(const std::string &s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Layer names as the file spells them, each once; entities and inserts refer to them by number
// until the expansion gives them the field's layers.
class layerNames
{
public:
    static constexpr int empty = 0; // no layer named
    static constexpr int zero = 1;  // layer "0"

    layerNames() : m_names{std::string(), std::string("0")}, m_ids{{std::string(), empty}, {std::string("0"), zero}} {}
    int id(const std::string &name)
    {
        // Entities mostly follow others of their layer.
        if (name == m_names[m_last])
            return m_last;
        const auto found = m_ids.find(name);
        if (found != m_ids.end())
            return m_last = found->second;
        m_names.push_back(name);
        m_ids.emplace(name, int(m_names.size()) - 1);
        return m_last = int(m_names.size()) - 1;
    }
    const std::string &name(int id) const { return m_names[std::size_t(id)]; }
    std::size_t size() const { return m_names.size(); }

private:
    std::vector<std::string> m_names;
    std::unordered_map<std::string, int> m_ids;
    int m_last = empty;
};

struct rawInsert {
    std::string name;
    int layer = layerNames::empty;
    QPointF at;
    double sx = 1, sy = 1, angle = 0;
    int cols = 1, rows = 1;
    double colSpacing = 0, rowSpacing = 0;
};

struct rawBlock {
    QPointF base;
    std::vector<drawingEntity> entities; // layer: a number of layerNames
    std::vector<rawInsert> inserts;
};

struct rawLayer {
    std::string name;
    int color = 7;
    int color24 = -1;
    bool off = false;
};

class reader final : public DL_CreationAdapter
{
public:
    rawBlock model;
    std::map<std::string, rawBlock> blocks;
    layerNames layers;
    std::vector<rawLayer> layerTable;
    int insunits = 0;
    std::string version, codepage;
    // dxflib reports both kinds through addPolyline; which is which, in file order.
    std::vector<bool> lightPolylines;

    void addLayer(const DL_LayerData &d) override
    {
        rawLayer l;
        l.name = d.name;
        l.color = attributes.getColor();
        l.color24 = attributes.getColor24();
        l.off = d.off || l.color < 0;
        layerTable.push_back(l);
    }
    void addBlock(const DL_BlockData &d) override
    {
        rawBlock &b = blocks[upper(d.name)];
        b = rawBlock();
        b.base = QPointF(d.bpx, d.bpy);
        m_target = &b;
        m_pending = nullptr;
    }
    void endBlock() override
    {
        m_target = &model;
        m_pending = nullptr;
    }
    void addPoint(const DL_PointData &d) override { add(QStringLiteral("POINT")).points = {QPointF(d.x, d.y)}; }
    void addLine(const DL_LineData &d) override
    {
        add(QStringLiteral("LINE")).points = {QPointF(d.x1, d.y1), QPointF(d.x2, d.y2)};
    }
    void addArc(const DL_ArcData &d) override
    {
        double from = 0, sweep = 0;
        if (!arcAngles(d.angle1, d.angle2, 360, from, sweep)) {
            refuse("an ARC whose angle is no number");
            return;
        }
        drawingEntity &e = add(QStringLiteral("ARC"));
        circle(e, objectToWorld(d.cz), d.cx, d.cy, d.radius);
        e.t0 = from * pi / 180;
        e.t1 = (from + sweep) * pi / 180;
    }
    void addCircle(const DL_CircleData &d) override
    {
        drawingEntity &e = add(QStringLiteral("CIRCLE"));
        circle(e, objectToWorld(d.cz), d.cx, d.cy, d.radius);
        e.t1 = 2 * pi;
    }
    void addEllipse(const DL_EllipseData &d) override
    {
        double from = 0, sweep = 0;
        if (!arcAngles(d.angle1, d.angle2, 2 * pi, from, sweep)) {
            refuse("an ELLIPSE whose parameter is no number");
            return;
        }
        drawingEntity &e = add(QStringLiteral("ELLIPSE"));
        e.center = QPointF(d.cx, d.cy);
        e.u = QPointF(d.mx, d.my);
        // Centre and major axis are in world coordinates; the minor axis is extrusion x major.
        const auto [nx, ny, nz] = extrusion();
        e.v = QPointF(ny * d.mz - nz * d.my, nz * d.mx - nx * d.mz) * d.ratio;
        e.t0 = from;
        e.t1 = from + sweep;
    }
    void addPolyline(const DL_PolylineData &d) override
    {
        // 3D meshes and polyface meshes are not outlines.
        if (d.flags & (16 | 64)) {
            m_pending = nullptr;
            m_skipVertices = true;
            return;
        }
        m_skipVertices = false;
        const bool light = m_polylines < lightPolylines.size() && lightPolylines[m_polylines];
        ++m_polylines;
        drawingEntity &e = add(light ? QStringLiteral("LWPOLYLINE") : QStringLiteral("POLYLINE"));
        e.closed = d.flags & 1;
        m_pending = &e;
        // 3D polylines are in world coordinates, the others in their object coordinates.
        m_pendingPlane = (d.flags & 8) ? QTransform() : objectToWorld(light ? getExtrusion()->getElevation() : d.elevation);
    }
    void addVertex(const DL_VertexData &d) override
    {
        if (!m_pending || m_skipVertices)
            return;
        m_pending->points.push_back(m_pendingPlane.map(QPointF(d.x, d.y)));
        // A mirrored plane turns counter-clockwise arcs clockwise.
        m_pending->bulges.push_back(m_pendingPlane.determinant() < 0 ? -d.bulge : d.bulge);
    }
    void addSpline(const DL_SplineData &d) override
    {
        drawingEntity &e = add(QStringLiteral("SPLINE"));
        e.degree = int(d.degree);
        e.closed = d.flags & 1;
        m_pending = &e;
    }
    void addControlPoint(const DL_ControlPointData &d) override
    {
        if (!m_pending)
            return;
        m_pending->controls.emplace_back(d.x, d.y);
        m_pending->weights.push_back(d.w);
    }
    void addFitPoint(const DL_FitPointData &d) override
    {
        if (m_pending)
            m_pending->points.emplace_back(d.x, d.y);
    }
    void addKnot(const DL_KnotData &d) override
    {
        if (m_pending)
            m_pending->knots.push_back(d.k);
    }
    void addInsert(const DL_InsertData &d) override
    {
        m_pending = nullptr;
        rawInsert i;
        i.name = upper(d.name);
        i.layer = layers.id(attributes.getLayer());
        i.at = QPointF(d.ipx, d.ipy);
        i.sx = d.sx;
        i.sy = d.sy;
        i.angle = d.angle;
        i.cols = std::max(1, d.cols);
        i.rows = std::max(1, d.rows);
        i.colSpacing = d.colSp;
        i.rowSpacing = d.rowSp;
        m_target->inserts.push_back(std::move(i));
    }
    void addTrace(const DL_TraceData &d) override { corners(QStringLiteral("TRACE"), d, true); }
    void addSolid(const DL_SolidData &d) override { corners(QStringLiteral("SOLID"), d, true); }
    void add3dFace(const DL_3dFaceData &d) override { corners(QStringLiteral("3DFACE"), d, false); }
    void addText(const DL_TextData &d) override
    {
        drawingEntity &e = add(QStringLiteral("TEXT"));
        // Aligned texts are placed by their second point; dxflib gives that as no number when the
        // file leaves it out, and then the first point is all there is.
        const bool aligned = (d.hJustification != 0 || d.vJustification != 0) && std::isfinite(d.apx)
                             && std::isfinite(d.apy);
        e.points = {aligned ? QPointF(d.apx, d.apy) : QPointF(d.ipx, d.ipy)};
        e.text = raw(d.text);
        e.height = d.height;
        e.angle = d.angle * 180 / pi;
    }
    void addMTextChunk(const std::string &text) override { m_chunks += text; }
    void addMText(const DL_MTextData &d) override
    {
        drawingEntity &e = add(QStringLiteral("MTEXT"));
        e.points = {QPointF(d.ipx, d.ipy)};
        e.text = raw(m_chunks + d.text);
        m_chunks.clear();
        e.height = d.height;
        e.angle = d.angle * 180 / pi;
    }
    void setVariableInt(const std::string &key, int value, int) override
    {
        if (key == "$INSUNITS")
            insunits = value;
    }
    // Why the drawing is refused, when one of its entities cannot be read; the first one counts.
    const QString &refusal() const { return m_refusal; }

    void setVariableString(const std::string &key, const std::string &value, int) override
    {
        if (key == "$ACADVER")
            version = value;
        else if (key == "$DWGCODEPAGE")
            codepage = value;
    }

private:
    void refuse(const char *what)
    {
        m_pending = nullptr;
        if (m_refusal.isEmpty())
            m_refusal = QString::fromLatin1(what);
    }
    static std::string upper(std::string s)
    {
        for (char &c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    static void circle(drawingEntity &e, const QTransform &plane, double cx, double cy, double r)
    {
        e.center = plane.map(QPointF(cx, cy));
        e.u = QPointF(plane.m11(), plane.m12()) * r;
        e.v = QPointF(plane.m21(), plane.m22()) * r;
    }
    // The current entity's extrusion direction, of unit length; +z when the file gives none usable.
    std::array<double, 3> extrusion()
    {
        const double *d = getExtrusion()->getDirection();
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (!std::isfinite(length) || length == 0)
            return {0, 0, 1};
        return {d[0] / length, d[1] / length, d[2] / length};
    }
    // Object coordinates of the current entity (the arbitrary axis algorithm) to world x and y:
    // the plane at `elevation` along the extrusion, seen along z. For the mirrored plane of
    // extrusion (0, 0, -1), x -> -x.
    QTransform objectToWorld(double elevation)
    {
        const auto [nx, ny, nz] = extrusion();
        // Ax = Wy x N near the z axis, Wz x N elsewhere; Ay = N x Ax.
        double ax = 0, ay = 0, az = 0;
        if (std::fabs(nx) < 1.0 / 64 && std::fabs(ny) < 1.0 / 64) {
            ax = nz;
            az = -nx;
        } else {
            ax = -ny;
            ay = nx;
        }
        const double a = std::sqrt(ax * ax + ay * ay + az * az);
        ax /= a;
        ay /= a;
        az /= a;
        const double bx = ny * az - nz * ay, by = nz * ax - nx * az;
        return QTransform(ax, ay, bx, by, nx * elevation, ny * elevation);
    }
    template <typename D>
    void corners(const QString &type, const D &d, bool swapped)
    {
        drawingEntity &e = add(type);
        // SOLID and TRACE list their corners as 1, 2, 4, 3.
        const int order[4] = {0, 1, swapped ? 3 : 2, swapped ? 2 : 3};
        for (int i : order) {
            const QPointF p(d.x[i], d.y[i]);
            if (e.points.empty() || e.points.back() != p)
                e.points.push_back(p);
        }
        if (e.points.size() > 1 && e.points.back() == e.points.front())
            e.points.pop_back();
        e.closed = true;
    }
    drawingEntity &add(const QString &type)
    {
        drawingEntity &e = m_target->entities.emplace_back();
        e.type = type;
        e.layer = layers.id(attributes.getLayer());
        m_pending = nullptr;
        return e;
    }

    rawBlock *m_target = &model;
    drawingEntity *m_pending = nullptr; // polyline or spline taking vertices
    QTransform m_pendingPlane;          // the pending polyline's object coordinates
    bool m_skipVertices = false;
    std::size_t m_polylines = 0;
    std::string m_chunks;
    QString m_refusal;
};

// Drawing units per file unit.
double unitFactor(int insunits)
{
    switch (insunits) {
    case 1: return 25400.0;      // inch
    case 2: return 304800.0;     // foot
    case 3: return 1609344000.0; // mile
    case 5: return 10000.0;      // centimetre
    case 6: return 1e6;          // metre
    case 7: return 1e9;          // kilometre
    case 8: return 0.0254;       // microinch
    case 9: return 25.4;         // mil
    case 10: return 914400.0;    // yard
    case 11: return 1e-4;        // angstrom
    case 12: return 1e-3;        // nanometre
    case 13: return 1.0;         // micron
    case 14: return 1e5;         // decimetre
    default: return 1000.0;      // millimetre, and no units at all
    }
}

class textDecoder
{
public:
    textDecoder(const std::string &version, const std::string &codepage)
    {
        // From R2007 (AC1021) on, texts are UTF-8; before, in the drawing's code page.
        m_utf8 = version >= "AC1021";
        if (m_utf8)
            return;
        QByteArray name = QByteArray::fromStdString(codepage).toLower();
        if (name.startsWith("ansi_")) {
            const QByteArray number = name.mid(5);
            if (number == "932")
                name = "Shift_JIS";
            else if (number == "936")
                name = "GBK";
            else if (number == "949")
                name = "EUC-KR";
            else if (number == "950")
                name = "Big5";
            else
                name = "windows-" + number;
        }
        if (!name.isEmpty()) {
            m_decoder = std::make_unique<QStringDecoder>(name.constData());
            if (!m_decoder->isValid())
                m_decoder.reset();
        }
    }
    QString operator()(const QString &rawText) const
    {
        const QByteArray bytes = rawText.toLatin1();
        QString s;
        if (m_utf8)
            s = QString::fromUtf8(bytes);
        else if (m_decoder)
            s = (*m_decoder)(bytes);
        else
            s = QString::fromLatin1(bytes);
        // Characters outside the code page are written as \U+XXXX.
        static const QRegularExpression escape(QStringLiteral("\\\\U\\+([0-9A-Fa-f]{4})"));
        QRegularExpressionMatch m;
        qsizetype from = 0;
        while ((m = escape.match(s, from)).hasMatch()) {
            const char16_t c = char16_t(m.captured(1).toUInt(nullptr, 16));
            s.replace(m.capturedStart(), m.capturedLength(), QChar(c));
            from = m.capturedStart() + 1;
        }
        return s;
    }

private:
    bool m_utf8 = false;
    std::unique_ptr<QStringDecoder> m_decoder;
};

QString plainMText(QString s)
{
    s.replace(QLatin1String("\\P"), QLatin1String("\n"));
    static const QRegularExpression codes(QStringLiteral("\\\\[ACFHQTWfhcqtw][^;\\\\]*;|\\\\[LlOoKk]|[{}]"));
    s.remove(codes);
    return s;
}

bool isSimilarity(const QTransform &t)
{
    const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
    const double n1 = a * a + b * b, n2 = c * c + d * d;
    return std::fabs(n1 - n2) <= 1e-12 * std::max(n1, n2) && std::fabs(a * c + b * d) <= 1e-12 * std::max(n1, n2);
}

class expander
{
public:
    expander(reader &r, drawingField_impl &field, const textDecoder &decode)
        : m_reader(r), m_field(field), m_decode(decode), m_fieldLayer(r.layers.size(), -1)
    {
    }

    bool run(QString &error)
    {
        const double k = unitFactor(m_reader.insunits);
        const QTransform t = QTransform::fromScale(k, k);
        // The model is expanded once: its entities are placed where they stand and handed over.
        std::vector<drawingEntity> &model = m_reader.model.entities;
        const placement where(t);
        for (drawingEntity &e : model) {
            if (++m_count > maxExpanded) {
                error = QStringLiteral("the drawing expands to more than 2,000,000 entities");
                return false;
            }
            place(e, where, layerNames::empty);
        }
        m_field.setEntities(std::move(model));
        return expandInserts(m_reader.model, t, layerNames::empty, 0, error);
    }

private:
    struct placement {
        explicit placement(const QTransform &transform)
            : t(transform),
              linear(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0),
              det(t.m11() * t.m22() - t.m12() * t.m21()),
              similar(isSimilarity(t)),
              lengthScale(std::sqrt(std::fabs(det))),
              rotation(std::atan2(t.m12(), t.m11()) * 180 / pi)
        {
        }
        QTransform t, linear;
        double det;
        bool similar;
        double lengthScale, rotation;
    };

    int layerFor(int own, int inherited)
    {
        // Entities of a block on layer 0 take the layer of the insert.
        const int id = (own == layerNames::zero && inherited != layerNames::empty) ? inherited : own;
        // Decoding a name is far dearer than looking it up: once per name.
        int &index = m_fieldLayer[std::size_t(id)];
        if (index >= 0)
            return index;
        const std::string &name = m_reader.layers.name(id);
        const QString decoded = m_decode(raw(name.empty() ? std::string("0") : name));
        index = m_field.layerIndex(decoded);
        if (index < 0) {
            layer l;
            l.name = decoded;
            l.aci = 7;
            l.fileColor = aciColor(7);
            l.pen = QPen(l.fileColor);
            index = m_field.addLayer(l);
        }
        return index;
    }

    // Brings an entity of the file (its layer a number of layerNames) into the drawing.
    void place(drawingEntity &e, const placement &where, int inheritedLayer)
    {
        e.layer = layerFor(e.layer, inheritedLayer);
        const bool polyline = e.type == QLatin1String("LWPOLYLINE") || e.type == QLatin1String("POLYLINE");
        if (polyline && !where.similar)
            flattenBulges(e);
        for (QPointF &p : e.points)
            p = where.t.map(p);
        for (QPointF &p : e.controls)
            p = where.t.map(p);
        e.center = where.t.map(e.center);
        e.u = where.linear.map(e.u);
        e.v = where.linear.map(e.v);
        if (where.det < 0)
            for (double &b : e.bulges)
                b = -b;
        if (e.type == QLatin1String("TEXT") || e.type == QLatin1String("MTEXT")) {
            e.text = m_decode(e.text);
            if (e.type == QLatin1String("MTEXT"))
                e.text = plainMText(e.text);
            e.height *= where.lengthScale;
            e.angle += where.rotation;
        }
        if (e.type == QLatin1String("SPLINE")) {
            if (!e.controls.empty())
                e.points = dxfgeometry::evaluateSpline(e.degree, e.controls, e.knots, e.weights);
        }
    }

    bool expand(const rawBlock &block, const QTransform &t, int inheritedLayer, int depth, QString &error)
    {
        const placement where(t);
        for (const drawingEntity &r : block.entities) {
            if (++m_count > maxExpanded) {
                error = QStringLiteral("the drawing expands to more than 2,000,000 entities");
                return false;
            }
            drawingEntity e = r;
            place(e, where, inheritedLayer);
            m_field.addEntity(std::move(e));
        }
        return expandInserts(block, t, inheritedLayer, depth, error);
    }

    bool expandInserts(const rawBlock &block, const QTransform &t, int inheritedLayer, int depth, QString &error)
    {
        for (const rawInsert &i : block.inserts) {
            const auto found = m_reader.blocks.find(i.name);
            if (found == m_reader.blocks.end())
                continue;
            if (m_stack.count(i.name)) {
                error = QStringLiteral("block %1 inserts itself").arg(m_decode(raw(i.name)));
                return false;
            }
            if (depth + 1 > maxDepth) {
                error = QStringLiteral("blocks are nested deeper than 16");
                return false;
            }
            m_stack.insert(i.name);
            const int layerId = (i.layer == layerNames::zero && inheritedLayer != layerNames::empty) ? inheritedLayer : i.layer;
            for (int row = 0; row < i.rows; ++row) {
                for (int col = 0; col < i.cols; ++col) {
                    if (++m_count > maxExpanded) {
                        error = QStringLiteral("the drawing expands to more than 2,000,000 entities");
                        return false;
                    }
                    QTransform local;
                    local.translate(i.at.x(), i.at.y());
                    local.rotate(i.angle);
                    local.translate(col * i.colSpacing, row * i.rowSpacing);
                    local.scale(i.sx, i.sy);
                    local.translate(-found->second.base.x(), -found->second.base.y());
                    if (!expand(found->second, local * t, layerId, depth + 1, error))
                        return false;
                }
            }
            m_stack.erase(i.name);
        }
        return true;
    }

    // Under a stretch a bulge's arc is no longer circular: it becomes points.
    static void flattenBulges(drawingEntity &e)
    {
        if (std::all_of(e.bulges.begin(), e.bulges.end(), [](double b) { return b == 0.0; }))
            return;
        std::vector<QPointF> points;
        const std::size_t n = e.points.size();
        for (std::size_t i = 0; i < n; ++i) {
            points.push_back(e.points[i]);
            const bool last = i + 1 == n;
            if (last && !e.closed)
                break;
            const QPointF b = e.points[(i + 1) % n];
            const double bulge = i < e.bulges.size() ? e.bulges[i] : 0.0;
            if (bulge == 0.0 || e.points[i] == b)
                continue;
            const dxfgeometry::conic k = dxfgeometry::bulgeArc(e.points[i], b, bulge);
            const int steps = 64;
            for (int s = 1; s < steps; ++s)
                points.push_back(k.at(k.t0 + (k.t1 - k.t0) * s / steps));
        }
        e.points = std::move(points);
        e.bulges.assign(e.points.size(), 0.0);
    }

    reader &m_reader;
    drawingField_impl &m_field;
    const textDecoder &m_decode;
    std::set<std::string> m_stack;
    std::vector<int> m_fieldLayer; // per number of layerNames, once known
    long m_count = 0;
};

// What dxflib does not tell: for each POLYLINE or LWPOLYLINE of the file in order, whether it
// is the light kind; and how many entities of the kinds we keep the ENTITIES section holds (at
// most), so that they are stored without moving. The text has passed the check, so it is made
// of code/value line pairs.
struct fileScan {
    std::vector<bool> lightPolylines;
    std::size_t modelEntities = 0;
};

fileScan scan(const QByteArray &bytes)
{
    static const std::set<std::string_view> kept = {"POINT", "LINE", "ARC", "CIRCLE", "ELLIPSE",
                                                    "POLYLINE", "LWPOLYLINE", "SPLINE", "TRACE",
                                                    "SOLID", "3DFACE", "TEXT", "MTEXT"};
    fileScan out;
    qsizetype pos = 0;
    bool codeZero = false, codeTwo = false, sectionStart = false, inEntities = false;
    bool isCode = true;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        std::string_view line(bytes.constData() + pos, std::size_t(end - pos));
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
            line.remove_prefix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.remove_suffix(1);
        if (isCode) {
            codeZero = line == "0";
            codeTwo = line == "2";
        } else if (codeZero) {
            sectionStart = line == "SECTION";
            if (line == "ENDSEC")
                inEntities = false;
            if (line == "LWPOLYLINE")
                out.lightPolylines.push_back(true);
            else if (line == "POLYLINE")
                out.lightPolylines.push_back(false);
            if (inEntities && kept.count(line))
                ++out.modelEntities;
        } else {
            if (sectionStart && codeTwo)
                inEntities = line == "ENTITIES";
            sectionStart = false;
        }
        isCode = !isCode;
        pos = end + 1;
    }
    return out;
}

} // namespace

bool read(const QByteArray &bytes, drawingField_impl *field)
{
    if (!field)
        return false;
    field->clear();
    std::string reason;
    if (!precheck(std::string_view(bytes.constData(), std::size_t(bytes.size())), reason)) {
        field->setError(QString::fromStdString(reason));
        return false;
    }
    reader r;
    fileScan found = scan(bytes);
    r.lightPolylines = std::move(found.lightPolylines);
    // More would be refused by the expansion anyway.
    r.model.entities.reserve(std::min<std::size_t>(found.modelEntities, maxExpanded + 1));
    try {
        std::stringstream stream(bytes.toStdString());
        DL_Dxf parser;
        if (!parser.in(stream, &r)) {
            field->setError(QStringLiteral("the file could not be parsed"));
            return false;
        }
    } catch (const std::exception &e) {
        field->setError(QStringLiteral("the file could not be parsed: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    if (!r.refusal().isEmpty()) {
        field->setError(r.refusal());
        return false;
    }
    const textDecoder decode(r.version, r.codepage);
    for (const rawLayer &l : r.layerTable) {
        layer out;
        out.name = decode(raw(l.name));
        out.aci = std::abs(l.color);
        out.on = !l.off;
        out.fileColor = l.color24 >= 0 ? QColor(QRgb(l.color24 & 0xffffff)) : aciColor(l.color);
        out.pen = QPen(out.fileColor);
        field->addLayer(out);
    }
    QString error;
    expander x(r, *field, decode);
    if (!x.run(error)) {
        field->clear();
        field->setError(error);
        return false;
    }
    field->setError(QString());
    return true;
}

bool open(const QString &path, drawingField_impl *field)
{
    if (!field)
        return false;
    field->clear();
    // One descriptor, checked to be a regular file and read: nothing put in the file's place
    // meanwhile can stall the read.
    QByteArray bytes;
    QString why;
    switch (RegularFile::readFile(path, maxFileSize, &bytes, &why)) {
    case RegularFile::ReadResult::Missing:
        field->setError(QStringLiteral("the file does not exist"));
        return false;
    case RegularFile::ReadResult::Refused:
        field->setError(why == RegularFile::tooLargeReason(maxFileSize) ? QStringLiteral("larger than 256 MiB") : why);
        return false;
    case RegularFile::ReadResult::Read:
        break;
    }
    return read(bytes, field);
}

} // namespace dxf
