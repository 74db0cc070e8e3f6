#include "linestylefiles.h"

#include "config/configfiles.h"
#include "regularfile.h"
#include "safesave.h"

namespace LineStyleFiles {

static int readValue(const char* name, const QList<int>& offered)
{
    const QByteArray bytes = ConfigFiles::readBytes(ConfigFiles::settingsFile(QString::fromLatin1(name)));
    if (bytes.isNull())
        return 1;
    return parseValue(bytes.left(64), offered);
}

int readWidth()
{
    return readValue(widthFileName(), offeredWidths());
}

int readDashStyle()
{
    return readValue(dashFileName(), offeredDashStyles());
}

static bool writeValue(const char* name, int value)
{
    // A file that is there but cannot be read (a FIFO, no permission) is the operator's to mend:
    // the choice holds for this session only.
    const QString path = ConfigFiles::settingsFile(QString::fromLatin1(name));
    QByteArray bytes;
    QString why;
    if (RegularFile::readFile(path, ConfigFiles::maxTextBytes, &bytes, &why) == RegularFile::ReadResult::Refused)
        return false;
    return SafeSave::writeFile(path, QByteArray::number(value));
}

bool writeWidth(int width)
{
    return writeValue(widthFileName(), width);
}

bool writeDashStyle(int style)
{
    return writeValue(dashFileName(), style);
}

} // namespace LineStyleFiles
