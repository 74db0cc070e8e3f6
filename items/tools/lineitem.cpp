/*
 * Handles a measured straight segment between two scene points, with optional arrows and a dashed
 * guide bar. m_points is the source: applyPoints carries it to the child outline and the two
 * handgrips, and computeMesures then reads both the points and the outline, so that order must
 * hold. Drawing, grip drags, records and stored elements fill m_points and go through applyPoints.
 * The outline child supplies geometry, while paint draws segment, bar and arrows together. Changes
 * to the painted extent are announced beforehand, because Qt still needs the old bounds.
 */
#include "lineitem.h"

#include "framework/abstractscene.h"
#include "framework/commonparams.h"
#include "framework/hovereventitem.h"
#include "framework/simpletextitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsLineItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double minManhattanLength = 3.0;
// Compared with the uncalibrated length, so the calibration does not decide which lines are kept.
constexpr double minPixelLength = 8.0;

// Measure choices and commands share one menu and one integer. The commands are negative so that
// they cannot meet the measure indices 1, 3 and 4. NoMesure is a measure choice and ends up in
// m_mesureIndex.
enum LineMenuChoice {
    NoArrow = -1,
    ArrowHeadOnly = -2,
    ArrowTailOnly = -3,
    ArrowBoth = -4,
    OrthoOn = -6,
    OrthoOff = -7,
    NoMesure = 100,
};

QPointF pointAttribute(const QDomElement& e, const QString& name)
{
    bool ok = false;
    // The ok flag is not consulted, and toPointF answers (0,0) for a variant that holds no point,
    // so unreadable text is not reported to the caller.
    return stringToVariant(e.attribute(name), QMetaType::QPointF, &ok).toPointF();
}

// The segment's geometry. Qt strokes the whole outline again on every boundingRect() and shape()
// call, and the scene asks several times per item and frame; both are kept until the line or
// the pen differ from the ones they were made from.
// The line item paints the segment itself, last, where the scene drew this child right after
// it: every item the scene draws gets a table of its own per view at its first paint, and a
// large document is thousands of lines.
class OutlineItem : public QGraphicsLineItem
{
public:
    explicit OutlineItem(QGraphicsItem* parent)
        : QGraphicsLineItem(parent)
    {
        // With this flag Qt skips the child's own painting but still uses its bounds and shape.
        setFlag(QGraphicsItem::ItemHasNoContents, true);
    }

    QRectF boundingRect() const override
    {
        refresh();
        return m_rect;
    }

    QPainterPath shape() const override
    {
        refresh();
        return m_shape;
    }

private:
    // Called at the start of both geometry queries, so neither can answer from an outdated line or
    // pen.
    void refresh() const
    {
        const QLineF current = line();
        const QPen currentPen = pen();
        // m_valid is needed for the first call: a fresh item's empty line and default pen would
        // equal the empty cache and pass for up to date.
        if (m_valid && current == m_line && currentPen == m_pen)
            return;
        m_line = current;
        m_pen = currentPen;
        // The base class is named explicitly, since a plain shape() would come back to refresh and
        // recurse without end.
        m_shape = QGraphicsLineItem::shape();
        // As Qt does it: the bare segment's rectangle for a cosmetic pen, else the stroke's.
        m_rect = currentPen.widthF() == 0.0 ? QGraphicsLineItem::boundingRect() : m_shape.controlPointRect();
        m_valid = true;
    }

    // Mutable because the geometry queries that fill the cache are const.
    mutable QLineF m_line;
    mutable QPen m_pen;
    mutable QPainterPath m_shape;
    mutable QRectF m_rect;
    mutable bool m_valid = false;
};

} // namespace

