/*
 * Adds hover control to the sliding pop-up by filtering the base widget's events. Entering the
 * base opens it; leaving the base or the pop-up starts one shared timer, and only when that runs
 * out is the pointer's place checked and the pop-up closed. The delay lets the pointer cross from
 * one to the other.
 */
#include "ctkpopupwidget.h"

#include <QCursor>
#include <QEnterEvent>
#include <QEvent>
#include <QTimer>

ctkPopupWidget::ctkPopupWidget(QWidget* parent)
    : ctkBasePopupWidget(parent)
{
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(hideDelay);
    connect(m_hideTimer, &QTimer::timeout, this, &ctkPopupWidget::checkLeave);
    if (parent)
        parent->installEventFilter(this);
}

ctkPopupWidget::~ctkPopupWidget()
{
    if (m_baseWidget)
        m_baseWidget->removeEventFilter(this);
}

// The filter moves with the base, so the old widget no longer opens or closes the pop-up. Null
// leaves it without a base.
void ctkPopupWidget::setBaseWidget(QWidget* widget)
{
    if (m_baseWidget)
        m_baseWidget->removeEventFilter(this);
    ctkBasePopupWidget::setBaseWidget(widget);
    if (widget)
        widget->installEventFilter(this);
}

void ctkPopupWidget::setAutoShow(bool on)
{
    m_autoShow = on;
}

void ctkPopupWidget::setAutoHide(bool on)
{
    m_autoHide = on;
    if (!on)
        m_hideTimer->stop();
}

// A check still pending from an earlier leave could otherwise close a pop-up opened by a call
// while the pointer is elsewhere.
void ctkPopupWidget::showPopup()
{
    m_hideTimer->stop();
    ctkBasePopupWidget::showPopup();
}

bool ctkPopupWidget::pointerInside() const
{
    const QPoint at = QCursor::pos();
    if (isVisible() && frameGeometry().contains(at))
        return true;
    if (m_baseWidget && m_baseWidget->isVisible()
        && QRect(m_baseWidget->mapToGlobal(QPoint(0, 0)), m_baseWidget->size()).contains(at))
        return true;
    return false;
}

// A pointer found inside does not restart the timer; the next leave event does.
void ctkPopupWidget::checkLeave()
{
    if (!m_autoHide || !isVisible())
        return;
    if (pointerInside())
        return;
    hidePopup();
}

bool ctkPopupWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_baseWidget) {
        switch (event->type()) {
        case QEvent::Enter:
            if (m_autoShow && isActive() && m_baseWidget->isEnabled())
                showPopup();
            break;
        case QEvent::Leave:
            if (m_autoHide)
                m_hideTimer->start();
            break;
        // The pop-up is a separate window and does not vanish with its base, so it is closed here
        // even when automatic hiding is off.
        case QEvent::Hide:
            hidePopup();
            break;
        case QEvent::EnabledChange:
            // A disabled base (a run button once its run starts) has nothing more to offer:
            // left open, the pop-up would cover its neighbours while the pointer stays.
            if (!m_baseWidget->isEnabled())
                hidePopup();
            break;
        default:
            break;
        }
    }
    return ctkBasePopupWidget::eventFilter(watched, event);
}

void ctkPopupWidget::enterEvent(QEnterEvent* event)
{
    m_hideTimer->stop();
    ctkBasePopupWidget::enterEvent(event);
}

void ctkPopupWidget::leaveEvent(QEvent* event)
{
    if (m_autoHide)
        m_hideTimer->start();
    ctkBasePopupWidget::leaveEvent(event);
}
