// Shows the drawing harness's scene in a top-level window at the screen's origin, for drawing on
// it with a real mouse under a display server (e.g. Xvfb driven by xdotool). The tools named on
// the command line are offered one after the other: each finished item moves on to the next.
// Prints "ready" once the window is shown, "mode <name>" at each change and "done" after the
// last item; ends after the given number of seconds (default 60) or when stdin closes. A line
// "mode <name>" on stdin picks that mode at once.

#include "drawingharness.h"

#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// A sample-like picture: a soft vertical gradient with a few dark grains.
QImage sampleImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(215, 215, 205));
    g.setColorAt(1, QColor(160, 165, 170));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 60, 55));
    p.drawEllipse(QPointF(420, 300), 70, 70);
    p.drawEllipse(QPointF(160, 380), 30, 22);
    p.drawEllipse(QPointF(540, 110), 18, 18);
    return image;
}

void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList modes = app.arguments().mid(1);
    int seconds = 60;
    if (!modes.isEmpty() && modes.last().toInt() > 0)
        seconds = modes.takeLast().toInt();
    if (modes.isEmpty())
        modes = {QStringLiteral("LineItem"), QStringLiteral("CircleItem")};

    DrawingHarness h(sampleImage(640, 480));
    h.host.editionMode = 1;
    h.view.move(0, 0);
    h.view.setWindowTitle(QStringLiteral("drawing"));

    int next = 0;
    auto advance = [&] {
        if (next >= modes.size()) {
            h.setMode(QStringLiteral("Select"));
            say(QStringLiteral("done"));
            return;
        }
        h.setMode(modes.at(next));
        say(QStringLiteral("mode ") + modes.at(next));
        ++next;
    };
    QObject::connect(h.scene.get(), &MesureScene::addRow, &app,
                     [&] { QTimer::singleShot(0, &app, advance); });
    advance();

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) {
            app.quit();
            return;
        }
        // "mode <name>" picks a tool or annotation, as the tool bar would (annotations add no row
        // that would move on to the next mode).
        const QString line = QString::fromUtf8(buffer).trimmed();
        if (line.startsWith(QLatin1String("mode "))) {
            h.setMode(line.mid(5));
            say(line);
        }
    });
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);

    say(h.shown ? QStringLiteral("ready") : QStringLiteral("not shown"));
    const int result = app.exec();
    for (const QStringList& row : DrawingHarness::rows())
        say(QStringLiteral("row ") + row.join(QLatin1String(" | ")));
    say(QStringLiteral("status ") + h.host.statusTexts.join(QLatin1String(", ")));
    return result;
}
