/*
 * Tests how UserConfig saves one user's settings and reads them back, using real files in the
 * Settings folder. A typical test fills a UserConfig, saves it, then examines the files with the
 * external xmllint program or loads them into a second UserConfig, whose values can then only have
 * come from disk. Other tests plant damaged, unopenable or oversized files first, and check the
 * notes that the load leaves and what the next save does to those files. The Settings folder and
 * the shared item parameters outlive a test, so both are reset before each one.
 */
#include <QTest>
#include <QProcess>

#include "framework/commonparams.h"
#include "config/configfiles.h"
#include "config/userconfig.h"
#include "fakesettingscontext.h"
#include "fifowatch.h"
#include "programfolders.h"
#include "withoutfileoverride.h"
#include "testfiles.h"

#include <QDomDocument>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

using Attributes = QMap<QString, QString>;

namespace {

// Runs the step with files limited to 64 bytes; false when the limit could not be set.
bool underFileSizeLimit(const std::function<void()> &step)
{
    // The limit holds for the whole process while the step runs, so anything else the step writes
    // to a file meets it as well. The step is not run at all when the limit cannot be set, which
    // is why callers verify the result.
    struct rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return false;
    // By default, writing past the limit raises SIGXFSZ and ends the process. With the signal
    // ignored the write fails with an error instead, which is the case the callers want to see
    // handled.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again afterwards without special rights.
    tiny.rlim_cur = 64;
    const bool limited = setrlimit(RLIMIT_FSIZE, &tiny) == 0;
    if (limited)
        step();
    // The limit is lifted before the signal handler is put back. In the other order a write in
    // between could still end the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    return limited;
}

// Loads anna's settings as an account that root's file override does not cover; the notes the
// load left.
QStringList loadNotesAsAnyAccount(UserConfig &config)
{
    // The guard lives until the function returns, so it covers the load but not the caller's later
    // checks, which may need to read or repair the same files.
    const WithoutFileOverride asAnyAccount;
    static_cast<void>(config.loadUserSettings("anna")); // the state below is what counts
    return config.takeLoadNotes();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls init() before each test
// and before each row of a test with data. A slot whose name ends in _data is no test: it fills
// the table for the slot of the same name. The helpers in the plain private section are not run by
// themselves.
class tst_UserSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void firstStartKeepsDefaults();
    void savedFilesInTheirFrame();
    void everySettingRoundTrips();
    void readEdgeCases_data();
    void readEdgeCases();
    void recentFilesAndFolders();
    void barsStoredNegated_data();
    void barsStoredNegated();
    void tablesRoundTrip();
    void writtenFromTheRunningProgram();
    void damagedFilesIgnoredWhole_data();
    void damagedFilesIgnoredWhole();
    void damagedFileThatCannotBeKeptStays();
    void unopenableFileStays_data();
    void unopenableFileStays();
    void readOnlySettingsFolderSaid();
    void functorFileMissingOrDamaged();
    void readOnlyFileReplaced();
    void failedWriteKeepsPreviousFile();
    void controlCharacterSurvivesRestart_data();
    void controlCharacterSurvivesRestart();
    void damagedValueSkippedAlone_data();
    void damagedValueSkippedAlone();
    void unsafeIdentifierWritesNothing_data();
    void unsafeIdentifierWritesNothing();
    void unreadableTextFileStays_data();
    void unreadableTextFileStays();
    void longestIdentifierKeepsItsSettings();

private:
    static QString xpath(const QString &file, const QString &expression);
    static bool wellFormed(const QString &file);
    static QVariantMap persisted(const UserSettings &s);
    // Path of the Settings folder, without a trailing slash; set anew by init(), and tests append
    // "/name" to it.
    QString settings;
};

void tst_UserSettings::init()
{
    // Files left by the previous test or row would otherwise be loaded as if they were this one's,
    // and a first start could not be tested.
    QDir(ConfigFiles::settingsFolder()).removeRecursively();
    settings = ConfigFiles::settingsFolder();
    // The shared parameters are global to the process and are written into the settings files, so
    // one test's MINAREA or noteText would turn up in the next test's output.
    setCommonParams(CommonParamsMap());
}

// Evaluates the expression with xmllint, a parser independent of the code under test. A failure
// comes back as text rather than as an empty string, so the comparison in the calling test fails
// and shows the reason. An attribute that is absent gives an empty string without any error, since
// that is how XPath's string() treats an empty node set.
QString tst_UserSettings::xpath(const QString &file, const QString &expression)
{
    QProcess xmllint;
    xmllint.start("xmllint", {"--xpath", expression, file});
    if (!xmllint.waitForFinished() || xmllint.exitCode() != 0)
        return QStringLiteral("<xmllint failed: %1>").arg(QString::fromUtf8(xmllint.readAllStandardError()));
    QString out = QString::fromUtf8(xmllint.readAllStandardOutput());
    // Only one line feed is taken off, the one xmllint puts after its result; a line feed that
    // belongs to the value itself stays.
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}

// True only when xmllint ran to its end and accepted the file. If the program is missing or
// crashes the answer is false, so a test that expects a well-formed file fails rather than passing
// unchecked.
bool tst_UserSettings::wellFormed(const QString &file)
{
    QProcess xmllint;
    xmllint.start("xmllint", {"--noout", file});
    return xmllint.waitForFinished() && xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0;
}

// Collects the settings that must come back unchanged, keyed by field name, so that two states can
// be compared as maps and a data row can pick a field by its name. A field left out here is
// checked by none of the tests that compare through this map. useStatusBar and useScrollBar are
// absent because they are stored negated and would not come back equal.
QVariantMap tst_UserSettings::persisted(const UserSettings &s)
{
    return {{"docPath", s.docPath}, {"imagePath", s.imagePath}, {"smileysPath", s.smileysPath},
            {"userPath", s.userPath}, {"lastDXFPath", s.lastDXFPath}, {"ImageExt", s.ImageExt},
            {"style", s.style}, {"CSVchar", s.CSVchar}, {"GridColor", s.GridColor}, {"DefColor", s.DefColor},
            {"DefLockColor", s.DefLockColor}, {"DefUnlockColor", s.DefUnlockColor},
            {"CrossHairColor", s.CrossHairColor}, {"defFont", s.defFont}, {"defFont2", s.defFont2},
            {"DefaultImageDoc", s.DefaultImageDoc}, {"SpeechUsage", s.SpeechUsage},
            {"DefMarkerSize", s.DefMarkerSize}, {"BarLibImages", s.BarLibImages},
            {"BarMultifocus", s.BarMultifocus}, {"BarWShed", s.BarWShed}, {"BarHardness", s.BarHardness},
            {"BarColony", s.BarColony}, {"dockArea", s.dockArea}, {"videoBarArea", s.videoBarArea},
            {"SecondDisplay", s.SecondDisplay}, {"AutoActiveState", s.AutoActiveState},
            {"CrossHair", s.CrossHair}, {"delOnTemplate", s.delOnTemplate}, {"usePopUp", s.usePopUp},
            {"reportModel", s.reportModel}, {"VWorkshop", s.VWorkshop}, {"ImagesInList", s.ImagesInList},
            {"MaxObjects", s.MaxObjects}, {"mMinAreaObjects", s.mMinAreaObjects}, {"SaveMode", s.SaveMode},
            {"VWorkshopMUL", s.VWorkshopMUL}, {"MaxFormLimit", s.MaxFormLimit},
            {"MinFormLimit", s.MinFormLimit}, {"GridX", s.GridX}, {"GridY", s.GridY},
            {"precisionNumber", s.precisionNumber}, {"DevExtendFlags", s.DevExtendFlags},
            {"dirList", s.dirList}, {"CALIB", s.CALIB}, {"VIDEO", s.VIDEO}, {"CAMERA", s.CAMERA}};
}

void tst_UserSettings::firstStartKeepsDefaults()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    // The snapshot is taken before the load, so a load that finds no files and still alters a
    // field shows up as a difference.
    const QVariantMap defaults = persisted(config.userSettings);
    QVERIFY(!config.loadUserSettings("anna"));
    QCOMPARE(persisted(config.userSettings), defaults);
    QCOMPARE(config.userSettings.GridX, 10.0);
    QCOMPARE(config.userSettings.style, QString("oxStyle"));
    QCOMPARE(config.shortcutGroups.File.value("ReadDoc"), QString("Ctrl+R"));
    QCOMPARE(config.functorMap.size(), 55);
    // A list of 55 ones: with no functor file each functor is switched on.
    QCOMPARE(config.functorMap.values(), QList<int>(55, 1));
}

