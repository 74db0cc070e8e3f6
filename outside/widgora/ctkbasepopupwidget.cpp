/*
 * Slides a frame open or shut beside a base widget by uncovering it with a mask, not by moving it.
 * Showing places the window at its final geometry and runs one animation forwards from 0 to 1;
 * hiding runs the same animation backwards. Its direction doubles as state, telling an opening
 * pop-up from a closing one. popupOpened follows the end of a slide, or comes at once when the
 * duration is 0.
 */
#include "ctkbasepopupwidget.h"

#include <QGuiApplication>
#include <QLayout>
#include <QRegion>
#include <QScreen>
#include <QVariantAnimation>

ctkBasePopupWidget::ctkBasePopupWidget(QWidget* parent)
    : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
{
    // The base widget is the parent for ownership only: a child would be clipped by it.
    if (parent) {
        // The flags are passed again because setParent() without them would turn the window into a
        // plain child.
        setParent(parent, Qt::ToolTip | Qt::FramelessWindowHint);
        m_baseWidget = parent;
    }
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_slide = new QVariantAnimation(this);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyReveal(value.toDouble()); });
    // The window stays visible until the backward slide ends. A stop() halfway does not emit
    // finished, so an interrupted slide reports nothing.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (m_slide->direction() == QAbstractAnimation::Backward) {
            hide();
            emit popupOpened(false);
        } else {
            emit popupOpened(true);
        }
    });
}

ctkBasePopupWidget::~ctkBasePopupWidget() = default;

void ctkBasePopupWidget::setBaseWidget(QWidget* widget)
{
    m_baseWidget = widget;
}

void ctkBasePopupWidget::setOrientation(Qt::Orientations orientation)
{
    m_orientation = orientation;
}

void ctkBasePopupWidget::setEffectDuration(int milliseconds)
{
    m_effectDuration = qMax(0, milliseconds);
}

void ctkBasePopupWidget::setActive(bool active)
{
    m_active = active;
    if (!active)
        hidePopup();
}

bool ctkBasePopupWidget::isOpen() const
{
    return isVisible() && m_slide->state() != QAbstractAnimation::Running
        && m_slide->direction() == QAbstractAnimation::Forward;
}

// QRect's right() and bottom() are the last pixels inside, hence the + 1. A base at (100, 50) of
// 80 x 20 has bottom 69, so a vertical pop-up starts at (100, 70). On a screen 1920 wide, a pop-up
// of 200 due at x = 1800 moves back to 1720; one wider than the screen keeps its left edge
// visible.
QRect ctkBasePopupWidget::openGeometry() const
{
    QSize size = sizeHint().expandedTo(minimumSizeHint()).expandedTo(QSize(1, 1));
    if (!m_baseWidget)
        return QRect(pos(), size);
    const QRect base(m_baseWidget->mapToGlobal(QPoint(0, 0)), m_baseWidget->size());
    QPoint topLeft = (m_orientation & Qt::Horizontal) ? QPoint(base.right() + 1, base.top())
                                                      : QPoint(base.left(), base.bottom() + 1);
    // Kept on the screen of the base widget where there is room.
    if (QScreen* screen = m_baseWidget->screen()) {
        const QRect area = screen->availableGeometry();
        if (topLeft.x() + size.width() > area.right() + 1)
            topLeft.setX(qMax(area.left(), area.right() + 1 - size.width()));
        if (topLeft.y() + size.height() > area.bottom() + 1)
            topLeft.setY(qMax(area.top(), area.bottom() + 1 - size.height()));
    }
    return QRect(topLeft, size);
}

void ctkBasePopupWidget::applyReveal(double fraction)
{
    const QSize full = size();
    if (fraction >= 1.0) {
        clearMask();
        return;
    }
    // The part already slid out shows; a fully hidden frame keeps one pixel, as an empty mask
    // would show all of it.
    QRect shown = (m_orientation & Qt::Horizontal) ? QRect(0, 0, qMax(1, int(full.width() * fraction)), full.height())
                                                   : QRect(0, 0, full.width(), qMax(1, int(full.height() * fraction)));
    setMask(QRegion(shown));
}

void ctkBasePopupWidget::showPopup()
{
    if (!m_active)
        return;
    if (isVisible() && m_slide->direction() == QAbstractAnimation::Forward)
        return;
    // Contents that hid themselves (a menu after its choice) show again with the pop-up.
    if (QLayout* box = layout()) {
        for (int i = 0; i < box->count(); ++i)
            if (QWidget* widget = box->itemAt(i)->widget())
                widget->setVisible(true);
    }
    // Placed only after the contents are visible again, since a layout leaves hidden widgets out
    // of its size hint.
    setGeometry(openGeometry());
    m_slide->stop();
    // Set even when no slide follows: isOpen() and the check above read the direction, which may
    // still be Backward from the last closing.
    m_slide->setDirection(QAbstractAnimation::Forward);
    if (m_effectDuration <= 0) {
        clearMask();
        show();
        raise();
        emit popupOpened(true);
        return;
    }
    // Masked before show(), or the whole frame would flash up before the slide starts.
    applyReveal(0.0);
    show();
    raise();
    m_slide->setDuration(m_effectDuration);
    m_slide->start();
}

void ctkBasePopupWidget::hidePopup()
{
    if (!isVisible())
        return;
    m_slide->stop();
    if (m_effectDuration <= 0) {
        hide();
        emit popupOpened(false);
        return;
    }
    m_slide->setDirection(QAbstractAnimation::Backward);
    m_slide->setDuration(m_effectDuration);
    m_slide->start();
}