LineItem::LineItem(QGraphicsItem* parent, int id, void* params)
    : AbstractBaseItem(parent, 1, nullptr)
{
    setIdentity(ItemSubTypeTool, QString::fromLatin1(metaObject()->className()), id);

    m_outline = new OutlineItem(this);

    m_arrowFactor = ::getCommonParams(QString::fromLatin1(CommonParamsKey::LineArrowFactor), 2).toInt();
    m_arrowHead = ::getCommonParams(QString::fromLatin1(CommonParamsKey::LineArrowHead), 0).toInt() != 0;
    m_arrowTail = ::getCommonParams(QString::fromLatin1(CommonParamsKey::LineArrowTail), 0).toInt() != 0;
    m_editing = true;

    // Two points and two grips exist from here on, which is why the other methods use indices 0
    // and 1 without checking. The numbers given to the grips are what updatePoint gets back from
    // getId.
    m_points << QPointF(0, 0) << QPointF(0, 0);
    m_handgrips << new HoverEventItem(this, this, 0, HoverEventItem::Point)
                << new HoverEventItem(this, this, 1, HoverEventItem::Point);
    updateHandgrips();
    hideHandgrips();

    m_mesureIndex
        = ::getCommonParams(QString::fromLatin1(CommonParamsKey::LineMesureIndex), Mesure::Distance1).toInt();

    const _AUTOPOINTPARAMS* record = _AUTOPOINTPARAMS::from(params);
    if (!record)
        return;
    m_creationStarted = true;
    m_generated = true;
    // The source's measures are copied first; computeMesures below then replaces the length and
    // both angles, and the remaining slots keep the source's values.
    if (AbstractBaseItem* source = record->sourceItem) {
        for (int i = 0; i < MesuresCount; ++i) {
            m_mesures[i] = source->accessmesure(unsigned(i));
            m_mesuresP[i] = source->accessmesureP(unsigned(i));
        }
    }
    // Two points take precedence over the rectangle. With fewer, the line runs along the
    // rectangle's diagonal from its top left.
    if (record->points.size() >= 2) {
        m_points[0] = record->points.at(0);
        m_points[1] = record->points.at(1);
    } else {
        m_points[0] = record->rect.topLeft();
        m_points[1] = QPointF(record->rect.x() + record->rect.width(), record->rect.y() + record->rect.height());
    }
    // Made complete: no drawing phase, so no guide bar.
    setEditing(false);
    applyPoints();
    computeMesures(nullptr);
}

LineItem::~LineItem()
{
    delete m_outline;
}

AbstractBaseItem* LineItem::clone(int id)
{
    return cloneAs<LineItem>(id);
}

QPointF LineItem::centroid() const
{
    // For a segment the centre of its bounding rectangle is the midpoint, in whatever direction it
    // was drawn.
    return mapRectFromScene(m_outline->sceneBoundingRect()).center();
}

void LineItem::setPen(const QPen& pen)
{
    // The pen's width is part of the bounds, so the notice comes before the pen changes.
    prepareGeometryChange();
    AbstractBaseItem::setPen(pen);
    m_outline->setPen(pen);
}

// Call this after a change to m_points and before computeMesures, which takes the angles from the
// outline's line. Skipping it would leave the grips and the drawn segment at the old place.
void LineItem::applyPoints()
{
    prepareGeometryChange();
    const QPointF start = mapFromScene(m_points.at(0));
    const QPointF end = mapFromScene(m_points.at(1));
    m_outline->setLine(QLineF(start, end));
    m_handgrips.at(0)->setPos(start);
    m_handgrips.at(1)->setPos(end);
}

void LineItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted || !event)
        return;
    m_creationStarted = true;
    m_points[0] = event->scenePos();
    m_handgrips.at(0)->setPos(mapFromScene(m_points.at(0)));
}

void LineItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    setEditing(true);
    const QPointF mouse = event->scenePos();
    if (m_constrained) {
        // Snap to the dominant axis, compared in whole pixels; a tie goes vertical.
        QPointF end = m_points.at(0);
        // The fractions are cut off before comparing. From (0,0) to (10.8,10.2) both differences
        // become 10, so the line goes vertical and ends at (0,10.2).
        const int dx = int(std::fabs(mouse.x() - end.x()));
        const int dy = int(std::fabs(mouse.y() - end.y()));
        if (dx > dy)
            end.setX(mouse.x());
        else
            end.setY(mouse.y());
        m_points[1] = end;
    } else {
        m_points[1] = mouse;
    }
    applyPoints();
    computeMesures(nullptr);
}

AbstractBaseItem::typModeEdition LineItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    setEditing(false);
    // The constraint lasts for one drag and has to be set again for the next.
    m_constrained = false;
    update();
    return modeEdition();
}

bool LineItem::endEdition()
{
    // The unique connection keeps a second call from making one press select the line twice.
    if (m_centroidHandgrip)
        connect(m_centroidHandgrip, &HoverEventItem::initPos, this, &LineItem::selectfromPoint,
                Qt::UniqueConnection);
    const QPointF d = m_points.at(0) - m_points.at(1);
    if (d.manhattanLength() < minManhattanLength)
        return false;
    // Uses the length from the last computeMesures. An offset of (3,4) passes the test above with
    // a sum of 7, but its length of 5 is refused here.
    return m_mesuresP[Mesure::Distance1] >= minPixelLength;
}

bool LineItem::computeMesures(void*)
{
    setupCentroidHandgrip();
    const QPointF start = m_points.at(0);
    const QPointF end = m_points.at(1);
    // The length comes from the scene points, the angles below from the outline in item
    // coordinates.
    m_mesuresP[Mesure::Distance1] = std::hypot(end.x() - start.x(), end.y() - start.y());
    const QLineF line = m_outline->line();
    // Degrees run counter-clockwise from the positive x axis although y points down: from (0,0) to
    // (10,-10) is 45. Angle2 is the turn from the line to the horizontal reference, 315 for the
    // same line.
    m_mesuresP[Mesure::Angle1] = line.angle();
    // QLineF::angleTo answers 0 when either line has no length.
    const QLineF reference(QPointF(0, 0), QPointF(m_sceneWidth, 0));
    m_mesuresP[Mesure::Angle2] = line.angleTo(reference);
    // Angles do not depend on the scale, so just the distance is calibrated.
    m_mesures[Mesure::Angle1] = m_mesuresP[Mesure::Angle1];
    m_mesures[Mesure::Angle2] = m_mesuresP[Mesure::Angle2];
    m_mesures[Mesure::Distance1] = calibrateValue(m_mesuresP[Mesure::Distance1]);

    m_centroidHandgrip->setPos(centroid());
    commonUpdateText();
    return true;
}

void LineItem::fixupForTransform(_AUTOPOINTPARAMS& record, int, void*)
{
    record.values.clear();
}

void LineItem::selectfromPoint(const QPointF&)
{
    setSelected(true);
}

void LineItem::pressPoint(const QPointF&)
{
    emit mesureChangedSTART(this);
}

void LineItem::releasePoint(const QPointF&)
{
    emit mesureChangedEND(this);
}

void LineItem::updatePoint(const QPointF& p)
{
    // sender() tells which grip moved, so this works as a slot of a grip's signal; a direct call
    // from elsewhere finds no grip and changes nothing.
    auto* h = qobject_cast<HoverEventItem*>(sender());
    if (!h)
        return;
    setEditing(true);
    // Both grips are read before setPos, which would shift their scene positions. With the item
    // dragged by (5,0), a grip at (10,0) inside it is stored as (15,0), and the line stays where
    // it is seen.
    m_points[0] = m_handgrips.at(0)->scenePos();
    m_points[1] = m_handgrips.at(1)->scenePos();
    const int index = h->getId();
    // The dragged end takes the reported position instead of the one just read from its grip; the
    // check keeps a foreign number out of the two-point list.
    if (index >= 0 && index < 2)
        m_points[index] = p;
    // A drag of the whole item is folded into the points.
    setPos(0, 0);
    applyPoints();
    computeMesures(nullptr);
    // Set after measuring, so that the tooltip shows the angle of the new position.
    h->setTooltip(formatTextMesure(Mesure::Angle1));
    emit mesureChanged(this);
    setEditing(false);
}

void LineItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    e.setAttribute(QStringLiteral("start"), variantToString(QVariant(mapToScene(m_points.at(0)))));
    e.setAttribute(QStringLiteral("end"), variantToString(QVariant(mapToScene(m_points.at(1)))));
    e.setAttribute(QStringLiteral("arrowTail"), m_arrowTail ? 1 : 0);
    e.setAttribute(QStringLiteral("arrowHead"), m_arrowHead ? 1 : 0);
    e.setAttribute(QStringLiteral("arrowFactor"), m_arrowFactor);
}

bool LineItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    commonMesuresReadXML(e);
    setPos(0, 0);
    m_points[0] = pointAttribute(e, QStringLiteral("start"));
    m_points[1] = pointAttribute(e, QStringLiteral("end"));
    // A missing or unreadable number reads as 0, which means no arrows and a factor of 0.
    m_arrowTail = e.attribute(QStringLiteral("arrowTail")).toInt() != 0;
    m_arrowHead = e.attribute(QStringLiteral("arrowHead")).toInt() != 0;
    m_arrowFactor = e.attribute(QStringLiteral("arrowFactor")).toInt();
    // Passes the pen on to the outline, which a value in m_pen alone would not do; the outline's
    // bounds and the painted segment use that copy.
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
    // A stored line is finished: no guide bar until it is edited.
    setEditing(false);
    applyPoints();
    // The stored flag alone would leave the handgrips draggable.
    setLockstate(locked());
    return true;
}

double LineItem::guideHalfLength() const
{
    // A sixth of the line plus 24: a line of 240 gives 64, so the whole bar is 128 long.
    return m_outline->line().length() / 24.0 * 4.0 + 24.0;
}

// The bar crosses the line's start at a right angle. A line from (0,0) to (240,0) has its bar from
// (0,-64) to (0,64). A line without length has no normal, and the bar shrinks to a point.
QLineF LineItem::guideBar() const
{
    const QLineF line = m_outline->line();
    QLineF normal = line.normalVector();
    normal.setLength(guideHalfLength());
    const QPointF offset = normal.p2() - normal.p1();
    return QLineF(line.p1() + offset, line.p1() - offset);
}

// The tail sits at the start of the line and the head at its end. Results are in item coordinates
// and shared by boundingRect and paint, so the bounds follow what is drawn.
QList<QPolygonF> LineItem::arrowHeads() const
{
    const QLineF line = m_outline->line();
    const QPointF start = line.p1();
    const QPointF end = line.p2();
    const double length = line.length();
    QList<QPolygonF> heads;
    // Without length there is no direction, and the division below would be by zero.
    if (!(m_arrowHead || m_arrowTail) || length <= 0.0)
        return heads;
    const double s = 10.0 * m_arrowFactor;
    constexpr double pi = std::numbers::pi;
    // Rounding can push the quotient slightly past 1, where acos gives no number; the clamp
    // prevents that.
    double theta = std::acos(std::clamp((end.x() - start.x()) / length, -1.0, 1.0));
    // acos covers half a turn. With y pointing down, an end below the start lies in the other
    // half, so the angle is taken from the full turn.
    if (end.y() - start.y() >= 0)
        theta = 2 * pi - theta;
    // Sine gives x and cosine gives y, which turns the corners a quarter turn from theta. For a
    // line to the right and a factor of 2, the head's corners lie at (-17.3,10) and (-17.3,-10)
    // from the end: a triangle with sides of 20 pointing along the line. The tail's plus signs put
    // its corners ahead of the start.
    const auto corner = [s](const QPointF& at, double angle) {
        return at + QPointF(s * std::sin(angle), s * std::cos(angle));
    };
    if (m_arrowTail)
        heads << QPolygonF({start, corner(start, theta + pi / 3), corner(start, theta + pi - pi / 3)});
    if (m_arrowHead)
        heads << QPolygonF({end, corner(end, theta - pi / 3), corner(end, theta - pi + pi / 3)});
    return heads;
}

