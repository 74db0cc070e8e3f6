#include "config/numberentry.h"
#include "config/terminalpassword.h"
#include "config/usersettings.h"
#include "programfolders.h"
#include "shell/mainwindow.h"
#include "shell/startup.h"
#include "shell/startupphases.h"
#include "system/heapsettings.h"
#include "system/singleinstance.h"

#include <QApplication>
#include <QHashSeed>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <QtPlugin>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The names the per-user data folder follows.
void nameTheApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("CORVANE"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("CORVANE"));
    QCoreApplication::setApplicationName(QStringLiteral("Optrix"));
}

} // namespace

// Icons of picture files are read when first drawn (shell/deferredicons.cpp).
Q_IMPORT_PLUGIN(DeferredIconPlugin)

int main(int argc, char *argv[])
{
    StartupPhases::mark("libraries loaded, main entered");
    // Frame-sized buffers are kept for reuse rather than returned and faulted in again.
    SystemHeap::settle();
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
    StartupPhases::mark("application");
    nameTheApplication();
    initShellResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app.ico")));
    const QString programFolder = QCoreApplication::applicationDirPath();
    QCoreApplication::addLibraryPath(programFolder);
    QCoreApplication::addLibraryPath(programFolder + QStringLiteral("/plugins"));

    QString language = UserSettings::languageOf(QLocale::system().name());
    QString style = QStringLiteral("standard");
    QString user;
    readStartupFile(ProgramFolders::path(QStringLiteral("Settings/maincfg.cfg")), language, style, user);
    language = UserSettings::languageOf(language);

    std::vector<std::unique_ptr<QTranslator>> translators = installTranslators(language);
    NumberEntry::use(language);

    if (QStyle *widgetStyle = QStyleFactory::create(widgetStyleName()))
        QApplication::setStyle(widgetStyle);
    app.setStyleSheet(startupStyleSheet(style, styleSheetPath()));
    QApplication::setDesktopSettingsAware(true);
    StartupPhases::mark("translators and style");

    int result = 0;
    {
        MainWindow window(language, user);
        // For the start-up benchmark and the exit tests: "painted" and the peak memory so far (kB)
        // on standard output at the first paint, then quit, at once or after the milliseconds the
        // variable gives when they are more than 1 (so that the camera plug-ins load first).
        const bool quitAfterFirstPaint = qEnvironmentVariableIsSet("OPTRIX_QUIT_AFTER_FIRST_PAINT");
        const int quitDelay = qEnvironmentVariableIntValue("OPTRIX_QUIT_AFTER_FIRST_PAINT");
        QObject::connect(new FirstPaintWatch(&window), &FirstPaintWatch::painted, &app, [quitAfterFirstPaint, quitDelay] {
            StartupPhases::mark("first paint");
            if (!quitAfterFirstPaint)
                return;
            std::printf("painted %ld\n", StartupPhases::peakResidentKb());
            std::fflush(stdout);
            if (quitDelay > 1)
                QTimer::singleShot(quitDelay, qApp, &QCoreApplication::quit);
            else
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        window.show();
        result = app.exec();
        translators.clear();
    }
    return result;
}
