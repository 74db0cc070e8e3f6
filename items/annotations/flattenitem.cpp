/*
 * Copies the outlines of other items into plain lists of points, rectangles and angles and shows
 * them as one overlay. build fills the lists from live items and fromXml from a saved element;
 * after that neither resizing nor turning changes them. Dragging a side, Reset and Adjust change
 * the frame and m_scaleFactor, and paint multiplies the stored coordinates by that factor on each
 * draw. m_rectBase and m_posBase keep the starting frame and position, to which Reset returns.
 */
#include "flattenitem.h"

#include "framework/abstractscene.h"
#include "tools/arcitem.h"
#include "framework/attributevalue.h"
#include "flattenparams.h"
#include "framework/hovereventitem.h"
#include "operatordialogs.h"
#include "variantcodec.h"

#include <QAbstractGraphicsShapeItem>
#include <QCursor>
#include <QDomElement>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace {

enum FlattenMenuChoice { LockScale = 0, UnlockScale = 1, Reset = 2, Adjust = 3 };

// Scales about the origin, so the position moves as well as the size: (10, 20) sized 30 by 40 at
// scale 2 becomes (20, 40) sized 60 by 80.
QRectF scaled(const QRectF& r, double s)
{
    return s == 1.0 ? r : QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
}

QPointF scaled(const QPointF& p, double s)
{
    return s == 1.0 ? p : QPointF(p.x() * s, p.y() * s);
}

QList<QPointF> scaled(const QList<QPointF>& points, double s)
{
    if (s == 1.0)
        return points;
    QList<QPointF> out;
    out.reserve(points.size());
    for (const QPointF& p : points)
        out << scaled(p, s);
    return out;
}

QString pointsText(const QList<QPointF>& points)
{
    QString text;
    for (const QPointF& p : points)
        text += variantToString(QVariant(p)) + QLatin1Char(';');
    return text;
}

// pointsText ends each point with a semicolon, so the split leaves an empty last piece, which is
// skipped.
QList<QPointF> pointsFromText(const QString& text)
{
    QList<QPointF> points;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        points << stringToVariant(part, QMetaType::QPointF, &ok).toPointF();
    }
    return points;
}

// Entries are read while their element is there: the count a file states is only an upper bound.
int countOf(const QDomElement& e, const QString& name)
{
    return std::max(0, e.attribute(name).toInt());
}

// Two lists of kind "poly" become polyListCount=2, polycoords0 and polycoords1. readPointLists
// builds the same names, so a change here must be made there as well.
void writePointLists(AttributeWriter e, const QString& kind, const QList<QList<QPointF>>& lists)
{
    e.setAttribute(kind + QStringLiteral("ListCount"), int(lists.size()));
    for (int i = 0; i < lists.size(); ++i)
        e.setAttribute(kind + QStringLiteral("coords%1").arg(i), pointsText(lists.at(i)));
}

QList<QList<QPointF>> readPointLists(const QDomElement& e, const QString& kind)
{
    QList<QList<QPointF>> lists;
    const int count = countOf(e, kind + QStringLiteral("ListCount"));
    for (int i = 0; i < count; ++i) {
        const QString name = kind + QStringLiteral("coords%1").arg(i);
        // The first gap ends the reading: a count of 5 with only entries 0 and 1 present gives two
        // lists.
        if (!e.hasAttribute(name))
            break;
        lists << pointsFromText(e.attribute(name));
    }
    return lists;
}

void writeShape(AttributeWriter e, const QString& kind, int i, const FlattenItem::ShapeRecord& r)
{
    e.setAttribute(kind + QStringLiteral("coords%1").arg(i), variantToString(QVariant(r.rect)));
    e.setAttribute(kind + QStringLiteral("rot%1").arg(i), variantToString(QVariant(r.rotation)));
}

// False when the entry is not there.
bool readShape(const QDomElement& e, const QString& kind, int i, FlattenItem::ShapeRecord& r)
{
    const QString name = kind + QStringLiteral("coords%1").arg(i);
    if (!e.hasAttribute(name))
        return false;
    r.rect = attributeValue<QRectF>(e, name);
    r.rotation = e.attribute(kind + QStringLiteral("rot%1").arg(i)).toDouble();
    r.pos = QPointF();
    return true;
}

