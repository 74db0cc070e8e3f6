// The real main window with a picture as its background, for driving it with a real mouse under a
// display server (e.g. Xvfb and xdotool) while the program cannot open a picture by itself yet.
// Usage: windowdemo [picture [wshed]]; "wshed" adds the segmentation page. Logs in as the program does unattended (OPTRIX_LOGIN_USER).
// Prints "ready" once the window is shown.

#include "scene/mesurescene.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("CORVANE"));
    QCoreApplication::setApplicationName(QStringLiteral("Optrix"));
    MainWindow window(QStringLiteral("en"), QString());
    if (argc > 1) {
        const QImage picture = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
        if (picture.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        window.scene()->setUnderlayImage(&picture, QPointF(0, 0));
    }
    if (argc > 2 && qstrcmp(argv[2], "wshed") == 0) {
        window.userSettings().BarWShed = 1;
        window.rebuildOptionalToolBars();
    }
    window.show();
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
