/*
 * Checks how UserConfig loads plug-in translators and which plug-in files pluginExcluded turns
 * away. The start-up slot fills the Translations folder with compiled fixtures, which the later
 * cases load through a FakeSettingsContext holding a made-up plug-in list. That context also
 * records the exclude list it is given, so the way from a user's settings file to the plug-in
 * loader can be compared. The exclusion cases call a plain function and need neither the context
 * nor the folder.
 */
#include <QTest>

#include "config/configfiles.h"
#include "config/userconfig.h"
#include "fakesettingscontext.h"
#include "programfolders.h"
#include "testfiles.h"

#include <QTranslator>

using PluginList = QList<QPair<QString, QStringList>>;

class tst_PluginTranslators : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void translatorsForUserLanguage();
    void moduleRuns_data();
    void moduleRuns();
    void discardListHandedToLoader_data();
    void discardListHandedToLoader();
    void exclusion_data();
    void exclusion();
};

void tst_PluginTranslators::initTestCase()
{
    // Compiled by lrelease at build time from the .ts fixtures.
    const QDir fixtures(QStringLiteral(OPTRIX_FIXTURE_QM_DIR));
    const QString target = ProgramFolders::folder("Translations");
    QVERIFY(!target.isEmpty());
    // QFile::copy refuses to overwrite, so a .qm of the same name already in the target fails the
    // set-up. With no fixtures this loop would check nothing, which the count after it catches.
    for (const QString &qm : fixtures.entryList({"*.qm"}, QDir::Files))
        QVERIFY(QFile::copy(fixtures.filePath(qm), target + '/' + qm));
    QCOMPARE(QDir(target).entryList({"*.qm"}).size(), 4);
}

void tst_PluginTranslators::translatorsForUserLanguage()
{
    FakeSettingsContext context;
    context.pluginList.plugins = {{"Camvex", {"Zoomelle"}}};
    {
        // The inner block destroys the config while the context still lives. Its translators must
        // go with it, so the last check gets the source text "Open" back.
        UserConfig config(&context);
        config.loadPluginTranslators("fr", QString());
        QCOMPARE(config.pluginTranslators().size(), 2);
        QCOMPARE(QCoreApplication::translate("Camvex", "Open"), QString("Ouvrir"));
        QCOMPARE(QCoreApplication::translate("Zoomelle", "Zoom"), QString("Agrandir"));
    }
    QCOMPARE(QCoreApplication::translate("Camvex", "Open"), QString("Open"));
}

void tst_PluginTranslators::moduleRuns_data()
{
    QTest::addColumn<PluginList>("plugins");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("installed");
    QTest::newRow("same module twice in a row") << PluginList{{"A", {"M"}}, {"B", {"M"}}} << "fr" << 1;
    // Only a module equal to the one just before it is skipped: M, N, M installs three
    // translators, where M followed by M installs one.
    QTest::newRow("another module between") << PluginList{{"A", {"M", "N"}}, {"B", {"M"}}} << "fr" << 3;
    QTest::newRow("empty first module") << PluginList{{"A", {"", "M"}}} << "fr" << 1;
    QTest::newRow("empty language") << PluginList{{"Camvex", {"Zoomelle", "M"}}} << "" << 0;
    QTest::newRow("no plug-in") << PluginList{} << "fr" << 0;
    QTest::newRow("other language") << PluginList{{"Camvex", {"Zoomelle"}}} << "de" << 0;
}

void tst_PluginTranslators::moduleRuns()
{
    // The alias keeps the comma of the nested template type out of the macro's argument list.
    QFETCH(PluginList, plugins);
    QFETCH(QString, language);
    QFETCH(int, installed);
    FakeSettingsContext context;
    context.pluginList.plugins = plugins;
    UserConfig config(&context);
    config.loadPluginTranslators(language, QString());
    QCOMPARE(config.pluginTranslators().size(), installed);
    // Counting the children as well shows that a translator which was not installed is not left
    // behind under the config.
    QCOMPARE(config.findChildren<QTranslator *>().size(), installed);
}

void tst_PluginTranslators::discardListHandedToLoader_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("given");
    QTest::newRow("user with a discard list") << "anna" << QStringList{"CamA.dll", "CamB.so"};
    QTest::newRow("start-up file named no user") << "" << QStringList{};
    QTest::newRow("user without a text file") << "bob" << QStringList{};
    QTest::newRow("identifier reaching outside") << "../Settings/anna" << QStringList{};
}

void tst_PluginTranslators::discardListHandedToLoader()
{
    QFETCH(QString, user);
    QFETCH(QStringList, given);
    // Written for every row, so the empty lists expected for the other users do not come from a
    // missing file.
    writeFile(ConfigFiles::settingsFile("anna.cfg"), "Optrix\nCOMPONENTDISCARD=2\nDISCARD0=CamA.dll\nDISCARD1=CamB.so\n");
    FakeSettingsContext context;
    UserConfig config(&context);
    config.loadPluginTranslators("fr", user);
    // Tells an empty list handed to the loader from a loader that was not created at all.
    QVERIFY(context.loaderCreated);
    QCOMPARE(context.excludeListGiven, given);
}

void tst_PluginTranslators::exclusion_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("excludeList");
    QTest::addColumn<bool>("excluded");
    QTest::newRow("same file name") << "/prog/CamA.dll" << QStringList{"CamA.dll"} << true;
    QTest::newRow("longer file name") << "/prog/CamA.dll.bak" << QStringList{"CamA.dll"} << false;
    QTest::newRow("folder word") << "/prog/CamA.dll" << QStringList{"prog"} << false;
    // Matching part of the path would drop every plug-in installed under /opt.
    QTest::newRow("under /opt") << "/opt/optrix/libCamvex.so" << QStringList{"opt"} << false;
    QTest::newRow("empty entry") << "/prog/CamA.dll" << QStringList{""} << false;
    // Only the file name of an entry counts, so its old folder does not matter.
    QTest::newRow("entry with a folder") << "/prog/CamA.dll" << QStringList{"/old/plugins/CamA.dll"} << true;
    QTest::newRow("case differs") << "/prog/cama.dll" << QStringList{"CamA.dll"} << false;
    QTest::newRow("second entry") << "/prog/libCamvex.so" << QStringList{"x.so", "libCamvex.so"} << true;
    QTest::newRow("empty list") << "/prog/CamA.dll" << QStringList{} << false;
}

void tst_PluginTranslators::exclusion()
{
    QFETCH(QString, path);
    QFETCH(QStringList, excludeList);
    QFETCH(bool, excluded);
    QCOMPARE(pluginExcluded(path, excludeList), excluded);
}

QTEST_MAIN(tst_PluginTranslators)
#include "tst_plugintranslators.moc"
