#include "simpletextitem.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionGraphicsItem>
#include <QTextLayout>

#include <algorithm>
#include <climits>

namespace {

// A plain text item's document leaves this much around its text.
constexpr qreal documentMargin = 4.0;
constexpr qreal noWrapWidth = qreal(INT_MAX / 256);

// Where a plain text document starts a new paragraph: a line feed, a carriage return (alone or
// before a line feed) and the paragraph separator.
QStringList paragraphsOf(const QString& text)
{
    QStringList paragraphs;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue;
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) {
            paragraphs << current;
            current.clear();
        } else {
            current += c;
        }
    }
    paragraphs << current;
    return paragraphs;
}

} // namespace

SimpleTextItem::SimpleTextItem(QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_colour(QGuiApplication::palette().color(QPalette::Text))
{
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    // The exposed rectangle limits what is drawn, as for any text item.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
    // A label on top takes the hover from what lies under it, as a text item does.
    setAcceptHoverEvents(true);
    setAcceptDrops(true);
    // Laid out and drawn once per text or zoom, then copied: under live video every label would
    // otherwise be laid out again on every frame.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

SimpleTextItem::~SimpleTextItem() = default;

// As a plain text document gives its text back: paragraphs and lines ended by line feeds,
// no-break spaces as spaces.
QString SimpleTextItem::toPlainText() const
{
    QString text = paragraphsOf(m_text).join(u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::Nbsp, u' ');
    return text;
}

void SimpleTextItem::setPlainText(const QString& text)
{
    m_text = text;
    textChanged();
}

void SimpleTextItem::setFont(const QFont& font)
{
    m_font = font;
    textChanged();
}

void SimpleTextItem::setDefaultTextColor(const QColor& colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void SimpleTextItem::textChanged()
{
    // A rectangle never measured since the last change was seen by no one: the scene learns the
    // new one when it asks. A label's text is set several times while a document is read.
    if (!m_laidOut)
        return;
    prepareGeometryChange();
    m_paragraphs.clear();
    m_laidOut = false;
    update();
}

// What a plain text document without a width does: each paragraph laid out on its own without
// wrapping (lines break only where the text says), one below the other by whole-pixel line
// heights, the whole framed by the margin.
void SimpleTextItem::layOut() const
{
    if (m_laidOut)
        return;
    m_laidOut = true;
    m_paragraphs.clear();
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    qreal y = documentMargin;
    qreal width = 0;
    for (const QString& text : paragraphsOf(m_text)) {
        auto layout = std::make_unique<QTextLayout>(text, m_font);
        layout->setTextOption(option);
        layout->beginLayout();
        qreal lineY = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // Wide enough never to wrap, as a document without a width lays its lines out.
            line.setLineWidth(noWrapWidth);
            line.setPosition(QPointF(0, lineY));
            lineY += line.height();
            width = std::max(width, line.naturalTextWidth());
        }
        layout->endLayout();
        layout->setPosition(QPointF(documentMargin, y));
        y += lineY;
        m_paragraphs.push_back(std::move(layout));
    }
    m_rect = QRectF(0, 0, width + 2 * documentMargin, y + documentMargin);
}

QRectF SimpleTextItem::boundingRect() const
{
    layOut();
    return m_rect;
}

QPainterPath SimpleTextItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

bool SimpleTextItem::contains(const QPointF& point) const
{
    return boundingRect().contains(point);
}

void SimpleTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    layOut();
    painter->save();
    const QRectF exposed = option ? option->exposedRect : QRectF();
    if (exposed.isValid())
        painter->setClipRect(exposed, Qt::IntersectClip);
    painter->setPen(m_colour);
    for (const auto& layout : m_paragraphs)
        layout->draw(painter, QPointF());
    painter->restore();
}

void SimpleTextItem::ScaleChanged(qreal& scale)
{
    m_scale = scale;
}

void SimpleTextItem::ajustPos(QPointF&, qreal& scale)
{
    m_scale = scale;
}

QVariant SimpleTextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == QGraphicsItem::ItemSelectedChange) {
        // The selection belongs to the item the label describes; the label itself stays unselected.
        if (QGraphicsItem* owner = parentItem())
            owner->setSelected(value.toBool());
        return QVariant(false);
    }
    return value;
}

void SimpleTextItem::contextMenuEvent(QGraphicsSceneContextMenuEvent*)
{
}

void SimpleTextItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_lastScenePos = event->scenePos();
    m_dragOffset = QPointF();
    QGraphicsObject::mousePressEvent(event);
}

void SimpleTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    m_dragOffset += m_lastScenePos - event->scenePos();
    m_lastScenePos = event->scenePos();
    QGraphicsObject::mouseMoveEvent(event);
}

void SimpleTextItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
}

void SimpleTextItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
}

void SimpleTextItem::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    event->ignore();
}

void SimpleTextItem::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    event->ignore();
}

void SimpleTextItem::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    event->ignore();
}
