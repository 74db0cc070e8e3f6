#include "linestylefiles.h"

#include "config/configfiles.h"
#include "safesave.h"

#include <QFile>

namespace LineStyleFiles {

static int readValue(const char* name, const QList<int>& offered)
{
    QFile file(ConfigFiles::settingsFile(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    return parseValue(file.read(64), offered);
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
    return SafeSave::writeFile(ConfigFiles::settingsFile(QString::fromLatin1(name)), QByteArray::number(value));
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
