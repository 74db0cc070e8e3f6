#include "windowfixture.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// With a data root of its own, the program's file dialogs start in that root's folders, never in
// the home's: a run kept apart from the user's writes nothing among the user's documents.
class tst_SaveDialogFolders : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startInTheDataRoot_data();
    void startInTheDataRoot();

private:
    std::unique_ptr<QTemporaryDir> m_userHome;
};

void tst_SaveDialogFolders::init()
{
    setUpHome();
    // The home is elsewhere than the data root.
    m_userHome = std::make_unique<QTemporaryDir>();
    qputenv("HOME", m_userHome->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_userHome->path() + QStringLiteral("/.config")).toUtf8());
}

void tst_SaveDialogFolders::cleanup()
{
    tearDownHome();
    setAskSaveFileHandler({});
    setAskOpenFileHandler({});
}

void tst_SaveDialogFolders::startInTheDataRoot_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("folder");
    QTest::newRow("Save Doc") << "SaveDoc" << "Documents/Optrix";
    QTest::newRow("Save Image") << "SaveExImage" << "Pictures/Optrix";
    QTest::newRow("Export CSV") << "CSV" << "Documents/Optrix";
    QTest::newRow("Export XLS") << "XLS" << "Documents/Optrix";
    QTest::newRow("Read Doc") << "ReadDoc" << "Documents/Optrix";
    QTest::newRow("Import Doc") << "ImportDoc" << "Documents/Optrix";
}

void tst_SaveDialogFolders::startInTheDataRoot()
{
    QFETCH(QString, command);
    QFETCH(QString, folder);
    auto window = logIn(QStringLiteral("Dora"));
    QStringList starts;
    setAskSaveFileHandler([&starts](const QString &, const QString &path, const QString &) {
        starts << path;
        return QString();
    });
    setAskOpenFileHandler([&starts](const QString &, const QString &path, const QString &) {
        starts << path;
        return QString();
    });
    QAction *action = window->shortcutAction(command);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(starts.size(), 1);
    const QString start = QDir::fromNativeSeparators(starts.first());
    QCOMPARE(QFileInfo(start).absolutePath(), m_home->path() + QLatin1Char('/') + folder);
    QVERIFY(QFileInfo(start).absoluteDir().exists());
    // Nothing was made among the home's folders either.
    QVERIFY(!QFileInfo::exists(m_userHome->path() + QStringLiteral("/Documents")));
    QVERIFY(!QFileInfo::exists(m_userHome->path() + QStringLiteral("/Pictures")));
}

QTEST_MAIN(tst_SaveDialogFolders)
#include "tst_savedialogfolders.moc"
