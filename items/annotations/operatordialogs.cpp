#include "operatordialogs.h"

#include "nameonlyiconprovider.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>

namespace {

// What tests installed in place of the dialogs and menus; an empty entry runs the real one.
struct Handlers
{
    OperatorDialogHandler exec;
    OperatorDialogHandler open;
    OperatorMenuHandler menu;
};

Handlers& handlers()
{
    static Handlers installed;
    return installed;
}

// Notes a right press outside the menu, the press that closes it.
class OutsideRightPress : public QObject
{
public:
    bool seen = false;
    QPoint global;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            const auto* menu = static_cast<QWidget*>(watched);
            if (press->button() == Qt::RightButton && !menu->rect().contains(press->position().toPoint())) {
                seen = true;
                global = press->globalPosition().toPoint();
            }
        }
        return false;
    }
};

} // namespace

QAction* execOperatorMenu(QMenu& menu, const QPoint& at)
{
    if (handlers().menu)
        return handlers().menu(menu);
    // A right click outside an open menu closes it, and under X11 that click goes nowhere else:
    // the operator who right-clicks an item while a menu is open (the chooser a new stamp opens,
    // say) would get no menu until a second click. The click is handed on as the context-menu
    // request it was, once this menu and whatever opened it have returned; Qt's own replay is
    // turned off so that no platform sees it twice.
    OutsideRightPress outside;
    menu.setAttribute(Qt::WA_NoMouseReplay);
    menu.installEventFilter(&outside);
    QAction* chosen = menu.exec(at);
    menu.removeEventFilter(&outside);
    if (!chosen && outside.seen) {
        if (QWidget* target = QApplication::widgetAt(outside.global))
            QCoreApplication::postEvent(target, new QContextMenuEvent(QContextMenuEvent::Mouse,
                                                                      target->mapFromGlobal(outside.global),
                                                                      outside.global));
    }
    return chosen;
}

void setExecOperatorMenuHandler(OperatorMenuHandler handler)
{
    handlers().menu = std::move(handler);
}

int execOperatorDialog(QDialog& dialog)
{
    if (handlers().exec)
        return handlers().exec(dialog);
    return dialog.exec();
}

void openOperatorDialog(QDialog& dialog)
{
    if (handlers().open)
        handlers().open(dialog);
    else
        dialog.open();
}

void setExecOperatorDialogHandler(OperatorDialogHandler handler)
{
    handlers().exec = std::move(handler);
}

void setOpenOperatorDialogHandler(OperatorDialogHandler handler)
{
    handlers().open = std::move(handler);
}

bool askOperatorDouble(const QString& title, const QString& label, double value, double minimum,
                       double maximum, double* answer, int decimals)
{
    // The same dialog QInputDialog::getDouble builds, made here so that it can be answered.
    QInputDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::DoubleInput);
    dialog.setDoubleDecimals(decimals);
    dialog.setDoubleRange(minimum, maximum);
    dialog.setDoubleValue(value);
    if (execOperatorDialog(dialog) != QDialog::Accepted)
        return false;
    if (answer)
        *answer = dialog.doubleValue();
    return true;
}

bool askOperatorFile(bool save, const QString& caption, const QString& folder, const QString& filter,
                     QString* answer)
{
    QFileDialog dialog(nullptr, caption, QString(), filter);
    prepareFileDialog(dialog, folder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (execOperatorDialog(dialog) != QDialog::Accepted)
        return false;
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty())
        return false;
    if (answer)
        *answer = chosen;
    return true;
}
