#include "askoperator.h"

#include <QAbstractButton>
#include <QFileDialog>

#include <utility>

namespace {

AskOperatorHandler &questionHandler()
{
    static AskOperatorHandler handler;
    return handler;
}

AskOpenFileHandler &openFileHandler()
{
    static AskOpenFileHandler handler;
    return handler;
}

AskOpenFilesHandler &openFilesHandler()
{
    static AskOpenFilesHandler handler;
    return handler;
}

AskSaveFileHandler &saveFileHandler()
{
    static AskSaveFileHandler handler;
    return handler;
}

std::function<void(const OperatorQuestion &)> &messageSink()
{
    static std::function<void(const OperatorQuestion &)> sink;
    return sink;
}

} // namespace

OperatorMessagesAsNotes::OperatorMessagesAsNotes(std::function<void(const OperatorQuestion &)> sink)
    : m_previous(std::exchange(messageSink(), std::move(sink)))
{
}

OperatorMessagesAsNotes::~OperatorMessagesAsNotes()
{
    messageSink() = std::move(m_previous);
}

QMessageBox::StandardButton askOperator(const OperatorQuestion &question)
{
    return askOperator(question, {});
}

QMessageBox::StandardButton askOperator(const OperatorQuestion &question,
                                        const QMap<QMessageBox::StandardButton, QString> &buttonTexts)
{
    if (messageSink() && question.buttons == QMessageBox::Ok) {
        messageSink()(question);
        return QMessageBox::Ok;
    }
    if (questionHandler())
        return questionHandler()(question);
    QMessageBox box(question.icon, question.title, question.text, question.buttons);
    if (question.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(question.defaultButton);
    for (auto it = buttonTexts.cbegin(); it != buttonTexts.cend(); ++it)
        if (QAbstractButton *button = box.button(it.key()))
            button->setText(it.value());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString askOperatorOpenFile(const QString &caption, const QString &folder, const QString &filter)
{
    if (openFileHandler())
        return openFileHandler()(caption, folder, filter);
    return QFileDialog::getOpenFileName(nullptr, caption, folder, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

QString askOperatorOpenFile(const QString &caption, const QString &folder, const QString &filter,
                            const std::function<QString()> &dialog)
{
    if (openFileHandler())
        return openFileHandler()(caption, folder, filter);
    return dialog ? dialog() : QString();
}

QStringList askOperatorOpenFiles(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter)
{
    if (openFilesHandler())
        return openFilesHandler()(caption, folder, filter);
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString askOperatorSaveFile(QWidget *parent, const QString &caption, const QString &path, const QString &filter)
{
    if (saveFileHandler())
        return saveFileHandler()(caption, path, filter);
    return QFileDialog::getSaveFileName(parent, caption, path, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

void setAskOperatorHandler(AskOperatorHandler handler)
{
    questionHandler() = std::move(handler);
}

void setAskOpenFileHandler(AskOpenFileHandler handler)
{
    openFileHandler() = std::move(handler);
}

void setAskSaveFileHandler(AskSaveFileHandler handler)
{
    saveFileHandler() = std::move(handler);
}

void setAskOpenFilesHandler(AskOpenFilesHandler handler)
{
    openFilesHandler() = std::move(handler);
}
