/*
 * A slider with two handles that select a span. It keeps two pairs of numbers: the positions,
 * where the handles are drawn, and the values, the committed result. A drag moves the positions
 * through setPositions(), which passes them on to setValues() at once with tracking on; otherwise
 * the release commits them. Both setters keep lower <= upper within the slider's range, and
 * painting and hit testing share handleRect(), so both follow the style's geometry.
 */
#include "ctkrangeslider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStylePainter>

ctkRangeSlider::ctkRangeSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
    m_minimumValue = m_minimumPosition = minimum();
    m_maximumValue = m_maximumPosition = maximum();
}

ctkRangeSlider::ctkRangeSlider(QWidget* parent)
    : ctkRangeSlider(Qt::Horizontal, parent)
{
}

// A minimum above the current maximum pushes the maximum along: with 20 and 60, setting 70 gives
// 70 and 70. setMaximumValue() pushes the minimum down in the same way.
void ctkRangeSlider::setMinimumValue(int value)
{
    setValues(value, qMax(value, m_maximumValue));
}

void ctkRangeSlider::setMaximumValue(int value)
{
    setValues(qMin(value, m_minimumValue), value);
}

// Swapped or outlying arguments are put right: in a range of 0 to 99, (80, 20) becomes 20 and 80,
// and (-5, 120) becomes 0 and 99. All four fields are stored before the first signal, so a slot
// reads a consistent state. The positions follow the values.
void ctkRangeSlider::setValues(int lower, int upper)
{
    const int low = qBound(minimum(), qMin(lower, upper), maximum());
    const int high = qBound(minimum(), qMax(lower, upper), maximum());
    const bool lowChanged = low != m_minimumValue;
    const bool highChanged = high != m_maximumValue;
    m_minimumValue = low;
    m_maximumValue = high;
    const bool positionsMoved = m_minimumPosition != low || m_maximumPosition != high;
    m_minimumPosition = low;
    m_maximumPosition = high;
    if (lowChanged)
        emit minimumValueChanged(low);
    if (highChanged)
        emit maximumValueChanged(high);
    if (lowChanged || highChanged)
        emit valuesChanged(low, high);
    if (positionsMoved)
        emit positionsChanged(low, high);
    update();
}

void ctkRangeSlider::setMinimumPosition(int position)
{
    setPositions(position, qMax(position, m_maximumPosition));
}

void ctkRangeSlider::setMaximumPosition(int position)
{
    setPositions(qMin(position, m_minimumPosition), position);
}

void ctkRangeSlider::setPositions(int lower, int upper)
{
    const int low = qBound(minimum(), qMin(lower, upper), maximum());
    const int high = qBound(minimum(), qMax(lower, upper), maximum());
    const bool lowMoved = low != m_minimumPosition;
    const bool highMoved = high != m_maximumPosition;
    if (!lowMoved && !highMoved)
        return;
    m_minimumPosition = low;
    m_maximumPosition = high;
    if (lowMoved)
        emit minimumPositionChanged(low);
    if (highMoved)
        emit maximumPositionChanged(high);
    emit positionsChanged(low, high);
    // Without tracking, a drag leaves the values alone until the release, while a move made by
    // code commits at once. The positions already match here, so setValues() does not emit
    // positionsChanged a second time.
    if (hasTracking() || m_held == NoHandle)
        setValues(low, high);
    update();
}

void ctkRangeSlider::clampToRange()
{
    setValues(m_minimumValue, m_maximumValue);
}

// A narrower range pulls the values in: 20 and 80 become 20 and 50 when the maximum drops to 50. A
// wider one leaves them where they are.
void ctkRangeSlider::sliderChange(SliderChange change)
{
    QSlider::sliderChange(change);
    if (change == SliderRangeChange)
        clampToRange();
}

QRect ctkRangeSlider::handleRect(int value) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.sliderPosition = value;
    option.sliderValue = value;
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

