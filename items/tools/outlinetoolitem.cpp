/*
 * Gives the tools shown by one outline child their common menus, measures, stored form and
 * geometry. A double click or a context menu event runs execChoiceMenu with entries from the table
 * the tool returns, and by default a choice counts only if that table offers it. The tool has to
 * create m_outline before the pen, bounds, shape or centroid are used, because these work directly
 * on it. The outline paints itself as a child item, which leaves only the centroid text to paint
 * here.
 */
#include "outlinetoolitem.h"

#include "framework/commonparams.h"
#include "framework/hovereventitem.h"
#include "variantcodec.h"

#include <QAbstractGraphicsShapeItem>
#include <QCoreApplication>
#include <QCursor>
#include <QDomElement>
#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>

#include <algorithm>

OutlineToolItem::OutlineToolItem(QGraphicsItem* parent, int id, const QString& typeName)
    : AbstractBaseItem(parent, 1, nullptr)
{
    setIdentity(ItemSubTypeTool, typeName, id);
}

OutlineToolItem::~OutlineToolItem()
{
    // Deleting the child also takes it out of this item's child list, so the base destructor does
    // not delete it a second time.
    delete m_outline;
}

void OutlineToolItem::addOutlineHandgrips(const QList<Grip>& grips)
{
    // The points are appended, so a second call would leave four. circleBox writes to indexes 0
    // and 1 and needs them to exist.
    m_points << QPointF(0, 0) << QPointF(0, 0);
    for (const Grip& g : grips)
        m_handgrips << new HoverEventItem(this, m_outline, g.id, g.type);
    updateHandgrips();
}

QList<OutlineToolItem::Grip> OutlineToolItem::cornerGrips(int type)
{
    return {{0, type}, {2, type}, {5, type}, {7, type}};
}

const _AUTOPOINTPARAMS* OutlineToolItem::generatedFrom(void* params)
{
    const _AUTOPOINTPARAMS* record = _AUTOPOINTPARAMS::from(params);
    if (!record)
        return nullptr;
    m_creationStarted = true;
    m_generated = true;
    return record;
}

// For c = (10, 20) and r = 5 the points become (5, 15) and (15, 25), and the box is 10 by 10.
QRectF OutlineToolItem::circleBox(const QPointF& c, double r)
{
    m_radius1 = m_radius2 = r;
    m_centroidPoint = c;
    m_points[0] = c - QPointF(r, r);
    m_points[1] = c + QPointF(r, r);
    return QRectF(m_points.at(0), m_points.at(1)).normalized();
}

void OutlineToolItem::edit()
{
    if (m_previewed)
        return;
    execChoiceMenu(
        QCursor::pos(), [this](QMenu* menu) { fillTransformMenu(menu); },
        [this](int data) { applyTransformChoice(data); });
}

void OutlineToolItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_previewed || !event)
        return;
    execChoiceMenu(
        event->screenPos(), [this](QMenu* menu) { fillMeasureMenu(menu); },
        [this](int data) { applyMeasureChoice(data); });
}

void OutlineToolItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}

void OutlineToolItem::execChoiceMenu(const QPoint& at, const std::function<void(QMenu*)>& fill,
                                 const std::function<void(int)>& apply)
{
    QMenu menu;
    fill(&menu);
    if (menu.isEmpty())
        return;
    // exec blocks until the menu closes and gives null when it is dismissed, so apply is then not
    // called. An entry without integer data arrives as 0.
    if (QAction* chosen = menu.exec(at))
        apply(chosen->data().toInt());
}

void OutlineToolItem::addChoices(QMenu* menu, const char* context, const QList<Choice>& choices, int current)
{
    const QIcon none;
    for (const Choice& c : choices)
        createMenuAction(menu, none, QCoreApplication::translate(context, c.text), current == c.data, nullptr, c.data);
}

bool OutlineToolItem::offers(const QList<Choice>& choices, int data)
{
    return std::any_of(choices.begin(), choices.end(), [data](const Choice& c) { return c.data == data; });
}

void OutlineToolItem::fillTransformMenu(QMenu* menu)
{
    const ChoiceMenu table = conversionMenu();
    addChoices(menu, table.context, table.choices, m_transformIndex);
}

