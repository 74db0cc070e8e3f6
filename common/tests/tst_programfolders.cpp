/*
 * Checks where ProgramFolders places the data root: at the folder named by OPTRIX_HOME if that is
 * set, otherwise beside the program. The tests change the environment of the whole process, so
 * each sets or clears the variable before it asks.
 */
#include <QTest>

#include "programfolders.h"

class tst_ProgramFolders : public QObject
{
    Q_OBJECT
private slots:
    void overrideByEnvironment();
    void programFolderWhenWritable();
    void relativePaths_data();
    void relativePaths();
};

void tst_ProgramFolders::overrideByEnvironment()
{
    QTemporaryDir dir;
    // The added slash must not survive into the root or double up before Settings.
    qputenv("OPTRIX_HOME", dir.path().toUtf8() + "/");
    QCOMPARE(ProgramFolders::dataRoot(), QDir::cleanPath(dir.path()));
    const QString settings = ProgramFolders::folder("Settings");
    QCOMPARE(settings, QDir::cleanPath(dir.path()) + "/Settings");
    // The temporary folder started out empty, so folder() itself must have created this one.
    QVERIFY(QFileInfo(settings).isDir());
}

void tst_ProgramFolders::programFolderWhenWritable()
{
    qunsetenv("OPTRIX_HOME");
    // The test binary's folder is a build folder, hence writable.
    QCOMPARE(ProgramFolders::dataRoot(), QCoreApplication::applicationDirPath());
}

void tst_ProgramFolders::relativePaths_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Settings" << "/r/Settings";
    QTest::newRow("leading slash") << "/Settings/maincfg.cfg" << "/r/Settings/maincfg.cfg";
    QTest::newRow("empty") << "" << "/r";
}

void tst_ProgramFolders::relativePaths()
{
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    // Only the text of the path is compared; /r need not exist.
    qputenv("OPTRIX_HOME", "/r");
    QCOMPARE(ProgramFolders::path(relative), expected);
}

QTEST_GUILESS_MAIN(tst_ProgramFolders)
#include "tst_programfolders.moc"
