#pragma once

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QToolBar>

// The widget base of the dock's tool-bar pages: the arrow cursor over the page, whatever cursor
// the scene left, and no context menu of the tool bar's own (a page may offer one of its own).
// It declares no signals or slots, so each page's meta-object still names QToolBar as its base.
class DockToolBar : public QToolBar
{
    Q_DECLARE_TR_FUNCTIONS(DockToolBar)

public:
    explicit DockToolBar(QWidget* parent)
        : QToolBar(parent)
    {
    }
    DockToolBar(const QString& title, QWidget* parent)
        : QToolBar(title, parent)
    {
    }

    // The tips of the view buttons that the analysis pages' forms share (scale, fit, table, grid,
    // second view, bars, cross-hair).
    template <typename Form>
    static void setViewButtonTips(Form* form)
    {
        form->toolButtonFULLSCALE->setToolTip(tr("FullScale"));
        form->toolButtonFIT->setToolTip(tr("FitIn"));
        form->toolButtonEXCEL->setToolTip(tr("TableView"));
        form->toolButtonGRID->setToolTip(tr("Grid"));
        form->toolButtonALTERNATEVIEW->setToolTip(tr("Alternate View"));
        form->toolButtonTOGGLESTATE->setToolTip(tr("Bars"));
        form->toolButtonCROSSHAIR->setToolTip(tr("CrossHair"));
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)
            setCursor(Qt::ArrowCursor);
        return QToolBar::event(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }
};
