/*
 * Shows an editable note whose background, bounds and handles all follow a text child. Edits reach
 * textChanged through the document's contentsChanged signal, and that slot refits the background
 * rectangle and the handles. A linked note takes its text from another item: associate blocks
 * typing, shows the item's name and value, and subscribes to its measurement signal, which brings
 * later values to setText. Rotation is held in m_rotation and turned into a transform that the
 * text and its background share.
 */
#include "etextitem.h"

#include "framework/attributevalue.h"
#include "framework/hovereventitem.h"
#include "textitem.h"
#include "variantcodec.h"

#include <QCursor>
#include <QDomElement>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QTextCursor>
#include <QTextDocument>

eTextItem::eTextItem(QGraphicsItem* parent, int id, void* params)
    : AbstractBaseItem(parent, 1, nullptr)
{
    setIdentity(ItemSubTypeAnnotation, QString::fromLatin1(metaObject()->className()), id);

    setFlag(QGraphicsItem::ItemSendsScenePositionChanges, true);

    // The rectangle is created before the text so that it lies underneath: siblings of equal Z
    // value are drawn in insertion order.
    m_frame = new QGraphicsRectItem(this);
    // A hairline outline until a background is chosen.
    m_frame->setPen(QPen(Qt::black, 0));
    m_text = new TextItem(this);
    m_text->setTextInteractionFlags(Qt::TextEditorInteraction);

    connect(m_text->document(), &QTextDocument::contentsChanged, this, &eTextItem::textChanged);
    connect(m_text, &TextItem::lostFocus, this, &eTextItem::focusOut);
    connect(m_text, &QObject::destroyed, this, &QObject::deleteLater);

    for (int place : {0, 2, 5, 7})
        m_handgrips << new HoverEventItem(this, m_text, place, HoverEventItem::Rotation);
    updateHandgrips();

    m_generated = false;
    m_text->setEditBlocked(false);
    // The single space is not empty text, so focusOut keeps a note that was never typed in.
    // Setting it also runs textChanged, which needs the rectangle and the handles made above.
    m_text->setPlainText(QStringLiteral(" "));

    const _AUTOPOINTPARAMS* record = _AUTOPOINTPARAMS::from(params);
    if (!record)
        return;
    setPos(record->point);
    m_centroidPoint = record->point;
    textChanged();
    if (record->sourceItem)
        associate(record->sourceItem, nullptr);
}

eTextItem::~eTextItem()
{
    // The text child's destruction must not schedule this item's deletion a second time.
    disconnect(m_text, nullptr, this, nullptr);
    disconnect(m_text->document(), nullptr, this, nullptr);
    delete m_frame;
    delete m_text;
}

AbstractBaseItem* eTextItem::clone(int id)
{
    return cloneAs<eTextItem>(id);
}

QRectF eTextItem::boundingRect() const
{
    return childrenBoundingRect();
}

QPainterPath eTextItem::shape() const
{
    QPainterPath path;
    // The text rectangle is widened by 3 on each side, so 100 by 20 becomes 106 by 26. It is
    // mapped as a polygon because the text child may be turned, and an upright rectangle would
    // then cover empty corners.
    path.addPolygon(m_text->mapToParent(QPolygonF(m_text->boundingRect().adjusted(-3, -3, 3, 3))));
    path.closeSubpath();
    return path;
}

void eTextItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

QPointF eTextItem::centroid() const
{
    return mapRectFromScene(m_text->sceneBoundingRect()).center();
}

void eTextItem::setCenterPoint(const QPointF& p)
{
    m_centroidPoint = p;
    textChanged();
}

QString eTextItem::text() const
{
    return m_text->toPlainText();
}

QRectF eTextItem::itemRectF(void* params)
{
    return params ? mapRectToScene(childrenBoundingRect()) : childrenBoundingRect();
}

void eTextItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    m_text->setDefaultTextColor(pen.color());
}

void eTextItem::setBrush(const QBrush& brush)
{
    AbstractBaseItem::setBrush(brush);
    m_frame->setPen(Qt::NoPen);
    m_frame->setBrush(brush);
}

