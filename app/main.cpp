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

#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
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
    QCoreApplication::setOrganizationName(QStringLiteral("CORVANE"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("CORVANE"));
    QCoreApplication::setApplicationName(QStringLiteral("Optrix"));
    initShellResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app.ico")));
    const QString programFolder = QCoreApplication::applicationDirPath();
    QCoreApplication::addLibraryPath(programFolder);
    QCoreApplication::addLibraryPath(programFolder + QStringLiteral("/plugins"));

    QString language = QLocale::system().name().left(2);
    QString style = QStringLiteral("standard");
    QString user;
    readStartupFile(ProgramFolders::path(QStringLiteral("Settings/maincfg.cfg")), language, style, user);

    std::vector<std::unique_ptr<QTranslator>> translators;
    if (!language.isEmpty()) {
        const QString folder = ProgramFolders::path(QStringLiteral("Translations")) + QLatin1Char('/');
        for (const char *prefix : {"qt_", "Optrix_", "Pixelor_", "Figuron_"}) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(QString::fromLatin1(prefix) + language, folder)) {
                QCoreApplication::installTranslator(translator.get());
                translators.push_back(std::move(translator));
            }
        }
    }

    if (QStyle *widgetStyle = QStyleFactory::create(widgetStyleName()))
        QApplication::setStyle(widgetStyle);
    app.setStyleSheet(startupStyleSheet(style, styleSheetPath()));
    QApplication::setDesktopSettingsAware(true);

    int result = 0;
    {
        MainWindow window(language, user);
        window.show();
        result = app.exec();
        translators.clear();
    }
    return result;
}