// Checks the outer form shared by the four XML files, then single values in each. The frame is
// examined both as bytes and through XPath, because the XML declaration and the line ends cannot
// be seen by XPath.
void tst_UserSettings::savedFilesInTheirFrame()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    config.userSettings.userName = "anna";
    config.userSettings.GridX = 12.5;
    setCommonParams("circle_mesureIndex", 3);
    QVERIFY(config.saveUserSettings("anna"));

    const QStringList names{"anna.xml", "anna_Keys.xml", "anna_Functors.xml", "anna_Mesures.xml"};
    for (const QString &name : names) {
        const QString path = settings + '/' + name;
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Optrix "));
        QVERIFY(!bytes.contains('\r'));
        QCOMPARE(xpath(path, "count(/Optrix/application/settings)"), QString("1"));
        // The union counts the children of Optrix, the children of application and whatever
        // settings contains. Two therefore means one application, one settings and nothing inside
        // settings, not even white space: the values are all attributes.
        QCOMPARE(xpath(path, "count(/Optrix/*|/Optrix/application/*|//settings/node())"), QString("2"));
        QCOMPARE(xpath(path, "string(/Optrix/@version)"), QString("0.1"));
        // Namespace declarations are not attributes in XPath, so they are reached through the
        // namespace axis; @xmlns:xsi would find nothing.
        QCOMPARE(xpath(path, "string(/Optrix/namespace::xsi)"), QString("http://www.w3.org/2001/XMLSchema-instance"));
        QCOMPARE(xpath(path, "string(/Optrix/namespace::xsd)"), QString("http://www.w3.org/2001/XMLSchema"));
    }
    QCOMPARE(xpath(settings + "/anna.xml", "string(//settings/@GridX)"), QString("12.5"));
    QCOMPARE(xpath(settings + "/anna.xml", "string(//settings/@MaxFormLimit)"), QString("1.05"));
    // 4294967295 is 2 to the power 32 less 1, the largest unsigned 32-bit number. A signed
    // conversion would write -1 here.
    QCOMPARE(xpath(settings + "/anna.xml", "string(//settings/@SceneBkColor)"), QString("4294967295"));
    QCOMPARE(xpath(settings + "/anna.xml", "string(//settings/@EmbeddedVideo)"), QString("1"));
    QCOMPARE(xpath(settings + "/anna_Keys.xml", "string(//settings/@mSelect)"), QString("16"));
    QCOMPARE(xpath(settings + "/anna_Keys.xml", "string(//settings/@ReadDoc)"), QString("Ctrl+R"));
    QCOMPARE(xpath(settings + "/anna_Functors.xml", "count(//settings/@*)"), QString("55"));
    // Together with the line before, this proves that no functor is written with a value other
    // than 1: 55 attributes in all, and 55 equal to 1.
    QCOMPARE(xpath(settings + "/anna_Functors.xml", "count(//settings/@*[. = '1'])"), QString("55"));
    QCOMPARE(xpath(settings + "/anna_Mesures.xml", "string(//settings/@circle_mesureIndex)"), QString("3"));
    // The test set circle_mesureIndex alone, so the other seven attributes are written although
    // nobody gave them a value here.
    QCOMPARE(xpath(settings + "/anna_Mesures.xml", "count(//settings/@*)"), QString("8"));
    QVERIFY(QFile::exists(settings + "/anna.cfg"));
    QVERIFY(QFile::exists(settings + "/maincfg.cfg"));
}

