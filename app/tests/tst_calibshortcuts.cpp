/*
 * Checks, with Qt Test, how a tool panel remembers a calibration file name per shortcut button,
 * loads that file on a click, and runs a chosen saving mode. Before a test function or data row
 * runs, init() builds a fresh data folder with two calibration files and a scene. The tests
 * prepare name files or menu choices, build a panel with makePanel() and click its buttons.
 * Results are read from three shared places: the calls logged by the fake host, the recorded
 * warnings and the global calibration. A panel must be built after the name file it is meant to
 * pick up.
 */
#include "calibration.h"
#include "dockpages/calibshortcutfiles.h"
#include "dockpages/processhost.h"
#include "dockpages/toolbarprocess.h"
#include "homefixture.h"
#include "mainscene.h"
#include "framework/itemfactory.h"
#include "menuentries.h"
#include "processingfactory.h"
#include "questionlog.h"
#include "runfixture.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "testfiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Counts what the panel asks of the window.
class RecordingHost : public ProcessHost
{
public:
    // Kept in call order, with arguments written into the text, so one list comparison checks
    // which calls came, how often and in what sequence.
    QStringList calls;
    void saveDoc() override { calls << QStringLiteral("saveDoc"); }
    void instantSaveDoc() override { calls << QStringLiteral("instantSaveDoc"); }
    void saveImage() override { calls << QStringLiteral("saveImage"); }
    void instantSaveImage() override { calls << QStringLiteral("instantSaveImage"); }
    void streamHTTP(int kind) override { calls << QStringLiteral("streamHTTP %1").arg(kind); }
    void calibrationLoaded() override { calls << QStringLiteral("calibrationLoaded"); }
};

// Names of the marked entries of a shortcut menu.
QStringList marked(QMenu* menu)
{
    QStringList names;
    // An entry counts as marked when it has an icon; names come back in menu order, and a menu
    // without marks gives an empty list.
    for (QAction* action : menu->actions())
        if (!action->icon().isNull())
            names << action->text();
    return names;
}

} // namespace

// The two calibration shortcuts and the saving modes of the Tools page.
class tst_CalibShortcuts : public QObject, private HomeFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void parseName_data();
    void parseName();
    void chosenNameIsTheWholeFile();
    void exactNameLoads();
    void partOfANameLoadsNothing_data();
    void partOfANameLoadsNothing();
    void refusedFileWarnsAndKeepsTheCalibration_data();
    void refusedFileWarnsAndKeepsTheCalibration();
    void savingModes();

private:
    std::unique_ptr<ToolBarProcess> makePanel();
    void writeCalibration(const QString& name, const QString& operation);

    // Outlives the panels, which hold a pointer to it. Its log runs on across several clicks
    // within a test until it is cleared.
    RecordingHost m_host;
    std::unique_ptr<MainScene> m_scene;
    QStringList m_warnings;
};

void tst_CalibShortcuts::initTestCase()
{
    initProcessRuns();
}

// Qt Test runs this before each test function and again for each data row, so a row that deletes
// the Calibrations folder does not affect the next one.
void tst_CalibShortcuts::init()
{
    newDataRoot();
    m_host.calls.clear();
    recordQuestionTexts(m_warnings);
    m_scene = std::make_unique<MainScene>();
    // The folder has to exist before writeCalibration() can create files in it.
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("Calibrations"))));
    // Listed after "Lab.cal" by name, but an unsorted listing may give it first.
    writeCalibration(QStringLiteral("Lab2.cal"), QStringLiteral("second"));
    writeCalibration(QStringLiteral("Lab.cal"), QStringLiteral("first"));
    *globalCalibration = Calibration();
}

void tst_CalibShortcuts::cleanup()
{
    // An empty handler replaces the recording one, so that it does not stay installed after the
    // test.
    setAskOperatorHandler({});
    m_scene.reset();
}

// Each call gives a new panel on the same scene and host, which is how a test imitates a restart:
// only what was stored on disk can carry a choice over.
std::unique_ptr<ToolBarProcess> tst_CalibShortcuts::makePanel()
{
    return std::make_unique<ToolBarProcess>(nullptr, 0, nullptr, m_scene.get(), &m_host);
}

void tst_CalibShortcuts::writeCalibration(const QString& name, const QString& operation)
{
    Calibration calibration;
    calibration.operationName = operation;
    // Gives the two files different scales: "first" yields 5 and "second" yields 6.
    calibration.pixelsPerMM = operation.size();
    QString path = m_home->filePath(QStringLiteral("Calibrations/") + name);
    // A failed QVERIFY returns from this helper only; the test is marked as failed, but init()
    // carries on with its next line.
    QVERIFY(calibration.writeFile(path));
}

