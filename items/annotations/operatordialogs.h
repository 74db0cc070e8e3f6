#pragma once

#include <QAction>
#include <QMenu>

#include <functional>

class QDialog;
class QPoint;
class QString;

// Every dialog an annotation shows the operator (values, positions, the text editor, the colour
// picker) is run through these functions, so tests install a scripted answer instead of a modal
// box. A handler gets the dialog fully set up and returns its result code.
using OperatorDialogHandler = std::function<int(QDialog& dialog)>;

// Runs the dialog modally (exec) and returns its result.
int execOperatorDialog(QDialog& dialog);
// Shows the dialog without blocking (open); a handler may answer at once instead.
void openOperatorDialog(QDialog& dialog);

// A pop-up menu the operator chooses from: the handler returns the chosen action or null.
using OperatorMenuHandler = std::function<QAction*(QMenu& menu)>;

// Runs the menu at a global position (exec) and returns the chosen action, null when dismissed.
QAction* execOperatorMenu(QMenu& menu, const QPoint& at);

// An item's pop-up menu: filled by the item's fill, run at a global position through
// execOperatorMenu, the chosen entry's data handed to the item's apply; a dismissed menu changes
// nothing.
template <typename Item>
void runOperatorMenu(const QPoint& at, Item* item, void (Item::*fill)(QMenu*), void (Item::*apply)(int))
{
    QMenu menu;
    (item->*fill)(&menu);
    if (QAction* chosen = execOperatorMenu(menu, at))
        (item->*apply)(chosen->data().toInt());
}

// An empty handler brings back the real dialogs.
void setExecOperatorDialogHandler(OperatorDialogHandler handler);
void setOpenOperatorDialogHandler(OperatorDialogHandler handler);
void setExecOperatorMenuHandler(OperatorMenuHandler handler);

// Asks for a number with `decimals` decimals in [minimum, maximum] through execOperatorDialog;
// false when the operator cancels.
bool askOperatorDouble(const QString& title, const QString& label, double value, double minimum,
                       double maximum, double* answer, int decimals = 1);

// Asks for a file with Qt's own file dialog (never the native one, so that a handler can answer it)
// through execOperatorDialog; false when the operator cancels or chooses nothing.
bool askOperatorFile(bool save, const QString& caption, const QString& folder, const QString& filter,
                     QString* answer);
