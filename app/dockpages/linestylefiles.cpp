#include "linestylefiles.h"

#include "config/configfiles.h"
#include "safesave.h"

#include <QFile>

namespace LineStyleFiles {

const QList<int>& offeredWidths()
{
    static const QList<int> widths{1, 2, 3, 5, 8};
    return widths;
}

const QList<int>& offeredDashStyles()
{
    static const QList<int> styles{1, 2, 3, 4, 5};
    return styles;
}

int parseValue(const QByteArray& bytes, const QList<int>& offered)
{
    // Only a short first line can hold one of the values.
    QByteArray line = bytes.left(64);
    const int end = int(line.indexOf('\n'));
    if (end >= 0)
        line.truncate(end);
    bool ok = false;
    const int value = line.trimmed().toInt(&ok);
    return ok && offered.contains(value) ? value : 1;
}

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
