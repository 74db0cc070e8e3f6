/*
 * Chooses icons and type names without opening the files, and sets up file dialogs to use them.
 */
#include "nameonlyiconprovider.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

NameOnlyIconProvider::NameOnlyIconProvider(QObject* owner)
    : QObject(owner)
{
}

QIcon NameOnlyIconProvider::icon(IconType type) const
{
    return QFileIconProvider::icon(type);
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    if (info.isRoot())
        return QFileIconProvider::icon(Drive);
    return QFileIconProvider::icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    // The default type means the extension is unknown, so the suffix serves instead: "a.qqq"
    // becomes "qqq File".
    if (!mime.isDefault())
        return mime.comment();
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? tr("File") : tr("%1 File").arg(suffix);
}

void prepareFileDialog(QFileDialog& dialog, const QString& start)
{
    // Qt's own dialog makes its file model here; the provider goes to that model.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // setIconProvider takes no ownership; the parent passed here is what frees the provider.
    dialog.setIconProvider(new NameOnlyIconProvider(&dialog));
    if (start.isEmpty())
        return;
    const QFileInfo info(start);
    if (info.isDir()) {
        dialog.setDirectory(start);
    } else {
        // Also reached for a file that does not exist yet: "/tmp/a.png" opens /tmp with a.png as
        // the name.
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
}
