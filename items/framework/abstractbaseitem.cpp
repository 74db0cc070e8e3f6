/*
 * Gives measuring items on a graphics scene their shared state and behaviour: pen, fonts, lock
 * state, measures, a text label and draggable handgrips. Many methods are neutral defaults that do
 * nothing or return an empty value. Handgrip signals drive the item: a press, move or release
 * arrives at the point methods, while rotation handgrips record a reference point and commit an
 * angle on release. Measures flow from the array through the formatting methods into the label.
 * The XML writers and readers are pairs that must agree on attribute names, and copying an item
 * runs through them as well.
 */
#include "abstractbaseitem.h"

#include "abstractscene.h"
#include "commonparams.h"
#include "hovereventitem.h"
#include "simpletextitem.h"
#include "mesureindex.h"
#include "variantcodec.h"

#include <QAction>
#include <QActionGroup>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <utility>

namespace {

// Identities only have to tell live items apart within one run; a counter never
// repeats before 2^32 creations, unlike anything derived from addresses.
std::atomic<quint32> guidCounter{0};

// The increment is atomic, so two threads get different numbers. The loop matters when the counter
// wraps: it steps over 0 to 1.
quint32 nextGuid()
{
    quint32 guid = ++guidCounter;
    while (guid == 0) // 0 means "no identity yet"
        guid = ++guidCounter;
    return guid;
}

} // namespace

AbstractBaseItem::AbstractBaseItem(QGraphicsItem* parent, int, void*)
    : QGraphicsObject(parent)
{
    m_label = new SimpleTextItem(this);
    m_label->setDefaultTextColor(Qt::red);
    m_penCentroidText = QPen(QBrush(Qt::red), 1, Qt::DotLine);
    // A cosmetic pen keeps its width of one pixel at whatever zoom the view has.
    m_penCentroidText.setCosmetic(true);
}

// Handgrips and the label are child items and go with the item.
AbstractBaseItem::~AbstractBaseItem()
{
    deleteChildItemsLastFirst(this);
}

// Takes over units, calibration and scene size, but not the pen, fonts, measures or points;
// copyDataTo is the way to carry the item's stored content. If either side is null nothing
// happens.
void AbstractBaseItem::copyCommonData(AbstractBaseItem* to, AbstractBaseItem* from)
{
    if (!to || !from)
        return;
    to->m_unitName = from->m_unitName;
    to->m_unitName2 = from->m_unitName2;
    to->m_screenDpi = from->m_screenDpi;
    to->m_calibrationFactor = from->m_calibrationFactor;
    to->m_unit = from->m_unit;
    to->m_decimals = from->m_decimals;
    to->m_circleRadius = from->m_circleRadius;
    to->m_pixelsPerMM = from->m_pixelsPerMM;
    to->m_sceneWidth = from->m_sceneWidth;
    to->m_sceneHeight = from->m_sceneHeight;
}

// The copy is a round trip through XML held in memory, so the target gets what toXml writes and
// fromXml reads. State that a type leaves out of its XML is not copied.
void AbstractBaseItem::copyDataTo(AbstractBaseItem* target)
{
    if (!target)
        return;
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("dummy"));
    doc.appendChild(e);
    toXml(e);
    target->fromXml(e);
}

qint32 AbstractBaseItem::isBuilder()
{
    return 0;
}

const QString& AbstractBaseItem::getType() const
{
    return m_type;
}

const quint32& AbstractBaseItem::getSubType() const
{
    return m_subType;
}

const QString& AbstractBaseItem::getGUIDname() const
{
    return m_guidName;
}

const quint32& AbstractBaseItem::getGUID() const
{
    return m_guid;
}

void AbstractBaseItem::setGUIDname(const QString& name)
{
    m_guidName = name;
}

void AbstractBaseItem::setGUID(const quint32& guid)
{
    m_guid = guid;
}

QString AbstractBaseItem::getSimpleHELP()
{
    return tr("no help");
}

void AbstractBaseItem::edit()
{
}

void AbstractBaseItem::subEdit()
{
}

// The children include handgrips and label, so moving the label can shift this default centre.
QPointF AbstractBaseItem::centroid() const
{
    return childrenBoundingRect().center();
}

