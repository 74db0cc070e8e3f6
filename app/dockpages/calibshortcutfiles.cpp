#include "calibshortcutfiles.h"

#include "programfolders.h"
#include "safesave.h"

#include <QFile>

namespace CalibShortcutFiles {

QString readName(int shortcut)
{
    QFile file(ProgramFolders::path(fileName(shortcut)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return parseName(file.read(1024));
}

bool writeName(int shortcut, const QString& name)
{
    return SafeSave::writeFile(ProgramFolders::path(fileName(shortcut)), name.toUtf8());
}

} // namespace CalibShortcutFiles
