#pragma once

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

// Writes a whole file through a temporary beside it and renames it into place, so a failure
// (full disk, size limit, missing folder) leaves the previous file as it was. A read-only file
// the owner may change is made writable first, as replacing it is what the caller asked.
namespace SafeSave {

[[nodiscard]] inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile existing(path);
    if (existing.exists())
        existing.setPermissions(existing.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // Unbuffered, so a short write is seen here: QSaveFile commits a truncated buffered write
    // as if all went well.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            file.cancelWriting();
            return false;
        }
        done += n;
    }
    return file.commit();
}

} // namespace SafeSave
