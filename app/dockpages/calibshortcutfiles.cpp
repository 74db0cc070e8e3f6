/*
 * Keeps each shortcut's name in its own small file under the data root: reading passes through
 * parseName, writing stores the name's UTF-8 as it stands.
 */
#include "calibshortcutfiles.h"

#include "config/configfiles.h"
#include "programfolders.h"
#include "safesave.h"

namespace CalibShortcutFiles {

QString readName(int shortcut)
{
    const QByteArray bytes = ConfigFiles::readBytes(ProgramFolders::path(fileName(shortcut)));
    if (bytes.isNull())
        return QString();
    return parseName(bytes.left(1024));
}

bool writeName(int shortcut, const QString& name)
{
    return SafeSave::writeFile(ProgramFolders::path(fileName(shortcut)), name.toUtf8());
}

} // namespace CalibShortcutFiles
