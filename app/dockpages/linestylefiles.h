#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The last line width and dash style the operator chose, one decimal number per file in the
// Settings folder of the data root. The names are fixed: a translated name would lose the
// choice with a change of language.
namespace LineStyleFiles {

inline const char* widthFileName() { return "trait.txt"; }
inline const char* dashFileName() { return "dash.txt"; }

// The widths and pen styles the pickers offer.
inline const QList<int>& offeredWidths()
{
    static const QList<int> widths{1, 2, 3, 5, 8};
    return widths;
}

inline const QList<int>& offeredDashStyles()
{
    static const QList<int> styles{1, 2, 3, 4, 5};
    return styles;
}

// The number on the first line of a file's bytes when it is one of the offered values, else 1
// (solid, one pixel: an item drawn with pen style 0 would be invisible).
inline int parseValue(const QByteArray& bytes, const QList<int>& offered)
{
    // Only a short first line can hold one of the values.
    QByteArray line = bytes.left(64);
    const qsizetype end = line.indexOf('\n');
    if (end >= 0)
        line.truncate(end);
    bool ok = false;
    const int value = line.trimmed().toInt(&ok);
    return ok && offered.contains(value) ? value : 1;
}

// Reads the file of the Settings folder; a missing or unreadable file gives 1.
int readWidth();
int readDashStyle();
// Writes the value as its decimal text, nothing else, through a safe replacement; false when
// the file could not be written.
[[nodiscard]] bool writeWidth(int width);
[[nodiscard]] bool writeDashStyle(int style);

} // namespace LineStyleFiles