// An empty expected name means that nothing usable was found: the bytes were empty, held a path
// separator or control character, were "..", or were too long.
void tst_CalibShortcuts::parseName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QByteArray("Lab.cal") << "Lab.cal";
    QTest::newRow("first line, CRLF") << QByteArray("Lab.cal\r\nOther.cal") << "Lab.cal";
    // The bytes c3 a9 are one character in UTF-8, so the name must be decoded as such and not byte
    // by byte.
    QTest::newRow("UTF-8") << QByteArray("Mikroskop \xc3\xa9.cal") << QString::fromUtf8("Mikroskop \xc3\xa9.cal");
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("climbs out") << QByteArray("../Settings/maincfg.cfg") << "";
    QTest::newRow("backslash") << QByteArray("..\\x.cal") << "";
    QTest::newRow("dot dot") << QByteArray("..") << "";
    QTest::newRow("control character") << QByteArray("a\tb.cal") << "";
    // The longest accepted name is 255 bytes; the next row, one byte longer, must be refused as a
    // whole, not cut short.
    QTest::newRow("255 bytes") << QByteArray(255, 'a') << QString(255, QLatin1Char('a'));
    QTest::newRow("256 bytes") << QByteArray(256, 'a') << "";
}

void tst_CalibShortcuts::parseName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QCOMPARE(CalibShortcutFiles::parseName(bytes), name);
}

void tst_CalibShortcuts::chosenNameIsTheWholeFile()
{
    auto panel = makePanel();
    QCOMPARE(panel->toolButtonCALIB_1->statusTip(), QStringLiteral("Calibration 1"));
    QVERIFY(!panel->toolButtonCALIB_1->isHidden());
    QCOMPARE(panel->toolButtonCALIB_1->popupMode(), QToolButton::MenuButtonPopup);
    QCOMPARE(marked(panel->calibrationMenu(1)), QStringList());

    // The second round picks the same entry again, which must neither unmark it nor append to the
    // stored name.
    for (int round = 0; round < 2; ++round) {
        QAction* lab = entry(panel->calibrationMenu(1), QStringLiteral("Lab.cal"));
        QVERIFY(lab);
        lab->trigger();
        QCOMPARE(panel->toolButtonCALIB_1->statusTip(), QStringLiteral("Lab.cal"));
        // Only that file, not "Lab2.cal" whose name contains it.
        QCOMPARE(marked(panel->calibrationMenu(1)), QStringList{"Lab.cal"});
        QCOMPARE(panel->toolButtonCALIB_1->menu(), panel->calibrationMenu(1));
        // Exactly the name, no line end; the same again after a second choice.
        const QString expected = m_home->filePath(QStringLiteral("expected"));
        writeFile(expected, "Lab.cal");
        // cmp exits with 0 only when both files match byte for byte. If it cannot be started,
        // execute() returns a negative value and the check fails too.
        QCOMPARE(QProcess::execute(QStringLiteral("cmp"), {m_home->filePath(QStringLiteral("Calib1.txt")), expected}),
                 0);
    }
    // A choice for the first button must leave the second one's file uncreated.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("Calib2.txt"))));

    // The next start reads it back.
    auto next = makePanel();
    QCOMPARE(next->toolButtonCALIB_1->statusTip(), QStringLiteral("Lab.cal"));
    QCOMPARE(next->toolButtonCALIB_2->statusTip(), QStringLiteral("Calibration 2"));
    QCOMPARE(marked(next->calibrationMenu(1)), QStringList{"Lab.cal"});
}

void tst_CalibShortcuts::exactNameLoads()
{
    for (const char* name : {"Lab.cal", "Lab2.cal"}) {
        QVERIFY(CalibShortcutFiles::writeName(2, QString::fromLatin1(name)));
        auto panel = makePanel();
        // Drops the call logged in the previous round and anything logged while the panel was
        // built, so the comparison below sees this click alone.
        m_host.calls.clear();
        QTest::mouseClick(panel->toolButtonCALIB_2, Qt::LeftButton);
        QCOMPARE(m_warnings, QStringList());
        QCOMPARE(globalCalibration->operationName,
                 QString::fromLatin1(qstrcmp(name, "Lab.cal") == 0 ? "first" : "second"));
        QCOMPARE(m_host.calls, QStringList{"calibrationLoaded"});
    }
}