void LineItem::setEditing(bool editing)
{
    // Drawing calls this on each mouse move; returning here spares Qt a geometry change when the
    // state stays the same.
    if (editing == m_editing)
        return;
    prepareGeometryChange();
    m_editing = editing;
}

// Qt sends ItemSelectedChange before the state changes, so isSelected() is still the old state and
// the bounds can be announced in time.
QVariant LineItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // The guide bar shows with the selection.
    if (change == ItemSelectedChange && value.toBool() != isSelected())
        prepareGeometryChange();
    return AbstractBaseItem::itemChange(change, value);
}

double LineItem::pickWidth() const
{
    // Without a scene or a positive view scale, the scale counts as 1.
    const double scale = m_linkScene && m_linkScene->mainViewScale() > 0 ? m_linkScene->mainViewScale() : 1.0;
    // Dividing by the scale keeps the band equally wide on screen: at scale 2 it is half as wide
    // in the scene. A pen wider than the band takes its place.
    return std::max(m_outline->pen().widthF(), 2.0 * pickTolerance / scale);
}

// What paint() draws and the band shape() picks in, and no more: the segment with its pen, the
// guide bar while it shows and the arrows. A report's picture is the items' bounding rectangle:
// anything wider is blank paper.
QRectF LineItem::boundingRect() const
{
    const QLineF segment = m_outline->line();
    const double band = pickWidth() / 2;
    // A line drawn leftwards or upwards gives a reversed rectangle, which normalized() turns
    // round. The band added on each side gives a level or upright line some thickness and covers
    // the round ends of shape().
    QRectF painted = m_outline->boundingRect().united(
        QRectF(segment.p1(), segment.p2()).normalized().adjusted(-band, -band, band, band));
    QPolygonF extra;
    if (guideShown()) {
        const QLineF guide = guideBar();
        extra << guide.p1() << guide.p2();
    }
    for (const QPolygonF& head : arrowHeads())
        extra << head;
    if (extra.isEmpty())
        return painted;
    // A whole pen width around: a mitred corner of an arrow reaches that far past its point.
    const double pad = std::max(m_pen.widthF(), 1.0);
    return painted.united(extra.boundingRect().adjusted(-pad, -pad, pad, pad));
}

QPainterPath LineItem::shape() const
{
    const double width = pickWidth();
    const QLineF line(m_outline->mapToParent(m_outline->line().p1()), m_outline->mapToParent(m_outline->line().p2()));
    QPainterPath path;
    // lineTo adds nothing when it leads to the current point, so the stroker would have no segment
    // to widen. The disc keeps such a line pickable.
    if (line.p1() == line.p2()) {
        path.addEllipse(line.p1(), width / 2, width / 2);
        return path;
    }
    path.moveTo(line.p1());
    path.lineTo(line.p2());
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    // Round caps extend the pick area half a band beyond both ends, which the margin in
    // boundingRect allows for.
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(path);
}

void LineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The dashed and solid pens set below must not reach the centroid text.
    painter->save();
    if (guideShown()) {
        QPen guidePen = m_pen;
        guidePen.setStyle(Qt::DashLine);
        painter->setPen(guidePen);
        painter->drawLine(guideBar());
    }
    const QList<QPolygonF> heads = arrowHeads();
    if (!heads.isEmpty()) {
        QPen arrowPen = m_pen;
        // The arrows keep solid edges even when the segment's pen is dashed.
        arrowPen.setStyle(Qt::SolidLine);
        painter->setPen(arrowPen);
        for (const QPolygonF& head : heads)
            painter->drawPolygon(head, Qt::OddEvenFill);
    }
    painter->restore();
    commonPaintCentroidText(painter);
    // The segment, as its own item drew it after this one.
    painter->setPen(m_outline->pen());
    painter->drawLine(m_outline->line());
}

