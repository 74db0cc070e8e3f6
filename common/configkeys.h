#pragma once

#include <QFile>
#include <QString>

namespace ConfigKeys {

// Value of a "KEY=" line of a plain-text settings file. Keys match only at the start of a line,
// so a value that happens to hold another key's text is not mistaken for it; a carriage return
// before the line feed is dropped.
inline QString keyValue(const QString &text, const QString &key, bool *found = nullptr)
{
    if (found)
        *found = false;
    if (key.isEmpty())
        return QString();
    qsizetype from = 0;
    while (from <= text.size()) {
        const qsizetype at = text.indexOf(key, from);
        if (at < 0)
            break;
        if (at == 0 || text.at(at - 1) == QLatin1Char('\n')) {
            const qsizetype start = at + key.size();
            qsizetype end = text.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                end = text.size();
            QString value = text.mid(start, end - start);
            if (value.endsWith(QLatin1Char('\r')))
                value.chop(1);
            if (found)
                *found = true;
            return value;
        }
        from = at + 1;
    }
    return QString();
}

// The whole number of a "KEY=" line of a settings file; -1 when the file, the line or the number is
// missing.
inline int numberInFile(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool found = false;
    const QString value = keyValue(QString::fromUtf8(file.readAll()), key, &found);
    if (!found)
        return -1;
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    return ok ? number : -1;
}

} // namespace ConfigKeys