void AbstractBaseItem::setForcePainting()
{
}

void AbstractBaseItem::setPenCentroidText(const QPen& pen)
{
    m_penCentroidText = pen;
}

// The label takes the pen's colour. That is why calling this with the item's own m_pen, as
// placeAsStored does, still has an effect.
void AbstractBaseItem::setPen(const QPen& pen)
{
    m_pen = pen;
    if (m_label)
        m_label->setDefaultTextColor(m_pen.color());
}

void AbstractBaseItem::setBrush(const QBrush& brush)
{
    m_brush = brush;
}

void AbstractBaseItem::setFont(const QFont& font)
{
    m_font = font;
    if (m_label) {
        m_label->setFont(m_font);
        m_label->setDefaultTextColor(m_pen.color());
    }
}

// An item has two fonts: m_font for the label, set by setFont, and m_font2 for the handgrips, set
// here. They are stored as font1 and font2.
void AbstractBaseItem::transmitFont(const QFont& font)
{
    m_font2 = font;
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->setFont(font, m_pen.color());
    if (m_centroidHandgrip)
        m_centroidHandgrip->setFont(font, m_pen.color());
}

// The colour goes to the handgrips without being kept in the item; a later transmitFont passes
// them the pen's colour again.
void AbstractBaseItem::transmitFontColor(const QColor& colour)
{
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->setFontColor(colour);
    if (m_centroidHandgrip)
        m_centroidHandgrip->setFontColor(colour);
}

void AbstractBaseItem::setPreviewstate(const bool& preview)
{
    m_previewed = preview;
}

// This locks the handgrips at once, but the item's own movable flag follows the lock only at the
// next forceSelection.
void AbstractBaseItem::setLockstate(const bool& lock)
{
    m_locked = lock;
    lockunlockHandgrips(lock);
}

void AbstractBaseItem::setConstrainstate(const bool& constrain)
{
    m_constrained = constrain;
}

void AbstractBaseItem::setTextUsage(const bool& use)
{
    m_textUsage = use;
}

void AbstractBaseItem::setSpecificparameters(QString, void*)
{
}

QLineF AbstractBaseItem::qlinef(int) const
{
    return QLineF();
}

qint32 AbstractBaseItem::mesuresSupport()
{
    return 0;
}

// The index is unsigned, so a negative number passed in turns into a huge one, fails the range
// check and gives 0.
double AbstractBaseItem::accessmesure(unsigned int i)
{
    return i < MesuresCount ? m_mesures[i] : 0.0;
}

double AbstractBaseItem::accessmesureP(unsigned int i)
{
    return i < MesuresCount ? m_mesuresP[i] : 0.0;
}

void AbstractBaseItem::setMesureP(unsigned int i, double value)
{
    if (i < MesuresCount)
        m_mesuresP[i] = value;
}

bool AbstractBaseItem::computeMesures(AbstractBaseItem*, AbstractBaseItem*, AbstractBaseItem*, void*)
{
    return false;
}

bool AbstractBaseItem::computeMesures(QList<AbstractBaseItem*>, void*)
{
    return false;
}

bool AbstractBaseItem::computeMesures(void*)
{
    return false;
}

bool AbstractBaseItem::endEdition()
{
    return true;
}

void AbstractBaseItem::setTransformIndex(int index)
{
    m_transformIndex = index;
}

// The menu owns the new action. A null group leaves it independent of the other entries; data
// travels with the action so that a handler can tell which entry was chosen.
QAction* AbstractBaseItem::createMenuAction(QMenu* menu, const QIcon& icon, const QString& text, bool on,
                                            QActionGroup* group, const QVariant& data)
{
    QAction* action = menu->addAction(icon, text);
    action->setCheckable(true);
    action->setChecked(on);
    if (group)
        group->addAction(action);
    action->setData(data);
    return action;
}

// The base paints nothing itself, so the area of its children is enough. A type that draws beyond
// them needs a larger rectangle, since Qt relies on it for repainting.
QRectF AbstractBaseItem::boundingRect() const
{
    return childrenBoundingRect();
}

void AbstractBaseItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

