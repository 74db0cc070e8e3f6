// Shows the drawing harness's scene in a top-level window at the screen's origin, for drawing on
// it with a real mouse under a display server (e.g. Xvfb driven by xdotool). The tools named on
// the command line are offered one after the other: each finished item moves on to the next.
// Prints "ready" once the window is shown, "mode <name>" at each change and "done" after the
// last item; ends after the given number of seconds (default 60) or when stdin closes.
// Items the operator does not draw by hand are placed first from records, as the scene's
// conversions and the processing tool bar make them:
//   +RectangleItemFeret=x,y,w,h,angle   a turned box (the angle in degrees)
//   +ArcItem=x0,y0,x1,y1,x2,y2           an arc through three points, on their fitted circle
// A line "mode <name>" on stdin picks that mode at once; "mesure <name>" runs that measure on the
// selection, as the processing tool bar does; "selected" prints the selected items' names.

#include "drawingharness.h"
#include "testpictures.h"

#include "autopointparams.h"
#include "geometry/geometry.h"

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
    QImage image = gradientPicture(QSize(width, height), QPointF(0, 0), QPointF(0, height), QColor(215, 215, 205),
                                   QColor(160, 165, 170));
    QPainter p(&image);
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

// Places an item described by "+Name=numbers"; false when the text does not describe one.
bool place(DrawingHarness& h, const QString& text)
{
    const QString name = text.section(QLatin1Char('='), 0, 0).mid(1);
    QList<double> v;
    for (const QString& n : text.section(QLatin1Char('='), 1).split(QLatin1Char(',')))
        v << n.toDouble();
    _AUTOPOINTPARAMS record;
    record.size = _AUTOPOINTPARAMS::FilledSize;
    if (name == QLatin1String("RectangleItemFeret") && v.size() == 5) {
        record.rect = QRectF(v[0], v[1], v[2], v[3]);
        record.text = QString::number(v[4], 'f', 3);
    } else if (name == QLatin1String("ArcItem") && v.size() == 6) {
        record.points = {QPointF(v[0], v[1]), QPointF(v[2], v[3]), QPointF(v[4], v[5])};
        if (!geo::CalculerCercleNPts(record.points, record.point, record.radius1))
            return false;
    } else {
        return false;
    }
    return h.scene->createPrimitive(name, nullptr, &record) != nullptr;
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
    for (const QString& text : QStringList(modes)) {
        if (!text.startsWith(QLatin1Char('+')))
            continue;
        modes.removeOne(text);
        say((place(h, text) ? QStringLiteral("placed ") : QStringLiteral("not placed ")) + text);
    }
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
        } else if (line.startsWith(QLatin1String("mesure "))) {
            emit h.processBar.setMesure(line.mid(7), 0);
            say(line);
        } else if (line == QLatin1String("selected")) {
            QStringList names;
            for (QGraphicsItem* g : h.scene->selectedItems())
                if (auto* item = qobject_cast<AbstractBaseItem*>(g->toGraphicsObject()))
                    names << item->getGUIDname();
            say(QStringLiteral("selected ") + names.join(QLatin1String(", ")));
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
