#include "regularfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

// A descriptor on the regular file at path, blocking again for its reads, or -1 with the reason.
// `missing` tells that nothing has the name.
int openChecked(const QString &path, QString *reason, bool *missing = nullptr)
{
    if (missing)
        *missing = false;
    // Seen by name first, so that a FIFO or a device in the file's place is not even opened (the
    // open of some devices acts on them).
    if (!refusal(path).isEmpty()) {
        *reason = notRegularReason();
        return -1;
    }
    // Non-blocking, so a FIFO put in the file's place since the look cannot stall the open; what
    // was opened is checked again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (missing)
            *missing = errno == ENOENT;
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *reason = notRegularReason();
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

QString notRegularReason()
{
    return QStringLiteral("not a regular file");
}

QString tooLargeReason(qint64 maxBytes)
{
    return QCoreApplication::translate("RegularFile", "larger than %1 bytes").arg(maxBytes);
}

QString refusal(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile() ? notRegularReason() : QString();
}

bool openForReading(QFile &file, const QString &path, QString *reason, QIODevice::OpenMode extra)
{
    file.close();
    const int fd = openChecked(path, reason);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *reason = file.errorString();
        return false;
    }
    return true;
}

ReadResult readFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *reason)
{
    bytes->clear();
    bool missing = false;
    const int fd = openChecked(path, reason, &missing);
    if (fd < 0)
        return missing ? ReadResult::Missing : ReadResult::Refused;
    struct stat status {};
    ::fstat(fd, &status);
    if (status.st_size > maxBytes) {
        ::close(fd);
        *reason = tooLargeReason(maxBytes);
        return ReadResult::Refused;
    }
    // What is there, never more than one byte past the limit: the file may grow while it is read.
    bytes->resize(qsizetype(status.st_size) + 1);
    qint64 done = 0;
    while (true) {
        if (done == bytes->size()) {
            if (done > maxBytes)
                break;
            bytes->resize(qsizetype(qMin(maxBytes + 1, done + qMax<qint64>(done, 64 * 1024))));
        }
        const ssize_t n = ::read(fd, bytes->data() + done, size_t(bytes->size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *reason = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            bytes->clear();
            return ReadResult::Refused;
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    if (done > maxBytes) {
        bytes->clear();
        *reason = tooLargeReason(maxBytes);
        return ReadResult::Refused;
    }
    bytes->resize(qsizetype(done));
    return ReadResult::Read;
}

QImage readImage(const QString &path)
{
    QFile file;
    QString why;
    if (!openForReading(file, path, &why))
        return QImage();
    return QImageReader(&file, QFileInfo(path).suffix().toLatin1()).read();
}

} // namespace RegularFile