// Saves a config full of unusual values and loads it into one built on a fresh context. The fonts,
// the CSV separator and the calibration are set on the context instead of on the settings, because
// the writer takes them from there.
void tst_UserSettings::everySettingRoundTrips()
{
    FakeSettingsContext context;
    context.label = QFont("DejaVu Sans", 9, QFont::Bold, true);
    context.marker = QFont("DejaVu Serif", 15);
    context.csv = ",";
    context.calibration = "Lens 10x";
    UserConfig config(&context);
    UserSettings &s = config.userSettings;
    // The paths hold characters that XML must escape: an ampersand, angle brackets, quotes and a
    // tab. A raw tab in an attribute is read back as a space, so it has to be written as a
    // character reference to survive.
    s.docPath = "/data/docs & <more>";
    s.imagePath = "/data/img \"quoted\"";
    s.smileysPath = "/data/smileys";
    s.userPath = "/data/mine\tand tab";
    s.lastDXFPath = "/data/dxf/é.dxf";
    s.ImageExt = ".tif";
    s.style = "darkgray";
    // Alpha 127 matches what reading gives a grid colour stored as red, green and blue alone, as
    // the "grid colour alpha" row shows.
    s.GridColor = QColor(1, 2, 3, 127);
    s.DefColor = QColor(4, 5, 6);
    s.DefLockColor = QColor(7, 8, 9);
    s.DefUnlockColor = QColor(10, 11, 12);
    s.CrossHairColor = QColor(13, 14, 15);
    s.DefaultImageDoc = 1;
    s.SpeechUsage = 1;
    s.DefMarkerSize = 11;
    s.BarLibImages = 0;
    s.BarMultifocus = 0;
    s.BarWShed = 1;
    s.BarHardness = 1;
    s.BarColony = 1;
    s.dockArea = 2;
    s.videoBarArea = 8;
    s.SecondDisplay = 1;
    s.AutoActiveState = 1;
    s.CrossHair = 1;
    s.delOnTemplate = 0;
    s.usePopUp = 1;
    s.reportModel = 2;
    s.VWorkshop = 1;
    s.ImagesInList = 64;
    // A negative count must come back as it is; no lower bound is applied to this field.
    s.MaxObjects = -7;
    s.mMinAreaObjects = 12;
    s.SaveMode = 3;
    s.VWorkshopMUL = 2.125;
    s.MaxFormLimit = 1.2;
    s.MinFormLimit = 0.85;
    s.GridX = 25;
    s.GridY = 0.001;
    s.precisionNumber = 4;
    // 90 is the largest factor that survives a load. Anything above is lowered to it, so 95 here
    // would make the comparison fail.
    s.DevExtendFlags = 90;
    // The context has no library folders in this test, so the list in the settings is the one
    // written.
    s.dirList = {"/a", "/b c"};
    s.VIDEO = "Camera 1";
    s.CAMERA = "FCB-EV7500";
    QVERIFY(config.saveUserSettings("anna"));

    FakeSettingsContext other;
    UserConfig loaded(&other);
    QVERIFY(loaded.loadUserSettings("anna"));
    // The expected map starts from the saved settings, and the four entries the context supplies
    // are then replaced by the context's values.
    QVariantMap expected = persisted(s);
    expected["CSVchar"] = ",";
    expected["defFont"] = context.label;
    expected["defFont2"] = context.marker;
    expected["CALIB"] = "Lens 10x";
    const QVariantMap actual = persisted(loaded.userSettings);
    // Compared key by key rather than as whole maps, so that a failure names the setting that was
    // lost.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(actual.value(it.key()) == it.value(), qPrintable(it.key()));
}

// Each row gives the attributes present in the settings element, the field to look at and its
// value after reading. An absent attribute leaves the default alone, while one that is present but
// empty or unreadable replaces it.
void tst_UserSettings::readEdgeCases_data()
{
    QTest::addColumn<Attributes>("attributes");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    const Attributes styleOnly{{"style", "standard"}};
    QTest::newRow("missing grid keeps default") << styleOnly << "GridX" << QVariant(10.0);
    QTest::newRow("missing MaxObjects keeps default") << styleOnly << "MaxObjects" << QVariant(128);
    QTest::newRow("missing JPEG factor keeps default") << styleOnly << "DevExtendFlags" << QVariant(75);
    QTest::newRow("missing colour keeps default") << styleOnly << "DefUnlockColor" << QVariant(QColor(0, 255, 0));
    QTest::newRow("missing folder keeps default") << styleOnly << "smileysPath"
                                                  << QVariant(UserSettings("fr").smileysPath);
    QTest::newRow("style read") << styleOnly << "style" << QVariant("standard");
    // The factor is forced into the range 25 to 90: 100 is read as 90, and 10 in the next row as
    // 25.
    QTest::newRow("JPEG factor above range") << Attributes{{"DevExtendFlags", "100"}} << "DevExtendFlags" << QVariant(90);
    QTest::newRow("JPEG factor below range") << Attributes{{"DevExtendFlags", "10"}} << "DevExtendFlags" << QVariant(25);
    // Text that is no number becomes 0, not the default of 10; only a missing attribute keeps the
    // default.
    QTest::newRow("not a number") << Attributes{{"GridX", "wide"}} << "GridX" << QVariant(0.0);
    // The components are read one by one. Green becomes 128 while red 255 and blue 0 stay from the
    // default colour.
    QTest::newRow("one colour component") << Attributes{{"DefColorG", "128"}} << "DefColor" << QVariant(QColor(255, 128, 0));
    QTest::newRow("grid colour alpha") << Attributes{{"GridColorR", "1"}, {"GridColorG", "2"}, {"GridColorB", "3"}}
                                       << "GridColor" << QVariant(QColor(1, 2, 3, 127));
    // Qt 4 wrote a font as ten fields with weights on its own scale, where 75 is bold; the 1 after
    // it means italic. Files with such strings must still give a bold italic font.
    QTest::newRow("font written by Qt 4") << Attributes{{"defFont2", "Courier,12,-1,5,75,1,0,0,0,0"}} << "defFont2"
                                          << QVariant(QFont("Courier", 12, QFont::Bold, true));
    QTest::newRow("empty font gives default font") << Attributes{{"defFont", ""}} << "defFont" << QVariant(QFont());
    QTest::newRow("empty text is a value") << Attributes{{"ImageExt", ""}} << "ImageExt" << QVariant("");
}

// Calls readSettings() on an element built in memory, so no file or frame is involved. The field
// must be one of the keys in persisted(); any other name would give an invalid value to compare.
void tst_UserSettings::readEdgeCases()
{
    QFETCH(Attributes, attributes);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    FakeSettingsContext context;
    UserConfig config(&context);
    QDomDocument doc;
    QDomElement element = doc.createElement("settings");
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        element.setAttribute(it.key(), it.value());
    QVERIFY(config.readSettings(element));
    QCOMPARE(persisted(config.userSettings).value(field), expected);
}

void tst_UserSettings::recentFilesAndFolders()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    QDomDocument doc;
    QDomElement e = doc.createElement("settings");
    // Seven entries are offered and the third is empty. The empty one is passed over and the last
    // two are not taken up, which leaves documents 0, 1, 3 and 4.
    for (int i = 0; i < 7; ++i)
        e.setAttribute(QString("FILE%1").arg(i), i == 2 ? QString() : QString("/doc%1.cvn").arg(i));
    // The count is far larger than the entries present. Reading has to finish promptly with the
    // two folders that exist, and the gap at DIR1 must not become an empty entry in the list.
    e.setAttribute("DIRCOUNT", "2000000000");
    e.setAttribute("DIR0", "/a");
    e.setAttribute("DIR2", "/c");
    QVERIFY(config.readSettings(e));
    QCOMPARE(context.recent, QStringList({"/doc0.cvn", "/doc1.cvn", "/doc3.cvn", "/doc4.cvn"}));
    QCOMPARE(config.userSettings.dirList, QStringList({"/a", "/c"}));

    UserConfig negative(&context);
    // DIR0 and DIR2 are still in the element, so the empty result shows that a negative count
    // means no folders, whatever entries follow.
    e.setAttribute("DIRCOUNT", "-1");
    QVERIFY(negative.readSettings(e));
    QVERIFY(negative.userSettings.dirList.isEmpty());
}

