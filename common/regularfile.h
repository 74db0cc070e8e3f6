#pragma once

#include <QFile>
#include <QString>

// Files the operator names (a document, a picture, a table) are read only when they are regular
// files, a symbolic link to one included: a FIFO blocks its open until a writer comes, and a
// device such as /dev/zero never ends. A regular file's size is known before it is read.
namespace RegularFile {

// The reason given for anything else: "not a regular file".
QString notRegularReason();

// Empty when the path is a regular file or names nothing (the open then says why); otherwise
// the reason it is not read.
QString refusal(const QString &path);

// Opens the path for reading, without ever waiting in the open, and only when it is a regular
// file. `file` is opened on the descriptor, so its fileName() is empty. False with the reason
// otherwise.
bool openForReading(QFile &file, const QString &path, QString *reason,
                    QIODevice::OpenMode extra = QIODevice::NotOpen);

} // namespace RegularFile
