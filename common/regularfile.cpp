#include "regularfile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

QString notRegularReason()
{
    return QStringLiteral("not a regular file");
}

QString refusal(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile() ? notRegularReason() : QString();
}

bool openForReading(QFile &file, const QString &path, QString *reason, QIODevice::OpenMode extra)
{
    file.close();
    if (!refusal(path).isEmpty()) {
        *reason = notRegularReason();
        return false;
    }
    // Non-blocking, so a FIFO put in the file's place since the check cannot stall the open;
    // what was opened is checked again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *reason = notRegularReason();
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *reason = file.errorString();
        return false;
    }
    return true;
}

} // namespace RegularFile
