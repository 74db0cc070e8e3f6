#include "operatordialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>

namespace {

OperatorDialogHandler& execHandler()
{
    static OperatorDialogHandler handler;
    return handler;
}

OperatorDialogHandler& openHandler()
{
    static OperatorDialogHandler handler;
    return handler;
}

OperatorMenuHandler& menuHandler()
{
    static OperatorMenuHandler handler;
    return handler;
}

} // namespace

QAction* execOperatorMenu(QMenu& menu, const QPoint& at)
{
    if (menuHandler())
        return menuHandler()(menu);
    return menu.exec(at);
}

void setExecOperatorMenuHandler(OperatorMenuHandler handler)
{
    menuHandler() = std::move(handler);
}

int execOperatorDialog(QDialog& dialog)
{
    if (execHandler())
        return execHandler()(dialog);
    return dialog.exec();
}

void openOperatorDialog(QDialog& dialog)
{
    if (openHandler())
        openHandler()(dialog);
    else
        dialog.open();
}

void setExecOperatorDialogHandler(OperatorDialogHandler handler)
{
    execHandler() = std::move(handler);
}

void setOpenOperatorDialogHandler(OperatorDialogHandler handler)
{
    openHandler() = std::move(handler);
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
    QFileDialog dialog(nullptr, caption, folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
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
