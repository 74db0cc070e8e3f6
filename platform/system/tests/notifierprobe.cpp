// Not a test by itself: the real notifier as the main window uses it, driven by a script that
// plays the system's services (notifier_dbusmock.py) or devices (notifier_umockdev.py). Prints
// one line per report; reads "keep", "release" and "quit" on its standard input.
#include "system/linuxnotifier.h"
#include "system/systemnotifier.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

static void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    // Output to a pipe is buffered in blocks; without the flush the driving script would wait for
    // lines that are still held back.
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Made after the application object, on whose event loop its reports depend.
    LinuxNotifier notifier;
    // Starts from the state the notifier found, so the first report of either kind already has the
    // other value to go with it.
    PowerStatusText power(notifier.onMains(), notifier.batteryPercent());
    QObject::connect(&notifier, &SystemNotifier::deviceArrived,
                     [](const QString &word, const QString &name) { say(QStringLiteral("arrived ") + word + QLatin1Char(' ') + name); });
    QObject::connect(&notifier, &SystemNotifier::deviceRemoved,
                     [](const QString &word, const QString &name) { say(QStringLiteral("removed ") + word + QLatin1Char(' ') + name); });
    // The power texts begin with a blank, so this prints "power ACDC_POWER" without adding one.
    QObject::connect(&notifier, &SystemNotifier::powerSourceChanged,
                     [&](bool onMains) { say(QStringLiteral("power") + power.sourceChanged(onMains)); });
    QObject::connect(&notifier, &SystemNotifier::batteryPercentChanged,
                     [&](int percent) { say(QStringLiteral("power") + power.percentChanged(percent)); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        // 0 means the script has closed its end; the probe then quits instead of outliving it.
        if (n <= 0) {
            app.quit();
            return;
        }
        const QByteArray commands(buffer, int(n));
        // One read can bring several commands. The empty piece after the last line end matches
        // none of them.
        for (const QByteArray &command : commands.split('\n')) {
            if (command == "keep") {
                notifier.keepAwake();
                // Prints the state the notifier reports right after the request, not merely that
                // it was asked.
                say(QStringLiteral("awake %1").arg(notifier.keepingAwake() ? 1 : 0));
            } else if (command == "release") {
                notifier.releaseKeepAwake();
                say(QStringLiteral("released"));
            } else if (command == "quit") {
                app.quit();
            }
        }
    });
    // Printed once all the connections stand, so a script that waits for this line can start
    // sending events.
    say(QStringLiteral("ready power") + power.text());
    return app.exec();
}
