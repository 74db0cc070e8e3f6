/*
 * Draws a ring of icon sectors in a pop-up and calls the slot of the sector on which the mouse
 * button is released. insertItem reduces each slot signature to its bare name, popup centres the
 * ring on a point, and mouse moves keep m_hover for the highlight. indexAt and paintEvent each
 * work out the sector layout, item i centred at i * 360 / n degrees clockwise from the top, so a
 * change to one needs the same change in the other.
 */
#include "qtpiemenu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

// The outer radius is kept at least one above the inner, so the ring has some width.
QtPieMenu::QtPieMenu(const QString& title, QWidget* parent, const char* name, uint innerRadius, uint outerRadius)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_title(title)
    , m_innerRadius(innerRadius)
    , m_outerRadius(qMax(outerRadius, innerRadius + 1))
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setAttribute(Qt::WA_TranslucentBackground);
    // Lets the highlight follow the pointer with no button held.
    setMouseTracking(true);
    fitSize();
}

QtPieMenu::~QtPieMenu() = default;

void QtPieMenu::setInnerRadius(uint radius)
{
    m_innerRadius = radius;
    fitSize();
}

void QtPieMenu::setOuterRadius(uint radius)
{
    m_outerRadius = qMax(radius, m_innerRadius + 1);
    fitSize();
}

void QtPieMenu::fitSize()
{
    // The two extra pixels leave room for the outline: radius 75 gives a side of 152 and a centre
    // at 76.
    const int side = int(2 * m_outerRadius + 2);
    setFixedSize(side, side);
    update();
}

QPoint QtPieMenu::centre() const
{
    return QPoint(width() / 2, height() / 2);
}

int QtPieMenu::insertItem(const QIcon& icon, QObject* receiver, const char* member, int index)
{
    // A null member becomes an empty name, which activateItem doesn't invoke.
    QByteArray slot(member ? member : "");
    // SLOT() puts a code digit before the signature; the name is what comes before "(".
    if (!slot.isEmpty() && slot.at(0) >= '0' && slot.at(0) <= '9')
        slot.remove(0, 1);
    // "1open()" has become "open()" by now and is cut to "open", the form invokeMethod looks up.
    const int paren = int(slot.indexOf('('));
    if (paren >= 0)
        slot.truncate(paren);
    Item item{icon, receiver, slot};
    // Any index outside the list appends, and the real position is returned. Inserting before
    // existing items raises their indexes by one.
    if (index < 0 || index >= m_items.size()) {
        m_items.append(item);
        index = int(m_items.size()) - 1;
    } else {
        m_items.insert(index, item);
    }
    update();
    return index;
}

int QtPieMenu::indexAt(QPoint fromCentre) const
{
    if (m_items.isEmpty())
        return -1;
    const double r = std::hypot(double(fromCentre.x()), double(fromCentre.y()));
    if (r < m_innerRadius || r > m_outerRadius)
        return -1;
    // Clockwise from the top, screen y pointing down.
    double angle = qRadiansToDegrees(std::atan2(double(fromCentre.x()), double(-fromCentre.y())));
    const double sector = 360.0 / m_items.size();
    // Half a sector is added because sectors are centred on their angle. With four items, a point
    // at -10 degrees gives 35 and item 0; one at 90 gives 135 and item 1.
    angle += sector / 2;
    while (angle < 0)
        angle += 360;
    while (angle >= 360)
        angle -= 360;
    // Guards against a division that rounds up to the item count.
    return qMin(int(angle / sector), int(m_items.size()) - 1);
}

bool QtPieMenu::activateItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return false;
    // A copy, since a receiver of activated may change m_items before the slot is called. The
    // QPointer inside turns null if the receiver is deleted meanwhile.
    const Item item = m_items.at(index);
    emit activated(index);
    if (item.receiver && !item.slot.isEmpty())
        QMetaObject::invokeMethod(item.receiver, item.slot.constData());
    return true;
}

void QtPieMenu::popup(const QPoint& globalCentre)
{
    // Drops the highlight left from the last time the menu was open.
    m_hover = -1;
    move(globalCentre - centre());
    show();
    raise();
}

void QtPieMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = centre();
    const int n = int(m_items.size());
    const QRectF outer(c.x() - m_outerRadius, c.y() - m_outerRadius, 2.0 * m_outerRadius, 2.0 * m_outerRadius);
    const QRectF inner(c.x() - m_innerRadius, c.y() - m_innerRadius, 2.0 * m_innerRadius, 2.0 * m_innerRadius);
    // The path's default odd-even fill leaves the inner circle empty.
    QPainterPath ring;
    ring.addEllipse(outer);
    ring.addEllipse(inner);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawPath(ring);
    if (n == 0)
        return;
    const double sector = 360.0 / n;
    // Two thirds of the ring's width: radii 15 and 75 give 40 pixels.
    const int iconSide = qMax(8, int(m_outerRadius - m_innerRadius) * 2 / 3);
    for (int i = 0; i < n; ++i) {
        // Qt's angles run counter-clockwise from three o'clock.
        const double start = 90.0 - (i * sector) + sector / 2;
        if (i == m_hover) {
            QPainterPath piece;
            piece.moveTo(c);
            // The negative sweep runs clockwise. Item 1 of four starts at 45 degrees and ends at
            // -45, so it is centred on three o'clock.
            piece.arcTo(outer, start, -sector);
            piece.closeSubpath();
            piece = piece.subtracted([&] { QPainterPath p; p.addEllipse(inner); return p; }());
            painter.setBrush(palette().color(QPalette::Highlight));
            painter.drawPath(piece);
        }
        const double middle = qDegreesToRadians(i * sector);
        const double radius = (m_innerRadius + m_outerRadius) / 2.0;
        // Angles here run clockwise from the top, so sine gives x and minus cosine gives y.
        const QPointF at(c.x() + radius * std::sin(middle), c.y() - radius * std::cos(middle));
        const QRect box(int(at.x()) - iconSide / 2, int(at.y()) - iconSide / 2, iconSide, iconSide);
        m_items.at(i).icon.paint(&painter, box);
        painter.setPen(QPen(palette().color(QPalette::Dark), 1));
        // Each item draws just the border on its clockwise side; its neighbour supplies the other.
        const double edge = qDegreesToRadians(i * sector + sector / 2);
        painter.drawLine(QPointF(c.x() + m_innerRadius * std::sin(edge), c.y() - m_innerRadius * std::cos(edge)),
                         QPointF(c.x() + m_outerRadius * std::sin(edge), c.y() - m_outerRadius * std::cos(edge)));
    }
}

void QtPieMenu::mouseMoveEvent(QMouseEvent* event)
{
    const int hover = indexAt(event->position().toPoint() - centre());
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void QtPieMenu::mousePressEvent(QMouseEvent* event)
{
    // A press outside closes the menu as any pop-up does.
    if (!rect().contains(event->position().toPoint()))
        hide();
    event->accept();
}

void QtPieMenu::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = indexAt(event->position().toPoint() - centre());
    // Hidden before the slot runs, so that the pop-up no longer holds the mouse if the slot opens
    // a window. An index of -1 then does nothing.
    hide();
    activateItem(index);
    event->accept();
}