// The selectable flag has to come first, because Qt refuses to select an item without it.
// Selecting then reaches itemChange, which shows the handgrips. A locked item is selected but
// cannot be moved.
void AbstractBaseItem::forceSelection()
{
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemIsMovable, !m_locked);
    setFocus();
    setSelected(true);
}

// As forceSelection, but the item stays fixed whatever its lock state.
void AbstractBaseItem::forceSelectionNoMove()
{
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemIsMovable, false);
    setFocus();
    setSelected(true);
}

QRectF AbstractBaseItem::itemRectF(void*)
{
    return boundingRect();
}

void AbstractBaseItem::fixupForTransform(_AUTOPOINTPARAMS&, int, void*)
{
}

void AbstractBaseItem::fixupForSceneChange(const QRectF&, void*)
{
}

void AbstractBaseItem::videoStarted(void*, cameraInfos*)
{
}

void AbstractBaseItem::videoStopped(void*)
{
}

// updateHandgrips and insertPoint connect point handgrips to pressPoint, releasePoint and
// updatePoint. With these empty bodies a drag leaves the item's data unchanged.
void AbstractBaseItem::pressPoint(const QPointF&)
{
}

void AbstractBaseItem::releasePoint(const QPointF&)
{
}

void AbstractBaseItem::updatePoint(const QPointF&)
{
}

// A rotation drag starts here: the press position is kept as the reference that turnByHandgrip
// hands on with each new position.
void AbstractBaseItem::initRotationReferencePoint(const QPointF& p)
{
    m_refRotationPoint = p;
}

// The dragged angle is spent once committed: a later click on a rotation handgrip without a drag
// must not add it again.
void AbstractBaseItem::validRotationReferencePoint(const QPointF&)
{
    m_rotation += m_relativeRotation;
    m_relativeRotation = 0;
}

void AbstractBaseItem::rotate(double)
{
}

// QTransform applies the last call first: the centre goes to the origin, the turn happens, and the
// centre goes back. For 90 degrees about (10, 0), the point (20, 0) becomes (10, 0), then (0, 10),
// then (10, 10).
QTransform AbstractBaseItem::makeRotation(double angle, const QPointF& centre)
{
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(angle, Qt::ZAxis);
    t.translate(-centre.x(), -centre.y());
    return t;
}

QTransform AbstractBaseItem::makeRotation(double angle, const QRectF& rect)
{
    return makeRotation(angle, rect.center());
}

// Resizing a turned box moves its centre, and turning about the new centre displaces the corner
// that should stay. The result is that displacement in scene coordinates, new minus old. With
// m_rotation = 90, a frame at the scene's origin and a box growing from 10 x 10 to 20 x 10 at (0,
// 0), the top left corner goes from (10, 0) to (15, -5), so the shift is (5, -5).
QPointF AbstractBaseItem::keptCornerShift(const QGraphicsItem* frame, const QRectF& before,
                                          const QRectF& after, int handgripId)
{
    const auto corner = [handgripId](const QRectF& r) {
        switch (handgripId) {
        case 1: return r.bottomLeft();
        case 3: return r.topRight();
        default: return r.topLeft();
        }
    };
    const QPointF p1 = frame->mapToScene(corner(before));
    const QPointF p2 = frame->mapToScene(corner(after));
    const QPointF q1 = makeRotation(m_rotation, frame->mapToScene(before.center())).map(p1);
    const QPointF q2 = makeRotation(m_rotation, frame->mapToScene(after.center())).map(p2);
    return q2 - q1;
}

// The angle is taken about the centre of the outline's scene rectangle, so the outline must
// already be in the scene position it is to turn in. The base rotate does nothing; a type supplies
// the actual turning.
void AbstractBaseItem::turnByHandgrip(const HoverEventItem* handgrip, const QPointF& p,
                                      const QGraphicsItem* outline)
{
    m_currentRotation =
        HoverEventItem::applyRotation(handgrip, p, outline->sceneBoundingRect().center(), m_refRotationPoint);
    rotate(m_currentRotation);
}

QPainterPath AbstractBaseItem::createPath(QRectF)
{
    return QPainterPath();
}