// The field is the opposite of what is stored: "1" gives 0 and "0" gives 1. Text that is no number
// counts as 0 and so also gives 1. A null string stands for an attribute that is left out
// altogether.
void tst_UserSettings::barsStoredNegated_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("field");
    QTest::newRow("shown") << "1" << 0;
    QTest::newRow("hidden") << "0" << 1;
    QTest::newRow("not a number") << "x" << 1;
    QTest::newRow("missing keeps the default") << QString() << 0;
}

void tst_UserSettings::barsStoredNegated()
{
    // The window toggles the status bar once after loading, which turns these back.
    QFETCH(QString, stored);
    QFETCH(int, field);
    FakeSettingsContext context;
    UserConfig config(&context);
    QDomDocument doc;
    QDomElement e = doc.createElement("settings");
    // The test is for null, not for empty: an empty string would be written as an attribute and
    // would no longer be the missing case.
    if (!stored.isNull()) {
        e.setAttribute("useStatusBar", stored);
        e.setAttribute("useScrollBar", stored);
    }
    QVERIFY(config.readSettings(e));
    QCOMPARE(config.userSettings.useStatusBar, field);
    QCOMPARE(config.userSettings.useScrollBar, field);
}

void tst_UserSettings::tablesRoundTrip()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    config.FunctorsReset();
    config.functorMap["CannyEdge"] = 0;
    // Each shortcut gets a text of its own, Alt+F1, Alt+F2 and so on, so that two names exchanged
    // while saving or loading cannot go unnoticed.
    int i = 0;
    for (const auto &[group, name] : ShortcutGroups::restoredNames())
        (*config.shortcutGroups.group(group))[name] = QString("Alt+F%1").arg(++i);
    // SaveImage is written but is not among the restored names. The file holds F12, yet the loaded
    // config keeps its built-in Ctrl+I, as the last check of this test states.
    config.shortcutGroups.File["SaveImage"] = "F12";
    QVERIFY(config.saveUserSettings("anna"));
    QCOMPARE(xpath(settings + "/anna_Keys.xml", "string(//settings/@SaveImage)"), QString("F12"));
    QCOMPARE(xpath(settings + "/anna_Functors.xml", "string(//settings/@CannyEdge)"), QString("0"));

    UserConfig loaded(&context);
    QVERIFY(loaded.loadUserSettings("anna"));
    QCOMPARE(loaded.functorMap, config.functorMap);
    for (const auto &[group, name] : ShortcutGroups::restoredNames())
        QCOMPARE(loaded.shortcutGroups.group(group)->value(name), config.shortcutGroups.group(group)->value(name));
    QCOMPARE(loaded.shortcutGroups.File.value("SaveImage"), QString("Ctrl+I"));
}

// What the running program holds wins over the copies in the settings: the separator, the
// calibration and the folder list come from the context, and ";", "Old" and "/stale" are not
// written. The shared parameters are then added as further attributes.
void tst_UserSettings::writtenFromTheRunningProgram()
{
    FakeSettingsContext context;
    context.csv = ",";
    context.calibration = "Monitor";
    context.recent = {"/r0.cvn", "/r1.cvn"};
    context.libraryFolders = std::make_unique<QStringList>(QStringList{"/lib/x", "/lib/y"});
    UserConfig config(&context);
    config.userSettings.CSVchar = ";";
    config.userSettings.CALIB = "Old";
    config.userSettings.dirList = {"/stale"};
    setCommonParams("MINAREA", 400);
    setCommonParams("DefFont", QFont("Courier", 12));
    // These three names cannot be used as plain XML attribute names: one has a space, one begins
    // with a digit, and in the third the colon would make "a" a namespace prefix. Written out,
    // they could make the whole file unreadable, so they are left out.
    setCommonParams("bad key", 1);
    setCommonParams("1x", 1);
    setCommonParams("a:b", 1);
    // The name clashes with a real setting. The setting's own value, 10, must stay in the file,
    // not the parameter's 99.
    setCommonParams("GridX", 99);
    QDomDocument doc;
    QDomElement e = doc.createElement("settings");
    QVERIFY(config.writeSettings(e));
    QCOMPARE(e.attribute("CSVchar"), QString(","));
    QCOMPARE(e.attribute("CALIB"), QString("Monitor"));
    QCOMPARE(e.attribute("FILE1"), QString("/r1.cvn"));
    QCOMPARE(e.attribute("DIRCOUNT"), QString("2"));
    QCOMPARE(e.attribute("DIR1"), QString("/lib/y"));
    // The count and the entries have to agree: two folders give DIR0 and DIR1 and no more.
    QVERIFY(!e.hasAttribute("DIR2"));
    QCOMPARE(e.attribute("MINAREA"), QString("400"));
    // DefFont and the setting defFont are different attributes, because XML names are
    // case-sensitive.
    QCOMPARE(e.attribute("DefFont"), QFont("Courier", 12).toString());
    QCOMPARE(e.attribute("GridX"), QString("10"));
    QVERIFY(!e.hasAttribute("bad key"));
    QVERIFY(!e.hasAttribute("1x"));
    QVERIFY(!e.hasAttribute("a:b"));

    // The file with those parameters still reads back.
    QVERIFY(config.saveUserSettings("anna"));
    QCOMPARE(xpath(settings + "/anna.xml", "string(//settings/@MINAREA)"), QString("400"));
}

