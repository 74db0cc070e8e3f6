#include "simpletextitem.h"

#include "abstractbaseitem.h"
#include "hovereventitem.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHash>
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
    m_laidOut = false;
    update();
}

// What a plain text document without a width does: each paragraph laid out on its own without
// wrapping (lines break only where the text says), one below the other by whole-pixel line
// heights, the whole framed by the margin. The rectangle they fill goes to `rect`.
std::vector<std::unique_ptr<QTextLayout>> SimpleTextItem::paragraphLayouts(QRectF* rect) const
{
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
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
        paragraphs.push_back(std::move(layout));
    }
    *rect = QRectF(0, 0, width + 2 * documentMargin, y + documentMargin);
    return paragraphs;
}

// Only the rectangle is kept: the scene measures every label of a document, while few are drawn,
// and each drawing is kept in the item's cache. A layout kept per label was most of the memory a
// large document took once shown.
// The labels of a document mostly share their font and many share their text, and laying a text
// out is most of what measuring it costs: the rectangles of the texts measured last in one font
// are kept, and a text measured before takes its rectangle from there.
void SimpleTextItem::layOut() const
{
    if (m_laidOut)
        return;
    m_laidOut = true;
    struct Measured
    {
        QFont font;
        QHash<QString, QRectF> rects;
    };
    constexpr qsizetype kept = 1024;
    thread_local Measured measured;
    if (!(measured.font == m_font) || measured.rects.size() >= kept) {
        measured.font = m_font;
        measured.rects.clear();
    }
    if (const auto found = measured.rects.constFind(m_text); found != measured.rects.cend()) {
        m_rect = found.value();
        return;
    }
    static_cast<void>(paragraphLayouts(&m_rect));
    measured.rects.insert(m_text, m_rect);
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
    QRectF rect;
    const std::vector<std::unique_ptr<QTextLayout>> paragraphs = paragraphLayouts(&rect);
    if (!m_laidOut) {
        m_rect = rect;
        m_laidOut = true;
    }
    painter->save();
    const QRectF exposed = option ? option->exposedRect : QRectF();
    if (exposed.isValid())
        painter->setClipRect(exposed, Qt::IntersectClip);
    painter->setPen(m_colour);
    for (const auto& layout : paragraphs)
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

QGraphicsItem* SimpleTextItem::owner() const
{
    for (QGraphicsItem* g = parentItem(); g; g = g->parentItem())
        if (qobject_cast<AbstractBaseItem*>(g->toGraphicsObject()))
            return g;
    return parentItem();
}

QVariant SimpleTextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == QGraphicsItem::ItemSelectedChange) {
        // The selection belongs to the item the label describes; the label itself stays unselected.
        if (QGraphicsItem* item = owner())
            item->setSelected(value.toBool());
        return QVariant(false);
    }
    return value;
}

void SimpleTextItem::contextMenuEvent(QGraphicsSceneContextMenuEvent*)
{
}

bool SimpleTextItem::ownHandgripUnder(const QGraphicsSceneMouseEvent* event) const
{
    const QGraphicsItem* item = owner();
    if (!item || !scene())
        return false;
    // What the scene hands the press to: the view's items under the pointer's screen pixel, as
    // handgrips keep their size on screen.
    QWidget* viewport = event->widget();
    auto* view = viewport ? qobject_cast<QGraphicsView*>(viewport->parentWidget()) : nullptr;
    const QList<QGraphicsItem*> under = view
        ? view->items(viewport->mapFromGlobal(event->screenPos()))
        : scene()->items(event->scenePos(), Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem* top : under) {
        if (!top->isVisible() || top == this || isAncestorOf(top))
            continue;
        // A handgrip's ring and hover text count as the handgrip.
        for (QGraphicsItem* g = top; g; g = g->parentItem()) {
            if (auto* grip = dynamic_cast<HoverEventItem*>(g)) {
                if (grip->isVisible() && !grip->lockstate() && item->isAncestorOf(grip)
                    && !grip->isAncestorOf(this))
                    return true;
                break;
            }
        }
    }
    return false;
}

void SimpleTextItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The item's own handgrip beneath wins: the scene hands the press on to it.
    if (event->button() == Qt::LeftButton && ownHandgripUnder(event)) {
        event->ignore();
        return;
    }
    m_lastScenePos = event->scenePos();
    m_dragOffset = QPointF();
    m_pressPos = pos();
    QGraphicsObject::mousePressEvent(event);
}

QPointF SimpleTextItem::parentPosOf(const QGraphicsSceneMouseEvent* event, bool atPress) const
{
    // Under a handgrip the label keeps its size on screen: the pointer's move is measured on the
    // screen, as the view shows the label.
    QWidget* viewport = event->widget();
    if (auto* view = viewport ? qobject_cast<QGraphicsView*>(viewport->parentWidget()) : nullptr) {
        const QTransform toLabel = deviceTransform(view->viewportTransform()).inverted();
        const QPoint screen = atPress ? event->buttonDownScreenPos(Qt::LeftButton) : event->screenPos();
        return mapToParent(toLabel.map(QPointF(viewport->mapFromGlobal(screen))));
    }
    return mapToParent(mapFromScene(atPress ? event->buttonDownScenePos(Qt::LeftButton) : event->scenePos()));
}

void SimpleTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    m_dragOffset += m_lastScenePos - event->scenePos();
    m_lastScenePos = event->scenePos();
    // The label alone follows the pointer, never the item it belongs to, which the press may
    // just have selected.
    if ((event->buttons() & Qt::LeftButton) && (flags() & ItemIsMovable)) {
        setPos(m_pressPos + parentPosOf(event, false) - parentPosOf(event, true));
        event->accept();
        return;
    }
    QGraphicsObject::mouseMoveEvent(event);
}

void SimpleTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Control and a click without a move takes a selected item out of the selection, as a
    // Control click on the item itself does; the standard handling would only select it again.
    QGraphicsItem* item = owner();
    const bool unselect = item && item->isSelected() && event->button() == Qt::LeftButton
        && event->modifiers().testFlag(Qt::ControlModifier)
        && event->scenePos() == event->buttonDownScenePos(Qt::LeftButton);
    QGraphicsObject::mouseReleaseEvent(event);
    if (unselect)
        item->setSelected(false);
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