void AbstractBaseItem::commonPaintCentroidText(QPainter* painter)
{
    if (!painter || !m_textUsage || !m_centroidHandgrip || !m_label || !m_linkScene)
        return;
    // The label ignores the view's zoom, so its scene rectangle matches what is seen only near
    // natural size; elsewhere the line would point beside the label.
    const auto inWindow = [](double s) { return s >= 0.9 && s <= 1.25; };
    if (!inWindow(m_linkScene->mainViewScale()))
        return;
    // The second view's scale counts only while that view is shown.
    if (m_linkScene->secondViewShown() && !inWindow(m_linkScene->secondViewScale()))
        return;
    // The painter works in item coordinates, so the label's scene rectangle is mapped back before
    // it is compared with the centroid.
    const QRectF labelRect = mapRectFromScene(m_label->sceneBoundingRect());
    const QPointF c = centroid();
    // With the centroid under the label there is nothing left to point at, so no line is drawn.
    if (labelRect.contains(c))
        return;
    painter->setPen(m_penCentroidText);
    painter->drawLine(c, labelRect.center());
}

void AbstractBaseItem::commonUpdateText()
{
    if (!m_label || !m_textUsage)
        return;
    // Laying the text out again costs more than the measure: an unchanged text keeps its layout.
    const QString text = formatTextMesure(m_mesureIndex);
    if (m_label->toPlainText() != text)
        m_label->setPlainText(text);
    m_label->setVisible(true);
}

void AbstractBaseItem::writeIdentityXML(AttributeWriter e) const
{
    e.setAttribute(QStringLiteral("guidname"), m_guidName);
    e.setAttribute(QStringLiteral("locked"), m_locked ? 1 : 0);
    e.setAttribute(QStringLiteral("generated"), m_generated ? 1 : 0);
    e.setAttribute(QStringLiteral("textuse"), m_textUsage ? 1 : 0);
}

// The width is stored as a whole number, so a fraction does not survive saving. Cap and join are
// not stored; readPenXML sets both to round.
void AbstractBaseItem::writePenXML(AttributeWriter e, const QPen& pen)
{
    e.setAttribute(QStringLiteral("color"), variantToString(QVariant(pen.color())));
    // The text QVariant gives a whole number, without the conversion's lookup.
    e.setAttribute(QStringLiteral("width"), QString::number(pen.width()));
    e.setAttribute(QStringLiteral("style"), QString::number(int(pen.style())));
}

namespace {

// The items of a document mostly share their two fonts, and a font's text costs more to make than
// the rest of an item's attributes: the texts of the last fonts written are kept.
QString fontText(const QFont& font)
{
    struct Written
    {
        QFont font;
        QString text;
    };
    // A null text marks a slot not filled yet, which keeps a default font from matching an unused
    // slot. Two slots suit the two fonts an item writes, and they are overwritten in turn.
    thread_local std::array<Written, 2> written;
    thread_local std::size_t next = 0;
    for (const Written& w : written)
        if (!w.text.isNull() && w.font == font)
            return w.text;
    Written& slot = written[next];
    next = (next + 1) % written.size();
    slot.font = font;
    slot.text = variantToString(QVariant(font));
    return slot.text;
}

} // namespace

// The type and the numeric identity are not written here. Names and number formats must match
// those in commonReadXML.
void AbstractBaseItem::commonWriteXML(AttributeWriter e) const
{
    writeIdentityXML(e);
    e.setAttribute(QStringLiteral("mesureIndex"), m_mesureIndex);
    writePenXML(e, m_pen);
    e.setAttribute(QStringLiteral("font1"), fontText(m_font));
    e.setAttribute(QStringLiteral("font2"), fontText(m_font2));
    if (m_label)
        e.setAttribute(QStringLiteral("textPos"), variantToString(QVariant(m_label->pos())));
}