// The expected values tell whether a file was used. GridX is 33 when the settings file was
// ignored, as the test puts that in before loading, and 5 when it was read; ReadDoc is Ctrl+R when
// the keys file was ignored and F9 when it was read.
void tst_UserSettings::damagedFilesIgnoredWhole_data()
{
    QTest::addColumn<QByteArray>("settingsFile");
    QTest::addColumn<QByteArray>("keysFile");
    QTest::addColumn<double>("gridX");
    QTest::addColumn<QString>("readDoc");
    QTest::addColumn<QStringList>("kept"); // the files kept aside as damaged, besides anna_Mesures.xml
    QTest::newRow("not well-formed") << QByteArray("<Optrix><application><settings GridX=\"5\"")
                                     << QByteArray("<Optrix><application><settings ReadDoc=\"F9\"/>") << 33.0
                                     << "Ctrl+R" << QStringList{"anna.xml", "anna_Keys.xml"};
    // The root must be spelt Optrix exactly; optrix in small letters is refused just like a
    // foreign root.
    QTest::newRow("root of another program")
        << QByteArray("<Other><application><settings GridX=\"5\"/></application></Other>")
        << QByteArray("<optrix><application><settings ReadDoc=\"F9\"/></application></optrix>") << 33.0 << "Ctrl+R"
        << QStringList{"anna.xml", "anna_Keys.xml"};
    // Neither file counts as damaged here. An application without children changes nothing. In the
    // keys file the first child is a comment, which has no attributes, so the shortcut becomes
    // empty even though a settings element follows.
    QTest::newRow("empty application")
        << QByteArray("<Optrix><application/></Optrix>")
        << QByteArray("<Optrix><application><!-- c --><settings ReadDoc=\"F9\"/></application></Optrix>") << 33.0
        << "" << QStringList();
    QTest::newRow("no application") << QByteArray("<Optrix><settings GridX=\"5\"/></Optrix>")
                                    << QByteArray("<Optrix/>") << 33.0 << "Ctrl+R"
                                    << QStringList{"anna.xml", "anna_Keys.xml"};
    // The first child is used whatever it is called; the names settings, data and keys are not
    // checked.
    QTest::newRow("first child of any name")
        << QByteArray("<Optrix><application><data GridX=\"5\"/></application></Optrix>")
        << QByteArray("<Optrix><application><keys ReadDoc=\"F9\"/></application></Optrix>") << 5.0 << "F9"
        << QStringList();
    QTest::newRow("CRLF") << QByteArray("<?xml version=\"1.0\"?>\r\n<Optrix>\r\n <application>\r\n  <settings GridX=\"5\"/>\r\n"
                                        " </application>\r\n</Optrix>\r\n")
                          << QByteArray("<Optrix><application><settings ReadDoc=\"F9\"/></application></Optrix>") << 5.0
                          << "F9" << QStringList();
}

void tst_UserSettings::damagedFilesIgnoredWhole()
{
    QFETCH(QByteArray, settingsFile);
    QFETCH(QByteArray, keysFile);
    QFETCH(double, gridX);
    QFETCH(QString, readDoc);
    writeFile(settings + "/anna.xml", settingsFile);
    writeFile(settings + "/anna_Keys.xml", keysFile);
    writeFile(settings + "/anna_Mesures.xml", "garbage");
    FakeSettingsContext context;
    UserConfig config(&context);
    // A value that is neither the default 10 nor the 5 in the files, so the result shows where
    // GridX came from.
    config.userSettings.GridX = 33.0;
    // The three files opened, whatever they hold.
    const QDate before = QDate::currentDate();
    QVERIFY(config.loadUserSettings("anna"));
    const QDate after = QDate::currentDate();
    QCOMPARE(config.userSettings.GridX, gridX);
    QCOMPARE(config.shortcutGroups.File.value("ReadDoc"), readDoc);

    // A damaged file was once written over with defaults at the next save: it is kept beside the
    // new one, with its bytes, and said once.
    QFETCH(QStringList, kept);
    // The test writes garbage into the measure file in each row, so that file is always among
    // those kept.
    kept << "anna_Mesures.xml";
    const QMap<QString, QByteArray> bytes{
        {"anna.xml", settingsFile}, {"anna_Keys.xml", keysFile}, {"anna_Mesures.xml", "garbage"}};
    const QStringList notes = config.takeLoadNotes();
    // One note for each damaged file, and none for a file that is merely missing, such as the
    // functor file here.
    QCOMPARE(notes.size(), kept.size());
    QMap<QString, QString> copies;
    for (const QString &name : std::as_const(kept)) {
        // Named by the day it was kept, either side of midnight.
        QString copy = settings + "/" + name + ".damaged-" + after.toString(Qt::ISODate);
        if (!QFile::exists(copy))
            copy = settings + "/" + name + ".damaged-" + before.toString(Qt::ISODate);
        copies.insert(name, copy);
        QFile file(copy);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(copy));
        QCOMPARE(file.readAll(), bytes.value(name));
        const QString note = "Settings file " + name + " is damaged: kept as " + copy + ", defaults in use";
        QVERIFY2(notes.contains(note), qPrintable(notes.join('\n')));
    }
    // Taking the notes also empties the list, so the same message is not shown twice.
    QCOMPARE(config.takeLoadNotes(), QStringList());
    // A second load of the same damaged files makes no second copy.
    UserConfig again(&context);
    static_cast<void>(again.loadUserSettings("anna")); // the state below is what counts
    // The copy from the first load is still there and serves again; otherwise each start would add
    // another file until the next save.
    QCOMPARE(QDir(settings).entryList({"*.damaged-*"}).size(), kept.size());
    // This save replaces the damaged originals. The loop below checks that the new files can be
    // parsed and that the copies still hold the old bytes.
    QVERIFY(config.saveUserSettings("anna"));
    for (const QString &name : std::as_const(kept)) {
        QVERIFY(wellFormed(settings + "/" + name));
        QFile file(copies.value(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes.value(name));
    }
}

// Where no copy can be made, the damaged file is not written over and the note says so.
void tst_UserSettings::damagedFileThatCannotBeKeptStays()
{
    // The text stops inside an attribute, so it cannot be parsed. It is 250 bytes long, well over
    // the 64 allowed during the load, so a full copy cannot be written; a shorter text might be
    // copied after all.
    const QByteArray damaged = "<Optrix><application><settings GridX=\"5\" DocPath=\"" + QByteArray(200, 'x');
    writeFile(settings + "/anna.xml", damaged);
    FakeSettingsContext context;
    UserConfig config(&context);
    // Root passes every permission check, so the copy is made to fail by a file size limit.
    QVERIFY(underFileSizeLimit([&] { static_cast<void>(config.loadUserSettings("anna")); }));
    // A copy that failed halfway must not stay behind either, as it would later pass for a
    // complete one.
    QCOMPARE(QDir(settings).entryList({"*.damaged-*"}), QStringList());
    const QStringList notes = config.takeLoadNotes();
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.first().startsWith("Settings file anna.xml is damaged and could not be kept aside"),
             qPrintable(notes.first()));
    // The size limit is already lifted, so this refusal comes from what the load found out and not
    // from a write that failed.
    QVERIFY(!config.saveUserSettings("anna"));
    QFile file(settings + "/anna.xml");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), damaged);
    // The other files are written as usual.
    QVERIFY(wellFormed(settings + "/anna_Keys.xml"));
}

void tst_UserSettings::unopenableFileStays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("mode 000") << "mode 000";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a FIFO") << "fifo";
}