void tst_CalibShortcuts::partOfANameLoadsNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("calibrationsFolder");
    // "Lab" is contained in both calibration names, so a search by substring would wrongly load
    // one of them.
    QTest::newRow("part of a name") << QByteArray("Lab") << true;
    QTest::newRow("empty file") << QByteArray("") << true;
    QTest::newRow("no such file") << QByteArray("Gone.cal") << true;
    // The name is valid here, but the folder it would be found in is removed before the panel is
    // built.
    QTest::newRow("no folder") << QByteArray("Lab.cal") << false;
}

void tst_CalibShortcuts::partOfANameLoadsNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, calibrationsFolder);
    writeFile(m_home->filePath(QStringLiteral("Calib1.txt")), file);
    if (!calibrationsFolder)
        QVERIFY(QDir(m_home->filePath(QStringLiteral("Calibrations"))).removeRecursively());
    auto panel = makePanel();
    QTest::mouseClick(panel->toolButtonCALIB_1, Qt::LeftButton);
    QCOMPARE(m_warnings, QStringList{"Smiley|No B1_ calib"});
    // init() reset the global calibration to a default one, so an equal operation name shows that
    // neither file was loaded.
    QCOMPARE(globalCalibration->operationName, Calibration().operationName);
    QCOMPARE(m_host.calls, QStringList());
}

void tst_CalibShortcuts::refusedFileWarnsAndKeepsTheCalibration_data()
{
    QTest::addColumn<QString>("name");
    // This name has the right suffix, so the refusal has to come from the content; the next row
    // has the wrong suffix as well.
    QTest::newRow("not a calibration") << "Broken.cal";
    QTest::newRow("another suffix") << "Notes.txt";
}

void tst_CalibShortcuts::refusedFileWarnsAndKeepsTheCalibration()
{
    QFETCH(QString, name);
    writeFile(m_home->filePath(QStringLiteral("Calibrations/") + name), "<notacalibration/>");
    QVERIFY(CalibShortcutFiles::writeName(1, name));
    // A value found in neither a default calibration nor the files, so both a load and a reset to
    // defaults would be noticed.
    globalCalibration->operationName = QStringLiteral("kept");
    auto panel = makePanel();
    QTest::mouseClick(panel->toolButtonCALIB_1, Qt::LeftButton);
    // One box, naming the file; nothing refreshed as if it had loaded.
    QCOMPARE(m_warnings.size(), 1);
    QVERIFY2(m_warnings.first().contains(name), qPrintable(m_warnings.first()));
    QCOMPARE(globalCalibration->operationName, QStringLiteral("kept"));
    QCOMPARE(m_host.calls, QStringList());
}

void tst_CalibShortcuts::savingModes()
{
    auto panel = makePanel();
    const QStringList texts{"Save Doc", "Instant Doc", "Save Image", "Instant Image", "HTTP Image", "HTTP DocImage"};
    // Parallel to texts: the index is the saving mode, and the two HTTP modes pass their own
    // index, 4 or 5, to the host.
    const QStringList calls{"saveDoc", "instantSaveDoc", "saveImage", "instantSaveImage", "streamHTTP 4",
                            "streamHTTP 5"};
    QStringList shown;
    for (QAction* action : panel->savingMenu()->actions())
        if (action->isVisible())
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(shown, (QStringList{"Save Doc", "Instant Doc", "Save Image", "Instant Image", "-", "HTTP Image",
                                 "HTTP DocImage"}));
    // isHidden() reports the label's own state; isVisible() would also depend on its parents being
    // shown.
    QVERIFY(panel->labelIP->isHidden());
    for (int mode = 0; mode < 6; ++mode) {
        entry(panel->savingMenu(), texts.at(mode))->trigger();
        QCOMPARE(m_host.saveMode(), mode);
        // The button's tool tip follows the choice at once, before any click.
        QCOMPARE(panel->toolButtonSAVE->toolTip(), texts.at(mode));
        // Choosing runs nothing.
        QCOMPARE(m_host.calls.size(), mode);
        // One click adds one call. In mode 3, for example, the log holds three calls before the
        // click and four after it, the last being "instantSaveImage".
        QTest::mouseClick(panel->toolButtonSAVE, Qt::LeftButton);
        QCOMPARE(m_host.calls.last(), calls.at(mode));
        // Hidden through modes 0 to 3, shown from the first HTTP mode on.
        QCOMPARE(panel->labelIP->isHidden(), mode < 4);
    }
    // Once shown, the address stays.
    entry(panel->savingMenu(), texts.at(0))->trigger();
    // Runs mode 0 after the HTTP modes, the case in which the label could have been hidden again.
    QTest::mouseClick(panel->toolButtonSAVE, Qt::LeftButton);
    QVERIFY(!panel->labelIP->isHidden());
}

QTEST_MAIN(tst_CalibShortcuts)
#include "tst_calibshortcuts.moc"