namespace {

// Flags and small numbers: anything absent or unreadable counts 0.
int intAttribute(const QDomElement& e, const QString& name)
{
    return e.attribute(name).toInt();
}

QFont fontAttribute(const QDomElement& e, const QString& name)
{
    // The items of a document mostly share their fonts, and reading a font's text costs more
    // than the rest of an item's attributes: the fonts of the texts read last are kept, for the
    // default font they were completed from. A few: each item names two.
    struct ReadFonts
    {
        QFont base;
        QHash<QString, QFont> fonts;
    };
    constexpr qsizetype kept = 16;
    thread_local ReadFonts read;
    const QString text = e.attribute(name);
    const QFont base;
    if (!(read.base == base)) {
        read.base = base;
        read.fonts.clear();
    }
    if (const auto found = read.fonts.constFind(text); found != read.fonts.cend())
        return found.value();
    bool ok = false;
    const QVariant v = stringToVariant(text, QMetaType::QFont, &ok);
    // Unreadable text gives the default font, and that result is kept under its text like the
    // others.
    const QFont font = ok && v.isValid() ? v.value<QFont>() : QFont();
    // A full table is emptied as a whole, so the 17th different text starts it afresh and later
    // reads refill it.
    if (read.fonts.size() >= kept)
        read.fonts.clear();
    read.fonts.insert(text, font);
    return font;
}

} // namespace

// The lock is stored as a flag alone: the handgrips hear of it only through setLockstate or one of
// the handgrip locking methods.
void AbstractBaseItem::readIdentityXML(const QDomElement& e)
{
    m_guidName = e.attribute(QStringLiteral("guidname"));
    m_locked = intAttribute(e, QStringLiteral("locked")) != 0;
    m_generated = intAttribute(e, QStringLiteral("generated")) != 0;
    m_textUsage = intAttribute(e, QStringLiteral("textuse")) != 0;
}