// A settings file that is there but cannot be opened is no missing file: the session runs on
// defaults, says so, and never writes them over the operator's file.
void tst_UserSettings::unopenableFileStays()
{
    QFETCH(QString, kind);
    const QString path = settings + "/anna.xml";
    const QByteArray own = "<?xml version=\"1.0\"?>\n<Optrix><application><settings GridX=\"7\"/></application></Optrix>\n";
    // Three things that can stand in the file's place: a folder with its name, a FIFO, or an
    // ordinary file without any permission bits.
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "fifo") {
        QVERIFY(QDir().mkpath(settings));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QVERIFY(QDir().mkpath(settings));
        writeFile(path, own);
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    // The FIFO is never opened for reading: a reader would wait in its open for ever.
    std::unique_ptr<FifoWatch> watch(kind == "fifo" ? new FifoWatch(path) : nullptr);
    FakeSettingsContext context;
    UserConfig config(&context);
    const QStringList notes = loadNotesAsAnyAccount(config);
    {
        // The block ends the guard right after the save, so that the checks below run with the
        // account's normal rights.
        const WithoutFileOverride asAnyAccount;
        // Differs from the 7 in the operator's file, so a file that was written over would no
        // longer match.
        config.userSettings.GridX = 9;
        // False because anna.xml was left out, although the other files are written.
        QVERIFY(!config.saveUserSettings("anna"));
    }
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.first().startsWith("Settings file anna.xml cannot be opened ("), qPrintable(notes.first()));
    QVERIFY2(notes.first().contains("defaults in use"), qPrintable(notes.first()));
    if (kind == "folder") {
        QVERIFY(QFileInfo(path).isDir());
    } else if (kind == "fifo") {
        // Still there and still no regular file: the save did not replace the FIFO.
        QVERIFY(!QFileInfo(path).isFile() && QFileInfo::exists(path));
        QVERIFY(!watch->opened());
    } else {
        // The permission bits are checked before they are changed. Had the save put a new file in
        // place, the owner would normally have access to it.
        QVERIFY(!(QFileInfo(path).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner)));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), own);
    }
    // The other files are written as usual.
    QVERIFY(wellFormed(settings + "/anna_Keys.xml"));
}

// A Settings folder that cannot be written is said at the start, not found out at exit.
void tst_UserSettings::readOnlySettingsFolderSaid()
{
    QVERIFY(QDir().mkpath(settings));
    // The owner may list and enter the folder but not create or remove anything in it.
    QVERIFY(QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    FakeSettingsContext context;
    UserConfig config(&context);
    const QStringList notes = loadNotesAsAnyAccount(config);
    // Write access is given back before the first check, because a failed check leaves the
    // function at once and the next init() has to be able to empty this folder.
    QVERIFY(QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.first().startsWith("The Settings folder " + QDir::toNativeSeparators(settings) + " cannot be written ("),
             qPrintable(notes.first()));
    // Hidden entries are listed too, so a file created only to find out whether the folder can be
    // written would be noticed.
    QCOMPARE(QDir(settings).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A missing functor file and a damaged one end differently: the first gives all 55 functors, the
// second an empty table, which the next save then writes out as 55 functors switched on.
void tst_UserSettings::functorFileMissingOrDamaged()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    static_cast<void>(config.loadUserSettings("anna")); // the state below is what counts
    QCOMPARE(config.functorMap.size(), 55);

    writeFile(settings + "/anna_Functors.xml", "<Optrix><application>");
    UserConfig damaged(&context);
    static_cast<void>(damaged.loadUserSettings("anna")); // the state below is what counts
    QVERIFY(damaged.functorMap.isEmpty());
    // The next save offers everything again.
    QVERIFY(damaged.saveUserSettings("anna"));
    QCOMPARE(xpath(settings + "/anna_Functors.xml", "count(//settings/@*[. = '1'])"), QString("55"));
}

void tst_UserSettings::readOnlyFileReplaced()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    QVERIFY(config.saveUserSettings("anna"));
    const QString path = settings + "/anna.xml";
    // Read-only for everybody, but still readable. Unlike a file that cannot be opened, this one
    // does not hold back the save: it is replaced, and the owner can write to the new file.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    config.userSettings.GridX = 7;
    QVERIFY(config.saveUserSettings("anna"));
    QCOMPARE(xpath(path, "string(//settings/@GridX)"), QString("7"));
    QVERIFY(QFile::permissions(path) & QFileDevice::WriteOwner);
}

// Saves 7, then tries to save 8 while no file may grow past 64 bytes. Reading 7 afterwards shows
// that the old file was not emptied or cut short before the new content was complete.
void tst_UserSettings::failedWriteKeepsPreviousFile()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    config.userSettings.GridX = 7;
    QVERIFY(config.saveUserSettings("anna"));
    config.userSettings.GridX = 8;
    // Root passes every permission check, so the write is made to fail by a file size limit.
    bool written = true;
    QVERIFY(underFileSizeLimit([&] { written = config.saveUserSettings("anna"); }));
    QVERIFY(!written);
    QCOMPARE(xpath(settings + "/anna.xml", "string(//settings/@GridX)"), QString("7"));
    QCOMPARE(xpath(settings + "/anna_Keys.xml", "string(//settings/@mFile)"), QString("18"));
    // A file opened for writing and emptied before the failure would have size 0 here.
    QVERIFY(QFile(settings + "/maincfg.cfg").size() > 0);
}

// A control character typed into a setting once made the whole file unreadable at the next start.
void tst_UserSettings::controlCharacterSurvivesRestart_data()
{
    // The first column is the text as typed, the second what must come back after a restart.
    // Characters that XML 1.0 cannot hold are dropped and the rest of the text stays.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("\\x01 alone") << QString("\x01") << QString("");
    QTest::newRow("\\x01 inside") << QString("dark\x01gray") << QString("darkgray");
    // The length is given because the NUL would otherwise end the string after "a". The literal
    // has six characters, and the seventh counted is its own closing NUL, which is dropped along
    // with the other control characters.
    QTest::newRow("NUL, escape and unit separator") << QString::fromUtf16(u"a\u0000b\u001bc\u001f", 7) << QString("abc");
    QTest::newRow("U+FFFE and U+FFFF") << QString::fromUtf16(u"x\uFFFEy\uFFFF") << QString("xy");
    // Half a surrogate pair stands for no character and cannot be encoded, so it is dropped. The
    // last row is the counterpart: a character beyond U+FFFF takes two such halves, and the pair
    // has to stay whole.
    QTest::newRow("lone surrogate") << QString::fromUtf16(u"p\xD800q") << QString("pq");
    // Characters XML holds stay.
    QTest::newRow("tab, line feed, carriage return")
        << QString("t\tl\nc\r") << QString("t\tl\nc\r");
    QTest::newRow("DEL and C1") << QString::fromUtf16(u"d\u007f\u0085e") << QString::fromUtf16(u"d\u007f\u0085e");
    QTest::newRow("outside the basic plane") << QString::fromUtf16(u"\U0001F600") << QString::fromUtf16(u"\U0001F600");
}