// Draws with the painter turned by -angle about the centre, as the source item showed it.
template <typename Draw>
void drawTurned(QPainter* painter, double angle, const QPointF& centre, Draw draw)
{
    if (angle == 0) {
        draw();
        return;
    }
    painter->save();
    painter->translate(centre);
    painter->rotate(-angle);
    painter->translate(-centre);
    draw();
    painter->restore();
}

} // namespace

// The base class is handed the meta object because a virtual call made while it is being
// constructed would not yet reach this class. Without usable params the item stays empty until
// fromXml fills it.
FlattenItem::FlattenItem(QGraphicsItem* parent, int id, void* params)
    : FramedItem(parent, id, staticMetaObject)
{
    outline()->setPen(QPen(Qt::NoPen));
    // resizeByHandgrip later tests these numbers through getId: 4 changes the width and 6 the
    // height, while the other four turn the item.
    addHandgrips({{0, HoverEventItem::Rotation},
                  {2, HoverEventItem::Rotation},
                  {7, HoverEventItem::Rotation},
                  {5, HoverEventItem::Rotation},
                  {4, HoverEventItem::Horizontal},
                  {6, HoverEventItem::Vertical}});
    hideHandgrips();
    if (const FlattenParams* record = FlattenParams::from(params)) {
        build(*record);
        syncHandgrips();
        m_posBase = pos();
    }
}

FlattenItem::~FlattenItem() = default;

// The bounds only ever grow outwards. With (10, 10) to (50, 50) so far, a rectangle at (5, 20)
// sized 60 by 10 gives (5, 10) to (65, 50).
void FlattenItem::includeRect(const QRectF& r)
{
    m_oMin = QPointF(std::min(m_oMin.x(), r.x()), std::min(m_oMin.y(), r.y()));
    m_oMax = QPointF(std::max(m_oMax.x(), r.x() + r.width()), std::max(m_oMax.y(), r.y() + r.height()));
}

void FlattenItem::includePoint(const QPointF& p)
{
    m_oMin = QPointF(std::min(m_oMin.x(), p.x()), std::min(m_oMin.y(), p.y()));
    m_oMax = QPointF(std::max(m_oMax.x(), p.x()), std::max(m_oMax.y(), p.y()));
}

// Sorts each source item by its exact type name and copies its geometry without keeping a pointer
// to it, so later changes to the sources have no effect here. Null entries and types without a
// branch are passed over. The frame is the rectangle handed in, not the bounds gathered on the
// way.
void FlattenItem::build(const FlattenParams& record)
{
    m_creationStarted = true;
    setgenerated(true);
    m_rectBase = record.rect;
    auto is = [](const QString& type, std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&type](const char* n) { return type == QLatin1String(n); });
    };
    for (AbstractBaseItem* item : record.items) {
        if (!item)
            continue;
        const QString& type = item->getType();
        const ShapeRecord shape{item->itemRectF(nullptr), item->rotation(), item->scenePos()};
        if (is(type, {"RectangleItem"})) {
            m_rects << shape;
            includeRect(shape.rect);
        } else if (is(type, {"CircleItem", "CirclePItem", "EllipseItem"})) {
            m_circles << shape;
            includeRect(shape.rect);
        } else if (is(type, {"ArcItem"})) {
            const auto* arc = qobject_cast<const ArcItem*>(item);
            m_arcs << ArcRecord{shape, arc ? arc->startAngle() : 0.0, arc ? arc->spanAngle() : 0.0};
            includeRect(shape.rect);
        } else if (is(type, {"PolygonItem", "PolylineItem", "PolygonShapeItem", "CurveItem", "LineItem"})) {
            const QList<QPointF> points = item->mline();
            for (const QPointF& p : points)
                includePoint(p);
            // Curves and lines get lists of their own because paint smooths the former and draws
            // just the first two points of the latter.
            if (is(type, {"CurveItem"}))
                m_curves << points;
            else if (is(type, {"LineItem"}))
                m_lines << points;
            else
                m_polys << points;
        } else if (is(type, {"PointItem", "AnchorPointItem"})) {
            // The point is the ellipse's top-left corner, not its centre.
            const QPointF p = item->boundingRect().center();
            m_circles << ShapeRecord{QRectF(p.x(), p.y(), 6.0, 6.0), 0, item->scenePos()};
        }
    }
    m_offset = QPointF(0, 0);
    setFrameRect(m_rectBase);
}