// The last argument of an entry is the number that applyMenuChoice switches on, so a new entry
// needs a case there too.
void LineItem::fillContextMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("Distance1"), m_mesureIndex == 1, nullptr, 1);
    createMenuAction(menu, none, tr("Ang1"), m_mesureIndex == 3, nullptr, 3);
    createMenuAction(menu, none, tr("Ang2"), m_mesureIndex == 4, nullptr, 4);
    createMenuAction(menu, none, tr("None"), m_mesureIndex == NoMesure, nullptr, int(NoMesure));
    menu->addSeparator();
    createMenuAction(menu, none, tr("noArrow"), !m_arrowHead && !m_arrowTail, nullptr, int(NoArrow));
    // With both arrows on, this entry, ArrowTail and ArrowBoth are flagged together.
    createMenuAction(menu, none, tr("ArrowHead"), m_arrowHead, nullptr, int(ArrowHeadOnly));
    createMenuAction(menu, none, tr("ArrowTail"), m_arrowTail, nullptr, int(ArrowTailOnly));
    createMenuAction(menu, none, tr("ArrowBoth"), m_arrowHead && m_arrowTail, nullptr, int(ArrowBoth));
    menu->addSeparator();
    // These are commands without a state of their own, hence the constant false.
    createMenuAction(menu, none, tr("Ortho on"), false, nullptr, int(OrthoOn));
    createMenuAction(menu, none, tr("Ortho off"), false, nullptr, int(OrthoOff));
}

void LineItem::applyMenuChoice(int data)
{
    switch (data) {
    case NoArrow:
    case ArrowHeadOnly:
    case ArrowTailOnly:
    case ArrowBoth: {
        // The painted extent depends on the arrows.
        prepareGeometryChange();
        // Both flags follow from the one choice, so ArrowHeadOnly also removes an existing tail.
        // The values saved next are the ones the constructor reads, which makes the choice the
        // start setting for later lines.
        m_arrowHead = data == ArrowHeadOnly || data == ArrowBoth;
        m_arrowTail = data == ArrowTailOnly || data == ArrowBoth;
        ::setCommonParams(QString::fromLatin1(CommonParamsKey::LineArrowTail), int(m_arrowTail));
        ::setCommonParams(QString::fromLatin1(CommonParamsKey::LineArrowHead), int(m_arrowHead));
        ::setCommonParams(QString::fromLatin1(CommonParamsKey::LineArrowFactor), m_arrowFactor);
        update();
        break;
    }
    // Uses the uncalibrated angle from the last measuring; without a linked scene neither ortho
    // command has an effect.
    case OrthoOn:
        if (m_linkScene)
            m_linkScene->rotateUnderlayImage(m_mesuresP[Mesure::Angle1]);
        break;
    case OrthoOff:
        if (m_linkScene)
            m_linkScene->rotateUnderlayImage(0);
        break;
    case 1:
    case 3:
    case 4:
    case NoMesure:
        // NoMesure is stored like the others. The saved index is what the constructor gives new
        // lines, while existing ones keep theirs.
        m_mesureIndex = data;
        ::setCommonParams(QString::fromLatin1(CommonParamsKey::LineMesureIndex), data);
        commonUpdateText();
        emit mesureChangedEND(this);
        break;
    default:
        break;
    }
}

void LineItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_previewed)
        return;
    QMenu menu;
    fillContextMenu(&menu);
    // exec answers null when the menu is closed without a choice, and the line then stays as it
    // is.
    if (QAction* chosen = menu.exec(event->screenPos()))
        applyMenuChoice(chosen->data().toInt());
}

void LineItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}
