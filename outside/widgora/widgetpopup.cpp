/*
 * Stacks the given widgets in a vertical column inside a raised popup frame, which fits its size
 * to them before appearing at a global point.
 */
#include "widgetpopup.h"

#include <QVBoxLayout>

WidgetPopup::WidgetPopup(QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(4, 4, 4, 4);
    m_column->setSpacing(2);
}

void WidgetPopup::setWidgets(const QList<QWidget*>& widgets, bool show)
{
    for (QWidget* widget : widgets) {
        if (!widget)
            continue;
        // The layout makes this popup the widget's parent; a further call appends.
        m_column->addWidget(widget);
        m_widgets.append(widget);
        if (show)
            widget->setVisible(true);
    }
    adjustSize();
}

void WidgetPopup::show(QPoint globalPosition)
{
    adjustSize();
    move(globalPosition);
    QFrame::show();
    raise();
}