AbstractBaseItem* FlattenItem::clone(int id)
{
    return cloneAs<FlattenItem>(id);
}

void FlattenItem::setPen(const QPen& pen)
{
    // The frame keeps no pen: only the outlines show.
    AbstractBaseItem::setPen(pen);
    update();
}

// One point gives a path with nothing to draw, and two give a straight line. With more, the path
// runs through the middle of each segment and takes the inner points as control points, while both
// ends are met exactly. For (0, 0), (10, 0), (10, 10) it goes straight to (5, 0), bends by way of
// (10, 0) to (10, 5), then goes straight to (10, 10).
QPainterPath FlattenItem::smoothedPath(const QList<QPointF>& points)
{
    QPainterPath path;
    const qsizetype n = points.size();
    if (n == 0)
        return path;
    path.moveTo(points.at(0));
    if (n == 1)
        return path;
    if (n == 2) {
        path.lineTo(points.at(1));
        return path;
    }
    path.lineTo((points.at(0) + points.at(1)) / 2);
    // Each piece ends on the straight line between two neighbouring control points, so the pieces
    // join without a corner. i + 1 reaches at most n - 1, so the remainder never wraps.
    for (qsizetype i = 1; i <= n - 2; ++i)
        path.quadTo(points.at(i), (points.at(i) + points.at((i + 1) % n)) / 2);
    path.lineTo(points.at(n - 1));
    return path;
}

void FlattenItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setPen(m_pen);
    painter->setBrush(Qt::NoBrush);
    if (m_rotation != 0)
        turnPainter(painter, frameRect().center());
    // Coordinates are multiplied instead of scaling the painter, which leaves the pen width as
    // set. Shapes are drawn kind by kind, not in the order of the source items.
    const double s = m_scaleFactor;
    for (const QList<QPointF>& line : std::as_const(m_lines)) {
        // A hand-edited entry may hold fewer points than a segment needs.
        if (line.size() >= 2)
            painter->drawLine(scaled(line.at(0), s), scaled(line.at(1), s));
    }
    for (const ShapeRecord& r : std::as_const(m_circles))
        drawTurned(painter, r.rotation, r.rect.center(), [&] { painter->drawEllipse(scaled(r.rect, s)); });
    // drawPie takes sixteenths of a degree: a start angle of 90 is passed as 1440. The cast drops
    // anything finer than a sixteenth.
    for (const ArcRecord& a : std::as_const(m_arcs))
        painter->drawPie(scaled(a.shape.rect, s), int(a.startAngle * 16), int(a.spanAngle * 16));
    for (const ShapeRecord& r : std::as_const(m_rects))
        drawTurned(painter, r.rotation, r.rect.center(), [&] { painter->drawRect(scaled(r.rect, s)); });
    for (const QList<QPointF>& poly : std::as_const(m_polys))
        painter->drawPolygon(QPolygonF(scaled(poly, s)), Qt::OddEvenFill);
    for (const QList<QPointF>& curve : std::as_const(m_curves))
        painter->drawPath(smoothedPath(scaled(curve, s)));
    painter->restore();
}

void FlattenItem::updatePoint(const QPointF& p)
{
    auto* handgrip = qobject_cast<HoverEventItem*>(sender());
    if (!handgrip)
        return;
    // The scale follows the frame's size in proportion: a flat frame has none to follow.
    const QRectF old = frameRect();
    // Written as "not greater than zero" so that NaN is refused along with zero and negative
    // sizes; resizeByHandgrip divides by these values.
    if (!(old.width() > 0) || !(old.height() > 0))
        return;
    followHandgrip(p);
    update();
}

// Each drag multiplies the scale by the new side over the old one, so successive drags combine: a
// width of 200 taken to 150 gives 0.75, and 150 taken on to 300 doubles that to 1.5, which is 300
// over 200.
void FlattenItem::resizeByHandgrip(const HoverEventItem* handgrip, const QPointF& p)
{
    const int index = handgrip->getId();
    if (index != 4 && index != 6)
        return;
    const QRectF old = frameRect();
    QRectF r = HoverEventItem::applyTranslation(handgrip, old, p, outline());
    // A side dragged onto or past the opposite one is ignored, and the scale keeps its last value.
    if (!(r.width() > 0) || !(r.height() > 0))
        return;
    // The outline follows the dragged side in proportion, so a shrink never reaches zero or
    // turns it over.
    m_scaleFactor *= index == 4 ? r.width() / old.width() : r.height() / old.height();
    if (m_scaleFactor > 1.0) {
        if (index == 4)
            r.setHeight(r.height() + r.width() - old.width());
        else
            r.setWidth(r.width() + r.height() - old.height());
    }
    resizeFrame(r, index);
}

