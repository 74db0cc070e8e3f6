/*
 * Turns text lines written to a FIFO into device and power signals. The constructor opens the FIFO
 * and ties its descriptor to a socket notifier, which calls readAvailable() when bytes wait; that
 * gathers them in m_pending, cuts off complete lines and passes each to handleLine(), which emits.
 * When the path cannot be opened or is something other than a FIFO, no notifier exists and only
 * direct handleLine() calls emit.
 */
#include "fifonotifier.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FifoNotifier::FifoNotifier(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        ::mkfifo(name.constData(), 0600);
    else if (!S_ISFIFO(info.st_mode))
        return;
    // Opened for writing too, so the FIFO never reaches its end between two writers.
    m_fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FifoNotifier::readAvailable);
}

FifoNotifier::~FifoNotifier()
{
    // Goes before the descriptor is closed, so the notifier never watches a closed or reused
    // number.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void FifoNotifier::readAvailable()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            m_pending.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // A read may end inside a line or a UTF-8 character, so bytes are decoded only once their
    // newline is here.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        handleLine(QString::fromUtf8(line));
    }
    // A line without its end that grows without bound is nobody's event.
    if (m_pending.size() > 65536)
        m_pending.clear();
}

void FifoNotifier::handleLine(const QString &line)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString &verb = words.first();
    if ((verb == QLatin1String("add") || verb == QLatin1String("remove")) && words.size() >= 2) {
        const QString name = words.mid(2).join(QLatin1Char(' '));
        if (verb == QLatin1String("add"))
            emit deviceArrived(words.at(1), name);
        else
            emit deviceRemoved(words.at(1), name);
        return;
    }
    if (verb == QLatin1String("mains") || verb == QLatin1String("battery")) {
        emit powerSourceChanged(verb == QLatin1String("mains"));
        bool ok = false;
        // A bare "mains" gives an empty word, which fails to convert, so only the power source is
        // signalled.
        const int percent = words.value(1).toInt(&ok);
        if (ok && percent >= 0 && percent <= 100)
            emit batteryPercentChanged(percent);
    }
}