void eTextItem::setFont(const QFont& font)
{
    m_font = font;
    m_text->setFont(font);
    textChanged();
}

void eTextItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    // Only the first press places the note. Linking or loading sets the same flag, so a note made
    // that way is not moved by a later press.
    if (m_creationStarted)
        return;
    setPos(event->scenePos());
    m_centroidPoint = event->scenePos();
    textChanged();
    m_creationStarted = true;
}

void eTextItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    prepareGeometryChange();
    m_centroidPoint = event->scenePos();
    textChanged();
}

AbstractBaseItem::typModeEdition eTextItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

// The angle is relative to m_rotation, which stays as it is; the sum builds a fresh transform, so
// repeated calls during a drag do not add up. With m_rotation 30 and angle 15 the text is turned
// by -45, since Qt counts positive angles clockwise on screen.
void eTextItem::rotate(double angle)
{
    const QPointF c = m_text->boundingRect().center();
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(-(m_rotation + angle));
    t.translate(-c.x(), -c.y());
    m_text->setTransform(t);
    m_frame->setTransform(t);
    m_relativeRotation = angle;
}

void eTextItem::updatePoint(const QPointF& p)
{
    // sender() tells which handle is dragged, so this works only as a slot: a call from outside a
    // signal finds no sender and returns.
    auto* handgrip = qobject_cast<HoverEventItem*>(sender());
    if (!handgrip)
        return;
    prepareGeometryChange();
    if (handgrip->getType() != HoverEventItem::Rotation)
        return;
    const QPointF pivot = m_text->sceneBoundingRect().center();
    rotate(HoverEventItem::applyRotation(handgrip, p, pivot, m_refRotationPoint));
}

void eTextItem::focusInEvent(QFocusEvent* event)
{
    setData(0, true);
    activateEditor();
    AbstractBaseItem::focusInEvent(event);
}

void eTextItem::activateEditor()
{
    if (m_text->textInteractionFlags() == Qt::NoTextInteraction)
        m_text->setTextInteractionFlags(Qt::TextEditorInteraction);
    m_text->setCursor(Qt::IBeamCursor);
}

QVariant eTextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == QGraphicsItem::ItemSelectedChange) {
        // This notice comes both on selecting and on deselecting, and either one ends text
        // editing; activateEditor turns it back on. The text selection is dropped too, so no
        // highlight stays behind.
        m_text->setTextInteractionFlags(Qt::NoTextInteraction);
        QTextCursor cursor = m_text->textCursor();
        cursor.clearSelection();
        m_text->setTextCursor(cursor);
    } else if (change == QGraphicsItem::ItemPositionHasChanged) {
        return value.toPointF();
    }
    return AbstractBaseItem::itemChange(change, value);
}

void eTextItem::associate(AbstractBaseItem* item, void*)
{
    if (!item)
        return;
    m_creationStarted = true;
    m_generated = true;
    m_text->setEditBlocked(true);
    copyCommonData(this, item);
    m_linkName = item->getGUIDname();
    setText(item);
    connect(item, &AbstractBaseItem::mesureChangedEND, this, &eTextItem::setText, Qt::UniqueConnection);
}

// The note keeps the last value it showed and can be typed in again; a null item skips only the
// disconnect.
void eTextItem::unassociate(AbstractBaseItem* item, void*)
{
    if (item)
        disconnect(item, &AbstractBaseItem::mesureChangedEND, this, &eTextItem::setText);
    m_linkName.clear();
    m_text->setEditBlocked(false);
}

void eTextItem::setLinkName(AbstractBaseItem* item, QString& name)
{
    m_linkName = name;
    if (item)
        setText(item);
}

QString eTextItem::getLinkName()
{
    return m_linkName;
}