// Runs f with the item unlocked, then puts the lock back. The handles' states are saved one by one
// because LockScale may have locked just two of them, which a single lock for the whole item could
// not record. f must not add or remove handles, as the states are restored by position in the
// list.
template <typename F>
void FlattenItem::unlocked(F f)
{
    const bool wasLocked = m_locked;
    QList<bool> grips;
    for (HoverEventItem* h : std::as_const(m_handgrips))
        grips << h->lockstate();
    setLockstate(false);
    f();
    setLockstate(wasLocked);
    for (int i = 0; i < m_handgrips.size(); ++i)
        m_handgrips.at(i)->setLockstate(grips.at(i));
}

void FlattenItem::fillContextMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("lock-scale"), false, nullptr, LockScale);
    createMenuAction(menu, none, tr("unlock-scale"), false, nullptr, UnlockScale);
    menu->addSeparator();
    createMenuAction(menu, none, tr("reset"), false, nullptr, Reset);
    createMenuAction(menu, none, tr("adjust"), false, nullptr, Adjust);
}

void FlattenItem::applyContextChoice(int data)
{
    // The turning handles are left out, so locking the scale does not change whether the item can
    // be turned.
    auto scaleHandgrips = [this](bool lock) {
        for (HoverEventItem* h : std::as_const(m_handgrips))
            if (h->getId() == 4 || h->getId() == 6)
                h->setLockstate(lock);
    };
    switch (data) {
    case LockScale:
        scaleHandgrips(true);
        break;
    case UnlockScale:
        scaleHandgrips(false);
        break;
    case Reset:
        // The rotation fields are cleared before rotate(0) runs, so no earlier turn survives, and
        // the handles are synced only once the base frame is back.
        unlocked([this] {
            prepareGeometryChange();
            m_scaleFactor = 1.0;
            m_currentRotation = 0;
            m_rotation = 0;
            m_relativeRotation = 0;
            setPos(m_posBase);
            setFrameRect(m_rectBase);
            syncHandgrips();
            rotate(0);
        });
        break;
    case Adjust: {
        const QGraphicsPixmapItem* underlay = m_linkScene ? m_linkScene->underlayPixmapItem() : nullptr;
        if (!underlay)
            return;
        const QRectF r = underlay->boundingRect();
        // One factor serves both axes. The width decides when it differs from the base: a base of
        // 400 under an image 800 wide gives 2.0. The height is tried only otherwise, and an image
        // of the base's own size gives 1.0.
        unlocked([this, &r] {
            prepareGeometryChange();
            // Set, not added to: the scale is that of the fitted frame against the base.
            if (m_rectBase.width() > 0 && r.width() != m_rectBase.width())
                m_scaleFactor = r.width() / m_rectBase.width();
            else if (m_rectBase.height() > 0 && r.height() != m_rectBase.height())
                m_scaleFactor = r.height() / m_rectBase.height();
            else
                m_scaleFactor = 1.0;
            setFrameRect(r);
            syncHandgrips();
        });
        break;
    }
    default:
        return;
    }
    update();
}

void FlattenItem::edit()
{
    // Right click and double click both lead here, and neither opens a menu while m_previewed is
    // set.
    if (m_previewed)
        return;
    runOperatorMenu(QCursor::pos(), this, &FlattenItem::fillContextMenu, &FlattenItem::applyContextChoice);
}

void FlattenItem::contextMenuEvent(QGraphicsSceneContextMenuEvent*)
{
    edit();
}

void FlattenItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}

void FlattenItem::mousePress(QGraphicsSceneMouseEvent*)
{
    m_creationStarted = true;
}

AbstractBaseItem::typModeEdition FlattenItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return FinishedBackToSelect;
}

bool FlattenItem::endEdition()
{
    // The result is false when the normalised frame has no width or no height.
    const QRectF r = normalisePoints();
    return r.width() > 0 && r.height() > 0;
}

void FlattenItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    e.setAttribute(QStringLiteral("rect"), variantToString(QVariant(frameRect())));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    e.setAttribute(QStringLiteral("rectBase"), variantToString(QVariant(m_rectBase)));
    e.setAttribute(QStringLiteral("posBase"), variantToString(QVariant(m_posBase)));
    e.setAttribute(QStringLiteral("scaleFactor"), exactNumberText(m_scaleFactor));
    e.setAttribute(QStringLiteral("offset"), variantToString(QVariant(m_offset)));
    e.setAttribute(QStringLiteral("oMin"), variantToString(QVariant(m_oMin)));
    e.setAttribute(QStringLiteral("oMax"), variantToString(QVariant(m_oMax)));
    writePointLists(e, QStringLiteral("curve"), m_curves);
    writePointLists(e, QStringLiteral("poly"), m_polys);
    writePointLists(e, QStringLiteral("line"), m_lines);
    e.setAttribute(QStringLiteral("rectListCount"), int(m_rects.size()));
    for (int i = 0; i < m_rects.size(); ++i)
        writeShape(e, QStringLiteral("rect"), i, m_rects.at(i));
    e.setAttribute(QStringLiteral("circleListCount"), int(m_circles.size()));
    for (int i = 0; i < m_circles.size(); ++i)
        writeShape(e, QStringLiteral("circle"), i, m_circles.at(i));
    e.setAttribute(QStringLiteral("arcListCount"), int(m_arcs.size()));
    for (int i = 0; i < m_arcs.size(); ++i) {
        const ArcRecord& a = m_arcs.at(i);
        writeShape(e, QStringLiteral("arc"), i, a.shape);
        e.setAttribute(QStringLiteral("arcStart%1").arg(i), variantToString(QVariant(a.startAngle)));
        e.setAttribute(QStringLiteral("arcSpan%1").arg(i), variantToString(QVariant(a.spanAngle)));
    }
}

// A missing or unreadable rotation or arc angle becomes 0, and the method returns true whatever
// the element holds.
bool FlattenItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    m_rotation = e.attribute(QStringLiteral("rotation")).toDouble();
    m_rectBase = attributeValue<QRectF>(e, QStringLiteral("rectBase"));
    m_posBase = attributeValue<QPointF>(e, QStringLiteral("posBase"));
    m_offset = attributeValue<QPointF>(e, QStringLiteral("offset"));
    m_oMin = attributeValue<QPointF>(e, QStringLiteral("oMin"));
    m_oMax = attributeValue<QPointF>(e, QStringLiteral("oMax"));

    m_curves = readPointLists(e, QStringLiteral("curve"));
    m_polys = readPointLists(e, QStringLiteral("poly"));
    m_lines = readPointLists(e, QStringLiteral("line"));
    // Reading stops at the stated count or at the first missing entry, whichever comes first. One
    // record can be reused throughout because readShape sets each of its fields when it succeeds.
    auto readShapes = [&e](const QString& kind) {
        QList<ShapeRecord> shapes;
        const int count = countOf(e, kind + QStringLiteral("ListCount"));
        ShapeRecord r;
        for (int i = 0; i < count && readShape(e, kind, i, r); ++i)
            shapes << r;
        return shapes;
    };
    m_rects = readShapes(QStringLiteral("rect"));
    m_circles = readShapes(QStringLiteral("circle"));
    m_arcs.clear();
    const int arcCount = countOf(e, QStringLiteral("arcListCount"));
    ArcRecord a;
    for (int i = 0; i < arcCount && readShape(e, QStringLiteral("arc"), i, a.shape); ++i) {
        a.startAngle = e.attribute(QStringLiteral("arcStart%1").arg(i)).toDouble();
        a.spanAngle = e.attribute(QStringLiteral("arcSpan%1").arg(i)).toDouble();
        m_arcs << a;
    }

    prepareGeometryChange();
    // Loading starts from the base frame and position at scale 1.0, as Reset does, but the
    // rotation read above is kept.
    m_scaleFactor = 1.0;
    setPos(m_posBase);
    setBrush(QBrush());
    setPen(m_pen);
    setFont(m_font);
    setFrameRect(m_rectBase);
    syncHandgrips();
    rotate(0);
    setLockstate(locked());
    return true;
}
