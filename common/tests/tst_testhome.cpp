/*
 * Compares the HOME that the test process sees with the home in the account database, then checks
 * that the standard folders and the program's own lie below HOME. It depends on the environment
 * the test is started with and sets nothing itself.
 */
#include <QTest>
#include <QStandardPaths>

#include "userfolders.h"

#include <pwd.h>
#include <unistd.h>

// Where a test's user folders lie, whichever way ctest starts it: inside a home of the test run's
// own, never the account's real home, so pictures, documents and movies a test saves go with it.
class tst_TestHome : public QObject
{
    Q_OBJECT
private slots:
    void homeIsNotTheAccounts();
    void userFoldersLieInIt_data();
    void userFoldersLieInIt();
};

namespace {

// Asks the account database, because HOME is the very variable the test run replaces. The result
// is empty if the user has no entry or the folder does not exist.
QString accountHome()
{
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? QDir(QString::fromLocal8Bit(entry->pw_dir)).canonicalPath() : QString();
}

QString testHome()
{
    // Links are resolved on both sides, so two spellings of one folder count as equal.
    return QDir(qEnvironmentVariable("HOME")).canonicalPath();
}

} // namespace

void tst_TestHome::homeIsNotTheAccounts()
{
    QVERIFY(!testHome().isEmpty());
    QVERIFY2(testHome() != accountHome(), qPrintable(testHome()));
    // These variables take precedence over the defaults below HOME, so one pointing elsewhere
    // would lead files out of it. The added slash keeps /tmp/home2 from passing as part of
    // /tmp/home.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        QVERIFY2(qEnvironmentVariable(name).startsWith(qEnvironmentVariable("HOME") + QLatin1Char('/')), name);
}

void tst_TestHome::userFoldersLieInIt_data()
{
    QTest::addColumn<QString>("folder");
    const QPair<const char*, QStandardPaths::StandardLocation> locations[] = {
        {"pictures", QStandardPaths::PicturesLocation},   {"documents", QStandardPaths::DocumentsLocation},
        {"movies", QStandardPaths::MoviesLocation},       {"desktop", QStandardPaths::DesktopLocation},
        {"downloads", QStandardPaths::DownloadLocation},  {"application data", QStandardPaths::AppDataLocation},
        {"configuration", QStandardPaths::ConfigLocation}, {"cache", QStandardPaths::GenericCacheLocation},
        {"data", QStandardPaths::GenericDataLocation},
    };
    for (const auto& [name, location] : locations)
        QTest::newRow(name) << QStandardPaths::writableLocation(location);
    // The program's own choice of folder is held to the same rule as Qt's.
    QTest::newRow("program's documents") << UserFolders::documentsFolder(QStringLiteral("Optrix"));
    QTest::newRow("program's pictures") << UserFolders::picturesFolder(QStringLiteral("Optrix"));
}

void tst_TestHome::userFoldersLieInIt()
{
    QFETCH(QString, folder);
    QVERIFY2(folder.startsWith(qEnvironmentVariable("HOME") + QLatin1Char('/')), qPrintable(folder));
}

QTEST_GUILESS_MAIN(tst_TestHome)
#include "tst_testhome.moc"
