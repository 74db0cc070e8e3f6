// Reads arbitrary bytes as a calibration shortcut file: the name is always a plain file name.
#include "dockpages/calibshortcutfiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = CalibShortcutFiles::parseName(bytes);
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('\n')) || name.contains(QChar(0)) ||
        name.toUtf8().size() > 255)
        __builtin_trap();
    // A name read back from what it would write is the same name.
    if (!name.isEmpty() && CalibShortcutFiles::parseName(name.toUtf8()) != name)
        __builtin_trap();
    return 0;
}