// The same text goes into four places: a plain setting, the middle of a list, a shortcut and a
// shared parameter. Each is written by name into a file that must stay well-formed, and the values
// next to them must not change.
void tst_UserSettings::controlCharacterSurvivesRestart()
{
    QFETCH(QString, typed);
    QFETCH(QString, readBack);
    FakeSettingsContext context;
    UserConfig config(&context);
    config.userSettings.style = typed;
    config.userSettings.docPath = "/data/docs";
    config.userSettings.GridX = 12.5;
    // The text sits between two ordinary folders, so a lost or shifted entry would show in the
    // list.
    config.userSettings.dirList = {"/a", "b" + typed, "/c"};
    config.shortcutGroups.File["ReadDoc"] = "F9" + typed;
    // Shared item parameters are written into the settings file too, for information.
    setCommonParams("noteText", QVariant(typed));
    QVERIFY(config.saveUserSettings("anna"));
    for (const QString name : {"anna.xml", "anna_Keys.xml"})
        QVERIFY2(wellFormed(settings + '/' + name), qPrintable(name));

    FakeSettingsContext other;
    UserConfig loaded(&other);
    QVERIFY(loaded.loadUserSettings("anna"));
    QCOMPARE(loaded.userSettings.style, readBack);
    QCOMPARE(loaded.userSettings.docPath, QString("/data/docs"));
    QCOMPARE(loaded.userSettings.GridX, 12.5);
    QCOMPARE(loaded.userSettings.dirList, QStringList({"/a", "b" + readBack, "/c"}));
    QCOMPARE(loaded.shortcutGroups.File.value("ReadDoc"), "F9" + readBack);
    QCOMPARE(loaded.shortcutGroups.File.value("SaveDoc"), config.shortcutGroups.File.value("SaveDoc"));
}

// Files that earlier builds wrote with the character raw, or that were edited by hand: only the
// value that holds it is lost.
void tst_UserSettings::damagedValueSkippedAlone_data()
{
    QTest::addColumn<QByteArray>("settingsFile");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<QString>("style");
    QTest::addColumn<double>("gridX");
    QTest::addColumn<QStringList>("dirList");
    // The start common to the rows holds valid values around the damaged one. DIR1 comes from each
    // row, so a list without "/b" means that DIR1 alone was skipped.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Optrix version=\"0.1\">\n <application>\n"
                            "  <settings GridX=\"5\" DIRCOUNT=\"3\" DIR0=\"/a\" DIR2=\"/c\" ";
    const QByteArray tail = "/>\n </application>\n</Optrix>\n";
    QTest::newRow("raw \\x01 in style") << head + "style=\"dark\x01gray\" DIR1=\"/b\"" + tail << QStringList{"style"}
                                         << "oxStyle" << 5.0 << QStringList{"/a", "/b", "/c"};
    // The literal is split after \x02 because the "b" that follows is a hexadecimal digit and
    // would be read as part of the escape.
    QTest::newRow("raw controls in two values")
        << head + "style=\"\x1b\" DIR1=\"/\x02" "b\"" + tail << QStringList{"DIR1", "style"} << "oxStyle" << 5.0
        << QStringList{"/a", "/c"};
    // The length of 21 is needed because the text contains a NUL, at which a plain string would
    // end; it covers both attributes up to the last quote.
    QTest::newRow("raw NUL") << head + QByteArray("style=\"a\0b\" DIR1=\"/b\"", 21) + tail << QStringList{"style"}
                             << "oxStyle" << 5.0 << QStringList{"/a", "/b", "/c"};
    // A reference to a forbidden character is as illegal in XML 1.0 as the raw byte, so looking
    // for raw bytes alone would miss it.
    QTest::newRow("reference to \\x01") << head + "style=\"dark&#x1;gray\" DIR1=\"/b\"" + tail << QStringList{"style"}
                                        << "oxStyle" << 5.0 << QStringList{"/a", "/b", "/c"};
    QTest::newRow("decimal reference to NUL") << head + "style=\"&#0;\" DIR1=\"/b\"" + tail << QStringList{"style"}
                                              << "oxStyle" << 5.0 << QStringList{"/a", "/b", "/c"};
    // The references to tab and to character 65 are legal. They have to be resolved to "a", tab,
    // "bA" and not taken for damage.
    QTest::newRow("allowed references kept") << head + "style=\"a&#x9;b&#65;\" DIR1=\"/b\"" + tail << QStringList()
                                             << "a\tbA" << 5.0 << QStringList{"/a", "/b", "/c"};
    // Damage of any other kind still costs the whole file.
    QTest::newRow("control character in a truncated file")
        << QByteArray("<Optrix><application><settings GridX=\"5\" style=\"\x01\"") << QStringList() << "oxStyle"
        << 33.0 << QStringList();
}

void tst_UserSettings::damagedValueSkippedAlone()
{
    QFETCH(QByteArray, settingsFile);
    QFETCH(QStringList, skipped);
    QFETCH(QString, style);
    QFETCH(double, gridX);
    QFETCH(QStringList, dirList);
    const QString path = settings + "/anna.xml";
    writeFile(path, settingsFile);
    // Makes sure the row really tests something: an ordinary parser must refuse the file as it
    // stands.
    if (!skipped.isEmpty())
        QVERIFY(!wellFormed(path));
    // Each expected warning is announced beforehand. The test fails if one of them does not
    // appear.
    for (const QString &name : std::as_const(skipped))
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QString("Settings file %1: the value of %2 holds a control character and is "
                                                "ignored").arg(path, name)));
    // The pattern matches any warning that has text, so one that was not announced above fails the
    // test. The truncated file must therefore pass without a single warning.
    QTest::failOnWarning(QRegularExpression("."));
    FakeSettingsContext context;
    UserConfig config(&context);
    config.userSettings.GridX = 33.0;
    static_cast<void>(config.loadUserSettings("anna")); // the state below is what counts
    QCOMPARE(config.userSettings.style, style);
    QCOMPARE(config.userSettings.GridX, gridX);
    QCOMPARE(config.userSettings.dirList, dirList);

    // The next closing writes a file that other programs read.
    QVERIFY(config.saveUserSettings("anna"));
    QVERIFY(wellFormed(path));
}

// With an ending added, such an identifier would reach a file that is not its own: "anna_Keys" and
// ".xml" give the file with anna's shortcuts, and "../escaped" leaves the Settings folder.
void tst_UserSettings::unsafeIdentifierWritesNothing_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::newRow("outside the Settings folder") << "../escaped";
    QTest::newRow("another user's shortcut file") << "anna_Keys";
    QTest::newRow("another user's functor file") << "anna_Functors";
    QTest::newRow("another user's measure-parameter file") << "anna_Mesures";
    QTest::newRow("the login password file") << "logins";
}

