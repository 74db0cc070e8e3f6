#pragma once

#include <QFileIconProvider>
#include <QObject>

class QFileDialog;

// Draws and names the files a file dialog lists from their names alone. Qt's own provider reads
// the first bytes of a file to find its type, on the window's thread: a FIFO put in a listed
// folder, or a file of /proc that never ends, would hold the window for good. Folders and files
// are told apart by their status, which never waits. Owned by the dialog it serves, which it
// outlives: the dialog's file model, made before it, goes before it.
class NameOnlyIconProvider : public QObject, public QFileIconProvider
{
    Q_OBJECT

public:
    explicit NameOnlyIconProvider(QObject* owner);

    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// Makes a dialog one of Qt's own, as every file dialog of the program is, gives it a
// NameOnlyIconProvider, and shows start: a folder, or a file to select in its folder (nothing
// when empty). A dialog made without a start folder reads nothing before it is given one.
void prepareFileDialog(QFileDialog& dialog, const QString& start);