void OutlineToolItem::applyTransformChoice(int data)
{
    // A value outside the table is dropped, so a tool that adds further entries in
    // fillTransformMenu must handle them in its own override of this method.
    if (offers(conversionMenu().choices, data))
        setTransformIndex(data);
}

void OutlineToolItem::fillMeasureMenu(QMenu* menu)
{
    const ChoiceMenu table = measureMenu();
    addChoices(menu, table.context, table.choices, m_mesureIndex);
}

void OutlineToolItem::applyMeasureChoice(int data)
{
    const ChoiceMenu table = measureMenu();
    if (offers(table.choices, data))
        chooseMesure(data, table.key);
}

void OutlineToolItem::chooseMesure(int data, const char* key)
{
    m_mesureIndex = data;
    ::setCommonParams(QString::fromLatin1(key), data);
    commonUpdateText();
    emit mesureChangedEND(this);
}

bool OutlineToolItem::showMesures()
{
    // The handgrip must exist by now; radiusMesures, for one, sets it up before anything else.
    m_centroidHandgrip->setPos(centroid());
    commonUpdateText();
    return true;
}

bool OutlineToolItem::radiusMesures()
{
    setupCentroidHandgrip();
    if (m_radius1 == 0.0)
        return false;
    // The mesuresP values stay unscaled and the mesures values are calibrated: a radius of 50 with
    // a factor of 0.2 is kept as 50 and as 10.
    const double f = m_calibrationFactor;
    m_mesuresP[Mesure::Radius1] = m_radius1;
    m_mesures[Mesure::Radius1] = m_radius1 * f;
    m_mesuresP[Mesure::Radius2] = m_radius2;
    m_mesures[Mesure::Radius2] = m_radius2 * f;
    return true;
}

QPointF OutlineToolItem::centroid() const
{
    return mapRectFromScene(m_outline->sceneBoundingRect()).center();
}

void OutlineToolItem::setPen(const QPen& pen)
{
    // Must come before the pen changes, as the pen width is part of the outline's bounds and so of
    // this item's.
    prepareGeometryChange();
    AbstractBaseItem::setPen(pen);
    m_outline->setPen(pen);
}

void OutlineToolItem::setTransformIndex(int index)
{
    m_transformIndex = index;
    if (index != 0)
        emit transformIndex(this, index, removeAfterTransform());
}

AbstractBaseItem::typModeEdition OutlineToolItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

void OutlineToolItem::pressPoint(const QPointF&)
{
    emit mesureChangedSTART(this);
}

void OutlineToolItem::releasePoint(const QPointF&)
{
    emit mesureChangedEND(this);
}

void OutlineToolItem::writeBoxXml(AttributeWriter e, const QRectF& rect, bool round) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    if (round)
        e.setAttribute(QStringLiteral("radius1"), exactNumberText(m_radius1));
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    e.setAttribute(QStringLiteral("rect"), variantToString(QVariant(rect)));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
    if (round)
        e.setAttribute(QStringLiteral("centroid"), variantToString(QVariant(m_centroidPoint)));
}

QRectF OutlineToolItem::readBoxXml(const QDomElement& e, bool round)
{
    commonMesuresReadXML(e);
    const QRectF rect = readStoredBox(e);
    if (round) {
        bool ok = false;
        // A missing attribute reads as 0, a radius for which radiusMesures sets no values. One
        // radius is enough, since writeBoxXml stores no second one.
        m_radius1 = e.attribute(QStringLiteral("radius1")).toDouble();
        m_radius2 = m_radius1;
        m_centroidPoint = stringToVariant(e.attribute(QStringLiteral("centroid")), QMetaType::QPointF, &ok).toPointF();
    }
    placeAsStored(e);
    return rect;
}

QRectF OutlineToolItem::boundingRect() const
{
    // Going through the scene takes in the outline's own rotation, which its plain boundingRect
    // leaves out. If this item is turned too, the box can come out larger than needed, but not too
    // small.
    return mapRectFromScene(m_outline->sceneBoundingRect());
}

QPainterPath OutlineToolItem::shape() const
{
    return mapFromItem(m_outline, m_outline->shape());
}

void OutlineToolItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    commonPaintCentroidText(painter);
}
