#pragma once

#include <QFileDialog>
#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

#include <functional>

// Every question and message of the measurement document goes through these functions, so tests
// install a scripted answer instead of a modal box.
struct OperatorQuestion
{
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using AskOperatorHandler = std::function<QMessageBox::StandardButton(const OperatorQuestion &)>;
using AskOpenFileHandler =
    std::function<QString(const QString &caption, const QString &folder, const QString &filter)>;
using AskOpenFilesHandler =
    std::function<QStringList(const QString &caption, const QString &folder, const QString &filter)>;
using AskSaveFileHandler =
    std::function<QString(const QString &caption, const QString &path, const QString &filter)>;

// Shows a message box without parent and returns the button pressed.
QMessageBox::StandardButton askOperator(const OperatorQuestion &question);
// The same, with texts in place of the standard buttons' own, for answers that are commands.
QMessageBox::StandardButton askOperator(const OperatorQuestion &question,
                                        const QMap<QMessageBox::StandardButton, QString> &buttonTexts);

// A non-native open-file dialog without parent; empty when cancelled.
QString askOperatorOpenFile(const QString &caption, const QString &folder, const QString &filter);

// Runs the caller's own open dialog, unless a test has installed its answer in place of it.
QString askOperatorOpenFile(const QString &caption, const QString &folder, const QString &filter,
                            const std::function<QString()> &dialog);

// A non-native dialog over the parent choosing several files; empty when cancelled.
QStringList askOperatorOpenFiles(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter);

// Qt's own save-file dialog over the parent, starting at path; empty when cancelled.
QString askOperatorSaveFile(QWidget *parent, const QString &caption, const QString &path, const QString &filter);

// Qt's own file dialog over the parent, made as every file dialog of the program is (see
// prepareFileDialog): the files chosen, none when cancelled. start is the folder shown, or a file
// to select in its folder.
QStringList runFileDialog(QWidget *parent, const QString &caption, const QString &start, const QString &filter,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen,
                          QFileDialog::Options options = {});
// The same for a folder.
QString runFolderDialog(QWidget *parent, const QString &caption, const QString &start);

// While one lives, messages that only inform (an OK button alone) go to the sink in place of a box
// or a test's handler: a start no one watches must not wait for anyone. Questions still ask.
class OperatorMessagesAsNotes
{
public:
    explicit OperatorMessagesAsNotes(std::function<void(const OperatorQuestion &)> sink);
    ~OperatorMessagesAsNotes();
    OperatorMessagesAsNotes(const OperatorMessagesAsNotes &) = delete;
    OperatorMessagesAsNotes &operator=(const OperatorMessagesAsNotes &) = delete;

private:
    std::function<void(const OperatorQuestion &)> m_previous;
};

// An empty handler brings back the real dialogs.
void setAskOperatorHandler(AskOperatorHandler handler);
void setAskOpenFileHandler(AskOpenFileHandler handler);
void setAskSaveFileHandler(AskSaveFileHandler handler);
void setAskOpenFilesHandler(AskOpenFilesHandler handler);