// The handle's centre travels the groove's length less one handle, so half a handle is taken off
// the point. With a groove of 210 from x = 0, a handle of 10 and a range of 0 to 100, x = 105
// gives 100 of 200, the value 50. Points beyond either end give the minimum or maximum.
int ctkRangeSlider::valueAt(QPoint point) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = handleRect(minimum());
    if (orientation() == Qt::Horizontal)
        return QStyle::sliderValueFromPosition(minimum(), maximum(), point.x() - groove.x() - handle.width() / 2,
                                               groove.width() - handle.width(), option.upsideDown);
    return QStyle::sliderValueFromPosition(minimum(), maximum(), point.y() - groove.y() - handle.height() / 2,
                                           groove.height() - handle.height(), option.upsideDown);
}

void ctkRangeSlider::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove;
    // The groove's own highlight runs from the start to the slider's value: at the minimum there is
    // none, and the span between the handles below is the highlight.
    option.sliderPosition = option.sliderValue = minimum();
    painter.drawComplexControl(QStyle::CC_Slider, option);
    const QRect low = handleRect(m_minimumPosition);
    const QRect high = handleRect(m_maximumPosition);
    QRect span = orientation() == Qt::Horizontal
        ? QRect(QPoint(low.center().x(), rect().center().y() - 2), QPoint(high.center().x(), rect().center().y() + 2))
        : QRect(QPoint(rect().center().x() - 2, low.center().y()), QPoint(rect().center().x() + 2, high.center().y()));
    // On a vertical slider the lower handle can lie below the upper one, which gives the rectangle
    // a negative height; normalized() turns it round.
    painter.fillRect(span.normalized(), palette().color(QPalette::Highlight));
    // Each handle is drawn clipped to its own place: a style sheet style paints the widget's
    // background before every control it draws, which would wipe the groove and the other handle.
    for (int position : {m_minimumPosition, m_maximumPosition}) {
        QStyleOptionSlider handle;
        initStyleOption(&handle);
        handle.subControls = QStyle::SC_SliderHandle;
        handle.sliderPosition = position;
        handle.sliderValue = position;
        painter.save();
        painter.setClipRect(handleRect(position));
        painter.drawComplexControl(QStyle::CC_Slider, handle);
        painter.restore();
    }
}

// With handles at 20 and 80, a press on the groove at 50 is a tie and takes the maximum. With both
// at 40, a press at 30 takes the minimum, as only that one can move down.
void ctkRangeSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || minimum() == maximum()) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    const int value = valueAt(at);
    // The handle under the press, else the nearer one; on a tie the one that can move that way.
    if (handleRect(m_maximumPosition).contains(at))
        m_held = MaximumHandle;
    else if (handleRect(m_minimumPosition).contains(at))
        m_held = MinimumHandle;
    else
        m_held = qAbs(value - m_minimumPosition) < qAbs(value - m_maximumPosition)
                || (value < m_minimumPosition)
            ? MinimumHandle
            : MaximumHandle;
    setSliderDown(true);
    // Handled as a first move, so the chosen handle goes to the pointer at once; m_held must be
    // set by then.
    mouseMoveEvent(event);
    event->accept();
}

// A dragged handle stops at the other instead of pushing it: with 20 and 60, dragging the minimum
// to 75 leaves it at 60.
void ctkRangeSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_held == NoHandle) {
        event->ignore();
        return;
    }
    const int value = valueAt(event->position().toPoint());
    if (m_held == MinimumHandle)
        setPositions(qMin(value, m_maximumPosition), m_maximumPosition);
    else
        setPositions(m_minimumPosition, qMax(value, m_minimumPosition));
    event->accept();
}

void ctkRangeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    m_held = NoHandle;
    setSliderDown(false);
    // Commits a drag made without tracking. With tracking the values already match, and no change
    // is signalled.
    setValues(m_minimumPosition, m_maximumPosition);
    event->accept();
}
