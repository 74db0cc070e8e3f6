/*
 * Puts questions, messages and file choices to the operator through modal dialogs, unless a
 * replacement is installed. The entry points look first in one shared set of handlers and return
 * what the matching handler gives; otherwise they run a QMessageBox or go on to a file dialog. A
 * cancelled file choice comes back as an empty string or list. The handlers are kept without a
 * lock and outlast the call that sets them.
 */
#include "askoperator.h"

#include "annotations/nameonlyiconprovider.h"

#include <QAbstractButton>
#include <QFileDialog>

#include <utility>

namespace {

// What tests installed in place of the dialogs; an empty entry shows the real one.
struct Handlers
{
    AskOperatorHandler question;
    AskOpenFileHandler openFile;
    AskOpenFilesHandler openFiles;
    AskSaveFileHandler saveFile;
    // Consulted before the question handler, and only for a question whose sole button is Ok.
    std::function<void(const OperatorQuestion &)> messageSink;
};

Handlers &handlers()
{
    // Built on the first call, so a handler can be set even while other static objects are being
    // initialised.
    static Handlers installed;
    return installed;
}

} // namespace

// Keeps the sink it replaces, so these objects nest: with A then B alive, B holds A's sink and
// puts it back when it ends. They must end in reverse order, or A's sink would return after A is
// gone.
OperatorMessagesAsNotes::OperatorMessagesAsNotes(std::function<void(const OperatorQuestion &)> sink)
    : m_previous(std::exchange(handlers().messageSink, std::move(sink)))
{
}

OperatorMessagesAsNotes::~OperatorMessagesAsNotes()
{
    handlers().messageSink = std::move(m_previous);
}

QMessageBox::StandardButton askOperator(const OperatorQuestion &question)
{
    return askOperator(question, {});
}

QMessageBox::StandardButton askOperator(const OperatorQuestion &question,
                                        const QMap<QMessageBox::StandardButton, QString> &buttonTexts)
{
    // The match is exact: Ok alone has one possible answer, while Ok|Cancel needs a real choice
    // and goes on to the handler or the box.
    if (handlers().messageSink && question.buttons == QMessageBox::Ok) {
        handlers().messageSink(question);
        return QMessageBox::Ok;
    }
    if (handlers().question)
        return handlers().question(question);
    QMessageBox box(question.icon, question.title, question.text, question.buttons);
    if (question.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(question.defaultButton);
    // button() gives null for a button the question doesn't have, so a text for it is skipped.
    for (auto it = buttonTexts.cbegin(); it != buttonTexts.cend(); ++it)
        if (QAbstractButton *button = box.button(it.key()))
            button->setText(it.value());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString askOperatorOpenFile(const QString &caption, const QString &folder, const QString &filter)
{
    if (handlers().openFile)
        return handlers().openFile(caption, folder, filter);
    return runFileDialog(nullptr, caption, folder, filter, QFileDialog::ExistingFile).value(0);
}

QString askOperatorOpenFile(const QString &caption, const QString &folder, const QString &filter,
                            const std::function<QString()> &dialog)
{
    // The same handler serves both overloads, so the caller's own dialog isn't run while one is
    // set.
    if (handlers().openFile)
        return handlers().openFile(caption, folder, filter);
    return dialog ? dialog() : QString();
}

QStringList askOperatorOpenFiles(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter)
{
    if (handlers().openFiles)
        return handlers().openFiles(caption, folder, filter);
    return runFileDialog(parent, caption, folder, filter, QFileDialog::ExistingFiles);
}

QString askOperatorSaveFile(QWidget *parent, const QString &caption, const QString &path, const QString &filter)
{
    if (handlers().saveFile)
        return handlers().saveFile(caption, path, filter);
    return runFileDialog(parent, caption, path, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave).value(0);
}

QStringList runFileDialog(QWidget *parent, const QString &caption, const QString &start, const QString &filter,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, QFileDialog::Options options)
{
    // Made without a start folder, so that nothing is listed before the dialog's icon provider is set.
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setOptions(options);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    prepareFileDialog(dialog, start);
    // value(0) on this empty list gives the single-file callers their empty string.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString runFolderDialog(QWidget *parent, const QString &caption, const QString &start)
{
    return runFileDialog(parent, caption, start, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen,
                         QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks)
        .value(0);
}

// An empty handler brings the real dialog back; the previous one is dropped, not restored later.
void setAskOperatorHandler(AskOperatorHandler handler)
{
    handlers().question = std::move(handler);
}

void setAskOpenFileHandler(AskOpenFileHandler handler)
{
    handlers().openFile = std::move(handler);
}

void setAskSaveFileHandler(AskSaveFileHandler handler)
{
    handlers().saveFile = std::move(handler);
}

void setAskOpenFilesHandler(AskOpenFilesHandler handler)
{
    handlers().openFiles = std::move(handler);
}
