#include "config/terminalpassword.h"
#include "programfolders.h"
#include "shell/mainwindow.h"
#include "shell/startup.h"
#include "singleinstance.h"

#include <QApplication>
#include <QHashSeed>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// For the start-up benchmark: "painted" on stdout at the main window's first paint, then quit.
class FirstPaintProbe : public QObject
{
public:
    explicit FirstPaintProbe(QWidget *window) : m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_done = true;
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_done = false;
};

// The names the per-user data folder follows.
void nameTheApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("CORVANE"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("CORVANE"));
    QCoreApplication::setApplicationName(QStringLiteral("Optrix"));
}

} // namespace

int main(int argc, char *argv[])
{
    // A file size limit makes a write fail (EFBIG), which the writers report; the default action
    // of the signal would kill the program with a recording half written.
    std::signal(SIGXFSZ, SIG_IGN);

    // A terminal command beside a running session: no window, no single-instance lock.
    if (argc == 2 && std::strcmp(argv[1], "--set-admin-password") == 0) {
        QCoreApplication app(argc, argv);
        nameTheApplication();
        return setAdministratorPasswordFromTerminal();
    }

    // Held until everything else is gone, so a second start never overlaps a closing window.
    SingleInstance instance;
    if (!instance.tryAcquire())
        return 0;

    // The XML writer keeps attributes in hashes: a fixed seed writes a document the same way on
    // every run, so saving an unchanged document gives the same bytes.
    QHashSeed::setDeterministicGlobalSeed();
    // Camera frames and stitched panoramas exceed Qt's default limit of 128 MB.
    QImageReader::setAllocationLimit(1024);

    QApplication app(argc, argv);
    nameTheApplication();
    initShellResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app.ico")));
    const QString programFolder = QCoreApplication::applicationDirPath();
    QCoreApplication::addLibraryPath(programFolder);
    QCoreApplication::addLibraryPath(programFolder + QStringLiteral("/plugins"));

    QString language = QLocale::system().name().left(2);
    QString style = QStringLiteral("standard");
    QString user;
    readStartupFile(ProgramFolders::path(QStringLiteral("Settings/maincfg.cfg")), language, style, user);

    std::vector<std::unique_ptr<QTranslator>> translators = installTranslators(language);

    if (QStyle *widgetStyle = QStyleFactory::create(widgetStyleName()))
        QApplication::setStyle(widgetStyle);
    app.setStyleSheet(startupStyleSheet(style, styleSheetPath()));
    QApplication::setDesktopSettingsAware(true);

    int result = 0;
    {
        MainWindow window(language, user);
        std::unique_ptr<FirstPaintProbe> probe;
        if (qEnvironmentVariableIsSet("OPTRIX_QUIT_AFTER_FIRST_PAINT")) {
            probe = std::make_unique<FirstPaintProbe>(&window);
            app.installEventFilter(probe.get());
        }
        window.show();
        result = app.exec();
        translators.clear();
    }
    return result;
}