// An absent or unreadable style counts as 0, which is Qt::NoPen, so such a pen draws nothing.
QPen AbstractBaseItem::readPenXML(const QDomElement& e)
{
    bool ok = false;
    const QVariant colour = stringToVariant(e.attribute(QStringLiteral("color")), QMetaType::QColor, &ok);
    const int width = intAttribute(e, QStringLiteral("width"));
    const int style = intAttribute(e, QStringLiteral("style"));
    QPen pen(QBrush(colour.value<QColor>(), Qt::SolidPattern), width, Qt::PenStyle(style));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Pen and fonts are assigned straight to the fields, so the label still shows its old colour and
// font until setPen and setFont run.
void AbstractBaseItem::commonReadXML(const QDomElement& e)
{
    readIdentityXML(e);
    m_mesureIndex = intAttribute(e, QStringLiteral("mesureIndex"));
    m_pen = readPenXML(e);

    m_font = fontAttribute(e, QStringLiteral("font1"));
    m_font2 = fontAttribute(e, QStringLiteral("font2"));

    if (m_label) {
        bool ok = false;
        const QVariant pos = stringToVariant(e.attribute(QStringLiteral("textPos")), QMetaType::QPointF, &ok);
        m_label->setPos(pos.toPointF());
    }
}

void AbstractBaseItem::commonPostReadXML()
{
}


// First half of loading a box item; placeAsStored is the second and relies on the pen and font
// read here. The rectangle is held as two opposite corners: one at (10, 20) sized 30 x 40 gives
// the points (10, 20) and (40, 60). It is returned for the caller to build the outline.
QRectF AbstractBaseItem::readStoredBox(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    bool ok = false;
    const QRectF r = stringToVariant(e.attribute(QStringLiteral("rect")), QMetaType::QRectF, &ok).toRectF();
    m_points.clear();
    m_points << r.topLeft() << r.bottomRight();
    m_rotation = e.attribute(QStringLiteral("rotation")).toDouble();
    return r;
}

// Handing the item its own pen and font looks redundant, but it is what passes the values stored
// by commonReadXML on to the label. The brush is not read back and is reset to none.
void AbstractBaseItem::placeAsStored(const QDomElement& e)
{
    bool ok = false;
    setPos(stringToVariant(e.attribute(QStringLiteral("pos")), QMetaType::QPointF, &ok).toPointF());
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
}

namespace {

// The index pack expands at compile time into stem0, stem1 and so on, one name for each index in
// the sequence.
template <std::size_t... I>
std::array<QString, sizeof...(I)> measureNames(const char* stem, std::index_sequence<I...>)
{
    return {(QLatin1String(stem) + QString::number(int(I)))...};
}

} // namespace

void AbstractBaseItem::commonMesuresWriteXML(AttributeWriter e) const
{
    // Every deletion and every clearing writes these for undelete: the names are made once.
    static const auto names = measureNames("mesure", std::make_index_sequence<MesuresCount>());
    static const auto namesP = measureNames("mesureP", std::make_index_sequence<MesuresCount>());
    for (int i = 0; i < MesuresCount; ++i)
        e.setAttribute(names[std::size_t(i)], exactNumberText(m_mesures[i]));
    for (int i = 0; i < MesuresCount; ++i)
        e.setAttribute(namesP[std::size_t(i)], exactNumberText(m_mesuresP[i]));
}

void AbstractBaseItem::commonMesuresReadXML(const QDomElement& e)
{
    // Stems and indices must stay the same as in commonMesuresWriteXML, or stored measures are no
    // longer found.
    static const auto names = measureNames("mesure", std::make_index_sequence<MesuresCount>());
    static const auto namesP = measureNames("mesureP", std::make_index_sequence<MesuresCount>());
    for (int i = 0; i < MesuresCount; ++i)
        m_mesures[i] = numberFromText(e.attribute(names[std::size_t(i)]));
    for (int i = 0; i < MesuresCount; ++i)
        m_mesuresP[i] = numberFromText(e.attribute(namesP[std::size_t(i)]));
}

// A second call does nothing. From here on the label belongs to the handgrip: its position, and so
// the stored textPos, is relative to the handgrip, and deleting the handgrip deletes the label
// too.
void AbstractBaseItem::setupCentroidHandgrip()
{
    if (m_centroidHandgrip)
        return;
    m_centroidHandgrip = new HoverEventItem(this, this, 0, HoverEventItem::Centroid);
    if (!m_label)
        m_label = new SimpleTextItem(this);
    // Under the centroid handgrip the label ignores the view's zoom, as the handgrip does.
    m_label->setParentItem(m_centroidHandgrip);
    m_label->setFont(m_font);
}

void AbstractBaseItem::showHandgripCentroid()
{
    if (m_centroidHandgrip)
        m_centroidHandgrip->show();
}

void AbstractBaseItem::hideHandgripCentroid()
{
    if (m_centroidHandgrip)
        m_centroidHandgrip->hide();
}

void AbstractBaseItem::showHandgrips()
{
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->show();
}

void AbstractBaseItem::hideHandgrips()
{
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->hide();
}

// Call this once for a given set of handgrips, after filling m_handgrips: a repeated call would
// add second connections and run the slots twice per signal. The handgrips end hidden, and
// itemChange shows them when the item is selected. Those added later by insertPoint are connected
// there.
void AbstractBaseItem::updateHandgrips()
{
    for (HoverEventItem* h : std::as_const(m_handgrips)) {
        connect(h, &HoverEventItem::moved, this, &AbstractBaseItem::updatePoint);
        if (h->getType() == HoverEventItem::Rotation) {
            connect(h, &HoverEventItem::initPos, this, &AbstractBaseItem::initRotationReferencePoint);
            connect(h, &HoverEventItem::releasePos, this, &AbstractBaseItem::validRotationReferencePoint);
        } else {
            connect(h, &HoverEventItem::initPos, this, &AbstractBaseItem::pressPoint);
            connect(h, &HoverEventItem::releasePos, this, &AbstractBaseItem::releasePoint);
        }
    }
    hideHandgrips();
}

void AbstractBaseItem::lockunlockHandgrips(bool lock)
{
    // A locked handgrip ignores its own drag handling; being movable it is then dragged
    // by the standard item handling alone, without changing the item.
    for (HoverEventItem* h : std::as_const(m_handgrips)) {
        h->setLockstate(lock);
        h->setFlag(QGraphicsItem::ItemIsMovable, lock);
    }
}

// Unlike lockunlockHandgrips this leaves the movable flag of the handgrips alone, and it also
// records the lock in the item. Null entries in the list are skipped.
void AbstractBaseItem::lockHandgripsAlone(bool lock)
{
    m_locked = lock;
    for (HoverEventItem* h : std::as_const(m_handgrips))
        if (h)
            h->setLockstate(lock);
}

// Both arguments are ignored: a further call simply gives the item a fresh number.
void AbstractBaseItem::computeGUID(const QString&, int)
{
    m_guid = nextGuid();
}

// A name that is already set, for instance one read from XML, is kept. Otherwise type and id make
// it: "line" and 3 give "line3".
void AbstractBaseItem::setIdentity(quint32 subType, const QString& type, int id)
{
    m_subType = subType;
    m_type = type;
    computeGUID(m_type, id);
    if (m_guidName.isEmpty())
        m_guidName = m_type + QString::number(id);
}

QVariant AbstractBaseItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Qt sends this notice after the selection has changed, so value holds the new state and the
    // handgrips follow it.
    if (change == QGraphicsItem::ItemSelectedHasChanged) {
        if (value.toBool())
            showHandgrips();
        else
            hideHandgrips();
    }
    return QGraphicsObject::itemChange(change, value);
}