void tst_UserSettings::unsafeIdentifierWritesNothing()
{
    QFETCH(QString, identifier);
    FakeSettingsContext context;
    UserConfig anna(&context);
    anna.userSettings.userName = "anna";
    // F9 differs from the built-in Ctrl+R, so defaults written over anna's shortcuts would be
    // seen.
    anna.shortcutGroups.File["ReadDoc"] = "F9";
    QVERIFY(anna.saveUserSettings("anna"));
    QVERIFY(QFile::remove(settings + "/maincfg.cfg"));
    // Maps each file name to its bytes, so that files added, removed or changed all show in one
    // comparison. maincfg.cfg is left out, as it belongs to no single user.
    auto contents = [this] {
        QMap<QString, QByteArray> files;
        for (const QString &name : QDir(settings).entryList(QDir::Files)) {
            QFile f(settings + '/' + name);
            if (name != "maincfg.cfg" && f.open(QIODevice::ReadOnly))
                files.insert(name, f.readAll());
        }
        return files;
    };
    const QMap<QString, QByteArray> before = contents();

    UserConfig config(&context);
    config.userSettings.userName = identifier;
    QVERIFY(!config.saveUserSettings(identifier));
    QVERIFY(!config.loadUserSettings(identifier));
    // The places where "../escaped" would have ended up, one level above the Settings folder.
    QVERIFY(!QFile::exists(ProgramFolders::path("escaped.xml")));
    QVERIFY(!QFile::exists(ProgramFolders::path("escaped.cfg")));
    QCOMPARE(contents(), before);
    QCOMPARE(xpath(settings + "/anna_Keys.xml", "string(//settings/@ReadDoc)"), QString("F9"));
}

void tst_UserSettings::unreadableTextFileStays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    // Two files and four obstacles give eight rows; the same rule has to hold for the start-up
    // file and for the user's own.
    for (const char *name : {"maincfg.cfg", "anna.cfg"}) {
        QTest::addRow("%s, mode 000", name) << name << "mode 000";
        QTest::addRow("%s, a FIFO", name) << name << "fifo";
        QTest::addRow("%s, a link to /dev/zero", name) << name << "zero";
        QTest::addRow("%s, over the size limit", name) << name << "large";
    }
}

// The start-up and user text files follow the rule of the XML files: one that is there but cannot
// be read is said, with its name, and the session's defaults never replace it.
void tst_UserSettings::unreadableTextFileStays()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QVERIFY(QDir().mkpath(settings));
    const QString path = settings + '/' + name;
    QByteArray own = "Optrix v1.04.00 x\nLANGUAGE=fr\nUSER=anna\nCOM=3\n";
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "zero") {
        // Reading from /dev/zero never comes to an end, so a load that simply read to the end of
        // the file would hang here.
        QVERIFY(QFile::link("/dev/zero", path));
    } else {
        // The filler alone is as long as the limit, so together with the text before it the file
        // is certainly over.
        if (kind == "large")
            own += QByteArray(ConfigFiles::maxTextBytes, '#');
        writeFile(path, own);
        if (kind == "mode 000")
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    // The watch has to exist before the load, or an opening during the load would go unseen.
    const std::unique_ptr<FifoWatch> watch(kind == "fifo" ? new FifoWatch(path) : nullptr);
    FakeSettingsContext context;
    UserConfig config(&context);
    const QStringList notes = loadNotesAsAnyAccount(config);
    {
        const WithoutFileOverride asAnyAccount;
        config.userSettings.userName = "anna";
        // The planted file says COM=3, so 6 tells this session's value from the old one, both in
        // the file that must stay and in the one that is written.
        config.userSettings.comPort = 6;
        QVERIFY(!config.saveUserSettings("anna"));
    }
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.first().startsWith("Settings file " + name + " cannot be opened ("), qPrintable(notes.first()));
    QVERIFY2(notes.first().contains("not saved in it"), qPrintable(notes.first()));
    // Held, not a failed write: nothing was tried on it.
    QCOMPARE(config.unsavedFiles(), QStringList());
    if (kind == "fifo") {
        // The link test matters because file checks follow links: the entry itself must still be
        // the FIFO.
        QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        QVERIFY(!watch->opened());
    } else if (kind == "zero") {
        // The link still points to the device, so it was neither replaced by a file nor removed.
        QCOMPARE(QFileInfo(path).symLinkTarget(), QString("/dev/zero"));
    } else {
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), own);
    }
    // The other text file is written as usual.
    const QString other = settings + (name == "maincfg.cfg" ? "/anna.cfg" : "/maincfg.cfg");
    QFile written(other);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("COM=6\n"));
}

// The longest identifier admitted still names files the file system takes, a damaged file's copy
// kept aside included: its settings come back at the next start.
void tst_UserSettings::longestIdentifierKeepsItsSettings()
{
    // The limit is counted in bytes. The letter n takes one byte in UTF-8, so the number of
    // characters equals the number of bytes, and one letter more is already refused.
    const QString identifier(ConfigFiles::maxUserNameBytes, QLatin1Char('n'));
    QVERIFY(ConfigFiles::userNameProblem(identifier).isEmpty());
    QVERIFY(!ConfigFiles::userNameProblem(identifier + 'n').isEmpty());
    FakeSettingsContext context;
    {
        UserConfig config(&context);
        config.userSettings.userName = identifier;
        config.userSettings.GridX = 9;
        config.userSettings.comPort = 4;
        QVERIFY(config.saveUserSettings(identifier));
    }
    UserConfig again(&context);
    QVERIFY(again.loadUserSettings(identifier));
    QCOMPARE(again.userSettings.GridX, 9);
    QCOMPARE(ConfigFiles::keyValue(QString::fromUtf8(readAll(settings + '/' + identifier + ".cfg")), "COM="),
             QString("4"));
    // A damaged functor file is kept aside under the longest name the user's files take.
    writeFile(settings + '/' + identifier + "_Functors.xml", "<Optrix><application>");
    UserConfig damaged(&context);
    static_cast<void>(damaged.loadUserSettings(identifier)); // the note below is what counts
    const QStringList notes = damaged.takeLoadNotes();
    QCOMPARE(notes.size(), 1);
    // The other wording, "could not be kept aside", would mean that the name had become too long
    // for the copy.
    QVERIFY2(notes.first().contains(": kept as "), qPrintable(notes.first()));
}

QTEST_MAIN(tst_UserSettings)
#include "tst_usersettings.moc"