// A null pointer clears the link name and leaves one space. Anything else must have started as an
// AbstractBaseItem*, because the cast from void* neither checks nor adjusts the address.
void eTextItem::setText(void* item)
{
    if (!item) {
        m_linkName.clear();
        m_text->setPlainText(QStringLiteral(" "));
        return;
    }
    auto* source = static_cast<AbstractBaseItem*>(item);
    const int index = source->mesureIndex();
    const QString value = mesureIndexToName(index, source->accessmesure(unsigned(index)));
    // Item names come from documents and the table: shown as typed, never read as markup.
    const QString shown = source->getGUIDname() + QLatin1Char(' ') + value;
    m_text->setHtml(shown.toHtmlEscaped());
}

void eTextItem::textChanged()
{
    // boundingRect is made of the children's bounds, so the scene must be warned before the
    // rectangle is resized.
    prepareGeometryChange();
    m_frame->setRect(m_text->boundingRect());
    HoverEventItem::syncHandgrips(m_text->boundingRect(), m_handgrips);
}

void eTextItem::focusOut()
{
    setData(0, false);
    // Spaces count as text, so only a truly empty note goes. The slot runs inside a signal of the
    // text child, hence deleteLater: deleting at once would destroy the sender in mid-call.
    if (m_text->toPlainText().isEmpty())
        deleteLater();
}

void eTextItem::toXml(AttributeWriter e) const
{
    writeIdentityXML(e);
    e.setAttribute(QStringLiteral("linkname"), m_linkName);
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(scenePos())));
    e.setAttribute(QStringLiteral("color"), variantToString(QVariant(m_text->defaultTextColor())));
    e.setAttribute(QStringLiteral("bgColor"), variantToString(QVariant(m_brush.color())));
    e.setAttribute(QStringLiteral("text"), variantToString(QVariant(m_text->toPlainText())));
    e.setAttribute(QStringLiteral("font-size"), variantToString(QVariant(m_text->font().pointSize())));
    e.setAttribute(QStringLiteral("font-family"), variantToString(QVariant(m_text->font().family())));
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    e.setAttribute(QStringLiteral("alpha"), m_brush.style() != Qt::NoBrush
                                                ? variantToString(QVariant(m_brush.color().alpha()))
                                                : QStringLiteral("0"));
    // The formatted text; "text" stays for readers that know only the plain form.
    e.setAttribute(QStringLiteral("html"), m_text->toHtml());
}

bool eTextItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    readIdentityXML(e);
    // Only the name is restored here; no item is looked up and no signal connected.
    m_linkName = e.attribute(QStringLiteral("linkname"));
    if (e.hasAttribute(QStringLiteral("html")))
        m_text->setHtml(e.attribute(QStringLiteral("html")));
    else
        m_text->setPlainText(e.attribute(QStringLiteral("text")));
    m_rotation = e.attribute(QStringLiteral("rotation")).toDouble();

    const QColor colour = attributeValue<QColor>(e, QStringLiteral("color"));
    // A missing alpha counts as 0, which means no background even when bgColor is there. An alpha
    // of 300 is held to 255.
    const int alpha = e.attribute(QStringLiteral("alpha"), QStringLiteral("0")).toInt();
    const QPen pen(colour);

    QBrush brush = m_brush;
    if (e.hasAttribute(QStringLiteral("bgColor"))) {
        QColor background = attributeValue<QColor>(e, QStringLiteral("bgColor"));
        background.setAlpha(qBound(0, alpha, 255));
        brush = QBrush(background, Qt::SolidPattern);
        m_brush = brush;
    }

    const QFont font(e.attribute(QStringLiteral("font-family")), e.attribute(QStringLiteral("font-size")).toInt());

    setFont(font);
    setPen(pen);
    if (alpha == 0)
        brush.setStyle(Qt::NoBrush);
    setBrush(brush);

    const QPointF pos = attributeValue<QPointF>(e, QStringLiteral("pos"));
    m_centroidPoint = pos;
    setPos(pos);

    textChanged();
    // Passing 0 adds nothing to the m_rotation read above and just applies it. It has to follow
    // the text and the font, because their size decides the centre of rotation.
    rotate(0);
    setLockstate(locked());
    return true;
}