// QGraphicsItem's own handler would ignore the event. With an empty body it stays accepted and is
// not offered to items beneath.
void AbstractBaseItem::contextMenuEvent(QGraphicsSceneContextMenuEvent*)
{
}

void AbstractBaseItem::keyPressEvent(QKeyEvent*)
{
}

void AbstractBaseItem::keyReleaseEvent(QKeyEvent*)
{
}

// QGraphicsItem would handle a double click as another press; the empty body drops it.
void AbstractBaseItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
}

void AbstractBaseItem::wheelEvent(QGraphicsSceneWheelEvent*)
{
}

QVariant AbstractBaseItem::getCommonParams(const QString &key, const QVariant &fallback) const
{
    // The leading :: picks the free function; without it the method would call itself without end.
    // setCommonParams does the same.
    return ::getCommonParams(key, fallback);
}

void AbstractBaseItem::setCommonParams(QString key, QVariant &value)
{
    ::setCommonParams(key, value);
}

// The centroid has no value and gives an empty text, as does an index out of range. With two
// decimals and the unit name mm, 12.3456 becomes "12.35*mm" for a measure that has a unit.
QString AbstractBaseItem::mesure2QString(int i)
{
    if (i < Mesure::Distance1 || i > Mesure::Custom)
        return QString();
    QString text = QString::number(m_mesures[i], 'f', m_decimals);
    // Readers of these texts take the part before the first '*' as the number.
    if (Mesure::hasUnit(i))
        text += QLatin1Char('*') + m_unitName;
    return text;
}

QString AbstractBaseItem::mesureIndexToName(int i, double v)
{
    // The name before each value, by index; the centroid's stands without a value.
    static const char* const names[] = {QT_TR_NOOP("centroid:"), QT_TR_NOOP("dist1:"), QT_TR_NOOP("dist2:"),
                                        QT_TR_NOOP("ang1:"),     QT_TR_NOOP("ang2:"),  QT_TR_NOOP("aera:"),
                                        QT_TR_NOOP("perim:"),    QT_TR_NOOP("rad1:"),  QT_TR_NOOP("rad2:"),
                                        QT_TR_NOOP("diam:"),     QT_TR_NOOP("cust:")};
    // The names are looked up by measure index, so their order must follow the indices. A measure
    // added at the end without a name stops the build here.
    static_assert(std::size(names) == Mesure::Custom + 1);
    if (i < Mesure::Centroid || i > Mesure::Custom)
        return QString();
    // The table just marks the texts for translation; the lookup happens at each call, so the
    // language in use at that moment counts.
    QString name = tr(names[i]);
    if (i == Mesure::Centroid)
        return name;
    name += QString::number(v, 'f', m_decimals);
    if (Mesure::hasUnit(i))
        name += QLatin1Char('*') + m_unitName;
    return name;
}

QString AbstractBaseItem::formatTextMesure(int i)
{
    // mesureIndexToName checks the range again, but the array is read before that call, so the
    // check is needed here too.
    if (i < Mesure::Centroid || i > Mesure::Custom)
        return QString();
    return mesureIndexToName(i, m_mesures[i]);
}

