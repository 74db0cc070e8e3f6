#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

// Files are read only when they are regular files, a symbolic link to one included: a FIFO blocks
// its open until a writer comes, and a device such as /dev/zero never ends. Each file is opened
// once, without waiting in the open, and what was opened is checked and read: a file swapped for a
// FIFO between a check by name and an open by name cannot stall the reader. A regular file's size
// is known before it is read.
namespace RegularFile {

// The reason given for anything else: "not a regular file".
QString notRegularReason();
// The reason given for a file larger than a reader takes: "larger than <n> bytes".
QString tooLargeReason(qint64 maxBytes);

// Empty when the path is a regular file or names nothing (the open then says why); otherwise
// the reason it is not read.
QString refusal(const QString &path);

// Opens the path for reading, without ever waiting in the open, and only when it is a regular
// file. `file` is opened on the descriptor, so its fileName() is empty. False with the reason
// otherwise.
[[nodiscard]] bool openForReading(QFile &file, const QString &path, QString *reason,
                    QIODevice::OpenMode extra = QIODevice::NotOpen);

enum class ReadResult {
    Read,    // the whole file is in the bytes
    Missing, // nothing has the name
    Refused, // there, but not read: the reason says why
};

// The whole of a regular file of at most maxBytes, read from the one descriptor that was checked.
// Anything else (not a regular file, no permission, a read error, more than maxBytes) is refused
// with the reason, and the bytes are left empty.
ReadResult readFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *reason);

// The picture of a regular file, decoded from the descriptor that was checked (the suffix names
// the format first, as for a read by name); a null image otherwise.
QImage readImage(const QString &path);

} // namespace RegularFile
