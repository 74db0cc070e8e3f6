#include "startupphases.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace StartupPhases {

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The process's start on the same clock, from /proc (in clock ticks since boot); 0 when unknown.
double processStartMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name, in parentheses, may hold spaces: the fields are counted after it.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 22 of the line, the start time, is the 20th after the name.
    if (fields.size() < 20)
        return 0;
    bool ok = false;
    const qulonglong ticks = fields.at(19).toULongLong(&ok);
    const long perSecond = sysconf(_SC_CLK_TCK);
    return ok && perSecond > 0 ? double(ticks) * 1e3 / double(perSecond) : 0;
}

} // namespace

long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void mark(const char *phase)
{
    static const bool enabled = qEnvironmentVariableIsSet("OPTRIX_STARTUP_PHASES");
    if (!enabled)
        return;
    static const double start = processStartMs();
    static double last = start;
    const double now = nowMs();
    std::fprintf(stderr, "start-up: %-32s %8.1f ms  (+%6.1f ms)  peak %6.1f MB\n", phase,
                 start > 0 ? now - start : 0.0, start > 0 ? now - last : 0.0, double(peakResidentKb()) / 1024.0);
    last = now;
}

} // namespace StartupPhases

FirstPaintWatch::FirstPaintWatch(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool FirstPaintWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == m_window) {
        QCoreApplication::instance()->removeEventFilter(this);
        emit painted();
    }
    return false;
}