QString AbstractBaseItem::formatTextMesureP(int i)
{
    if (i < Mesure::Centroid || i > Mesure::Custom)
        return QString();
    return mesureIndexToName(i, m_mesuresP[i]);
}

// The area of the parallelogram spanned by ap and ab, divided by the length of ab. For p (5, 3), a
// (0, 0) and b (10, 0) that is 30 / 10 = 3. The line is endless, so callers must test for
// themselves whether p lies beside the segment.
double AbstractBaseItem::distancePointToLine(const QPointF& p, const QPointF& a, const QPointF& b)
{
    // Single precision, as the point tolerances were tuned with it. Coincident a and b give NaN.
    const float abx = float(b.x() - a.x());
    const float aby = float(b.y() - a.y());
    const float apx = float(p.x() - a.x());
    const float apy = float(p.y() - a.y());
    const float cross = apx * aby - apy * abx;
    const float length = std::sqrt(abx * abx + aby * aby);
    return double(std::fabs(cross) / length);
}

void AbstractBaseItem::insertPoint(int i, const QPointF& p, QList<QPointF>& points)
{
    // An index equal to the size is valid and appends the point.
    if (i < 0 || i > points.size())
        return;
    points.insert(i, p);

    // There may be fewer handgrips than points, so the place is capped at the end of the list.
    const int at = int(std::min<qsizetype>(i, m_handgrips.size()));
    auto* h = new HoverEventItem(this, this, at, HoverEventItem::Point);
    m_handgrips.insert(at, h);
    // Handgrip ids equal their places in the list, so those after the new one move up by one.
    for (int k = at + 1; k < m_handgrips.size(); ++k)
        m_handgrips.at(k)->setId(k);

    connect(h, &HoverEventItem::moved, this, &AbstractBaseItem::updatePoint);
    h->setPos(points.at(i));
    connect(h, &HoverEventItem::initPos, this, &AbstractBaseItem::pressPoint);
    connect(h, &HoverEventItem::releasePos, this, &AbstractBaseItem::releasePoint);
}

void AbstractBaseItem::deletePoint(int i, QList<QPointF>& points)
{
    if (i < 0 || i >= points.size())
        return;
    points.removeAt(i);
    // A point without a handgrip of its own is simply removed.
    if (i >= m_handgrips.size())
        return;
    // The pointer leaves the list before the object is destroyed, so the renumbering below does
    // not touch a deleted handgrip.
    delete m_handgrips.takeAt(i);
    for (int k = i; k < m_handgrips.size(); ++k)
        m_handgrips.at(k)->setId(k);
}

// Returns the first point closer than the tolerance, which need not be the nearest one. A distance
// equal to the tolerance does not count, and index is unchanged when nothing is found.
bool AbstractBaseItem::isPointSelected(const QPointF& p, QList<QPointF>& points, int& index, double tolerance)
{
    for (int k = 0; k < points.size(); ++k) {
        const double dx = p.x() - points.at(k).x();
        const double dy = p.y() - points.at(k).y();
        const float d = std::sqrt(float(dx * dx + dy * dy));
        if (d < tolerance) {
            index = k;
            return true;
        }
    }
    return false;
}

bool AbstractBaseItem::createPointIfNeeded(const QPointF& p, QList<QPointF>& points, bool closed)
{
    const int n = int(points.size());
    if (n < 2)
        return false;
    // A closed shape has one more segment, from the last point back to the first. There next is 0,
    // so the new point goes to the front of the list: still between the two in the cycle, but the
    // other indices rise by one.
    const int segments = closed ? n : n - 1;
    for (int k = 0; k < segments; ++k) {
        const int next = (k + 1) % n;
        const QPointF a = points.at(k);
        const QPointF b = points.at(next);
        // The spanned rectangle of an axis-parallel segment is empty and contains nothing.
        if (!QRectF(a, b).normalized().contains(p))
            continue;
        // The rectangle test above limits the endless line to the segment's extent. It also
        // rejects coincident a and b, whose distance would be NaN. The first segment that fits
        // takes the point.
        if (std::fabs(distancePointToLine(p, a, b)) < 10.0) {
            insertPoint(next, p, points);
            return true;
        }
    }
    return false;
}
