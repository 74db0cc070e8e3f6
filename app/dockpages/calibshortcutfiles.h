#pragma once

#include <QByteArray>
#include <QString>

// The two favourite calibrations of the Tools page: "Calib1.txt" and "Calib2.txt" in the data
// root each hold the file name (not the path) of a calibration in the Calibrations folder, as
// UTF-8 with no line end.
namespace CalibShortcutFiles {

inline QString fileName(int shortcut)
{
    return shortcut == 2 ? QStringLiteral("Calib2.txt") : QStringLiteral("Calib1.txt");
}

// The first line of a shortcut file's bytes as a plain file name; empty when it is none (a
// separator, "." or "..", a control character): the name becomes a path in the Calibrations
// folder.
inline QString parseName(const QByteArray& bytes)
{
    // A file name is at most 255 bytes; a longer line names no file.
    QByteArray line = bytes.left(1024);
    const qsizetype end = line.indexOf('\n');
    if (end >= 0)
        line.truncate(end);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString name = QString::fromUtf8(line);
    // Bytes that are not UTF-8 come back as replacement characters, three bytes each.
    if (name.toUtf8().size() > 255 || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    return name;
}

// The name of shortcut 1 or 2; empty when the file is missing, unreadable or names no file.
QString readName(int shortcut);
// The name alone, no line end, through a safe replacement; false when it could not be written.
[[nodiscard]] bool writeName(int shortcut, const QString& name);

} // namespace CalibShortcutFiles
