#pragma once

#include <QFrame>
#include <QList>

class QVBoxLayout;

// A small pop-up window that shows a column of widgets at a point and closes on a click
// outside it, as a menu does.
class WidgetPopup : public QFrame
{
    Q_OBJECT
public:
    explicit WidgetPopup(QWidget* parent = nullptr);

    // The widgets join the column in list order; with show on each is made visible.
    void setWidgets(const QList<QWidget*>& widgets, bool show);
    QList<QWidget*> widgets() const { return m_widgets; }

public Q_SLOTS:
    void show(QPoint globalPosition);

private:
    QVBoxLayout* m_column = nullptr;
    QList<QWidget*> m_widgets;
};
