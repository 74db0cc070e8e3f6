#pragma once

#include <QByteArray>
#include <QString>
#include <QTranslator>

// A translator whose catalogue is read like every other file of the program: through one checked
// descriptor, only from a regular file of a bounded size. The translator keeps the bytes it reads,
// as the catalogue is used in place.
class TranslationFile : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // The largest catalogue that is read; the program's own are a few hundred kilobytes.
    static constexpr qint64 maxBytes = qint64(64) << 20;

    // Looks for the catalogue as QTranslator::load(name, folder) does: "<name>.qm", then "<name>",
    // then the same with the name cut at its last "_" or ".". A file there but passed over is
    // said on standard error with its name. False when none was loaded.
    [[nodiscard]] bool loadFile(const QString &name, const QString &folder);

private:
    QByteArray m_bytes;
};
