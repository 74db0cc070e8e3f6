// Camera settings files written from a simulated device and applied back to it.
#include "camerainfos.h"
#include "camerapropertytable.h"
#include "camerasettingsfile.h"
#include "grabdex.h"
#include "guardedxml.h"
#include "safesave.h"
#include "capture/simulatedcamera.h"

#include <linux/videodev2.h>
#include <sys/resource.h>

#include <csignal>

#include <QDomDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Points into the string's own UTF-16 buffer, so the result is valid only while that string lives.
// A temporary may be passed within one call, as open() does, but the pointer must not be kept.
const unsigned short *w(const QString &s) { return reinterpret_cast<const unsigned short *>(s.utf16()); }

// Gives the simulation a single camera and opens it by name. The camera list has to be set first,
// or the engine would have no camera of that name to find. If the engine fails to initialise, &&
// keeps setDevice from running; a negative setDevice result also counts as failure.
bool open(Grabdex &engine, const std::string &name = "Props")
{
    SimulatedCameraSetup cameraSetup;
    cameraSetup.name = name;
    // saveResetLoad sets this control to 5000: inside 2800 to 6500, on a step of 10, and different
    // from the starting 4600, so both the change and the reset can be seen.
    cameraSetup.controls.push_back({V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance", 2800, 6500, 10, 4600, 4600});
    cameraSetup.controls.push_back({V4L2_CID_AUTO_WHITE_BALANCE, "Auto White Balance", 0, 1, 1, 0, 0});
    SimulatedCamera::setCameras({cameraSetup});
    int format = 0;
    return engine.OnInitGrabdex(nullptr, nullptr, nullptr)
        && engine.setDevice(w(QString::fromStdString(name)), &format, false) >= 0;
}

// Starts from a fresh record each time, so two readings can be compared whole with nothing left
// over from an earlier one.
cameraInfos readDevice(Grabdex &engine)
{
    cameraInfos record;
    CameraPropertyTable::settingsFromCamera(engine, record);
    return record;
}

bool writeText(const QString &path, const QByteArray &text) { return SafeSave::writeFile(path, text); }

} // namespace

// Each test opens its own engine; only the folder is shared. Tests therefore write files of
// different names, and missing.cam must never be written, since notCameraFiles relies on its
// absence.
class tst_CameraSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests, so the variable is set before the first Grabdex exists.
    void initTestCase() { qputenv("OPTRIX_CAPTURE", "simulated"); }
    // Runs after every test function and every data row, also after a failure. The test's local
    // engine is already destroyed by then, so the camera list is not changed under an open device.
    void cleanup() { SimulatedCamera::setCameras({SimulatedCameraSetup{}}); }
    void saveResetLoad();
    void otherToolsReadIt();
    void modelMismatchAsks();
    void onlyPresentIntegersAct();
    void notCameraFiles_data();
    void notCameraFiles();
    void blockCameraValuesComeBack();
    void plainFileNames_data();
    void plainFileNames();
    void failedWriteKeepsTheOldFile();

private:
    QTemporaryDir m_dir;
};

// Takes the settings through a full circle: change the device, write the file, put the defaults
// back, read the file, and compare the device with its state at the time of writing.
void tst_CameraSettingsFile::saveResetLoad()
{
    Grabdex engine;
    QVERIFY(open(engine));
    const cameraInfos defaults = readDevice(engine);
    cameraInfos changed = defaults;
    changed.values[0] = 30;    // brightness
    changed.values[1] = 150;   // contrast
    changed.values[18] = 2;    // white balance manual
    changed.values[7] = 5000;
    changed.values[31] = 1;    // vertical flip
    CameraPropertyTable::settingsToCamera(engine, changed, false);
    // Read back from the device instead of reusing `changed`, so the later comparison is with what
    // the device accepted. The brightness check after it rules out a change that never arrived,
    // with which the round trip would prove nothing.
    const cameraInfos saved = readDevice(engine);
    QCOMPARE(saved.values[0], 30);
    // Only the model name is filled in, so the settings in the file have to come from the engine.
    cameraInfos model;
    model.cameraModel = QStringLiteral("Props");
    const QString path = m_dir.filePath(QStringLiteral("props.cam"));
    QVERIFY(writeText(path, CameraSettingsFile::write(engine, model, 4)));

    CameraPropertyTable::settingsToCamera(engine, defaults, false);
    const cameraInfos reset = readDevice(engine);
    // Proves that the reset worked before the file is read; otherwise the final comparison could
    // pass without the file having set anything. Going slot by slot lets a failure name the slot.
    for (int i = 0; i < 48; ++i)
        QVERIFY2(reset.values[i] == defaults.values[i], qPrintable(QStringLiteral("slot %1: %2 / %3").arg(i).arg(reset.values[i]).arg(defaults.values[i])));
    // -1 marks the variable as untouched: reading a file written with 4 must leave it alone, while
    // blockCameraValuesComeBack gets its 6 back.
    int speed = -1;
    QCOMPARE(CameraSettingsFile::read(path, engine, model, false, &speed, nullptr), CameraSettingsFile::ReadResult::Applied);
    QCOMPARE(readDevice(engine), saved);
    QCOMPARE(speed, -1);  // not a block camera's file
}

void tst_CameraSettingsFile::otherToolsReadIt()
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        QSKIP("xmllint is not installed (scripts/setup.sh installs libxml2-utils)");
    Grabdex engine;
    QVERIFY(open(engine));
    cameraInfos model;
    // One letter of each kind: ü exists in ISO-8859-1 and is written as the single byte FC, while
    // Ω does not and has to become the character reference &#x3a9;.
    model.cameraModel = QStringLiteral("Kamera Ω ü");
    const QByteArray text = CameraSettingsFile::write(engine, model, 4);
    QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"));
    QVERIFY(text.contains("Kamera &#x3a9; \xFC"));
    const QString path = m_dir.filePath(QStringLiteral("lint.cam"));
    QVERIFY(writeText(path, text));
    QProcess lint;
    lint.start(xmllint, {QStringLiteral("--noout"), path});
    QVERIFY(lint.waitForFinished(10000));
    QCOMPARE(lint.exitCode(), 0);
    // xmllint's own reading of the model, through its XPath.
    lint.start(xmllint, {QStringLiteral("--xpath"), QStringLiteral("string(//setting/@operatedCameraModel)"), path});
    QVERIFY(lint.waitForFinished(10000));
    // xmllint prints the string as UTF-8 whatever the file's encoding, and adds a line end that
    // trimmed() removes.
    QCOMPARE(QString::fromUtf8(lint.readAllStandardOutput()).trimmed(), QStringLiteral("Kamera Ω ü"));
    // And back through our own reader.
    QString asked;
    // The question comes although `model` holds the same name as the file: what counts is the open
    // device, which is called Props. Answering false ends the read without applying anything.
    CameraSettingsFile::read(path, engine, model, false, nullptr, [&](const QString &m) {
        asked = m;
        return false;
    });
    QCOMPARE(asked, QStringLiteral("Kamera Ω ü"));
}

void tst_CameraSettingsFile::modelMismatchAsks()
{
    Grabdex engine;
    QVERIFY(open(engine));
    cameraInfos other;
    other.cameraModel = QStringLiteral("Other");
    // Changes one slot of a current reading, so the other settings go back as they were. The file
    // then holds brightness 40 while the device is set to 0 below, which tells a refused read (0)
    // from an accepted one (40).
    CameraPropertyTable::settingsToCamera(engine, [&] { cameraInfos c = readDevice(engine); c.values[0] = 40; return c; }(), false);
    const QString path = m_dir.filePath(QStringLiteral("other.cam"));
    QVERIFY(writeText(path, CameraSettingsFile::write(engine, other, 4)));
    cameraInfos c = readDevice(engine);
    c.values[0] = 0;
    CameraPropertyTable::settingsToCamera(engine, c, false);

    QCOMPARE(CameraSettingsFile::read(path, engine, c, false, nullptr, [](const QString &) { return false; }),
             CameraSettingsFile::ReadResult::NotApplied);
    QCOMPARE(readDevice(engine).values[0], 0);
    // Agrees only to the name Other, so a wrong name passed to the question would end in
    // NotApplied.
    QCOMPARE(CameraSettingsFile::read(path, engine, c, false, nullptr, [](const QString &m) { return m == "Other"; }),
             CameraSettingsFile::ReadResult::Applied);
    QCOMPARE(readDevice(engine).values[0], 40);
}

void tst_CameraSettingsFile::onlyPresentIntegersAct()
{
    Grabdex engine;
    QVERIFY(open(engine));
    // The starting values differ from those in the file, so a wrongly applied attribute shows:
    // brightness 10 against -20, gain 50 against 80.
    cameraInfos c = readDevice(engine);
    c.values[0] = 10;
    c.values[1] = 120;
    c.values[9] = 50;
    CameraPropertyTable::settingsToCamera(engine, c, false);
    const cameraInfos before = readDevice(engine);
    // A leading comment, a brightness without flags, a contrast that is no number, a gain set.
    const QString path = m_dir.filePath(QStringLiteral("partial.cam"));
    QVERIFY(writeText(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                            "<OptrixCamera version=\"0.1\"><camera><!-- written by hand -->\n"
                            "<setting operatedCameraModel=\"Props\" Brightness=\"-20\" Contrast=\"x\" ContrastFlag=\"2\""
                            " Gain=\"80\" GainFlag=\"2\"/></camera></OptrixCamera>\n"));
    QCOMPARE(CameraSettingsFile::read(path, engine, c, false, nullptr, nullptr), CameraSettingsFile::ReadResult::Applied);
    // Comparing the whole record also catches side effects. Brightness stays 10 for want of its
    // flag, contrast stays 120 because x is no integer despite its flag, and only the gain moves,
    // to 80.
    cameraInfos expected = before;
    expected.values[9] = 80;
    QCOMPARE(readDevice(engine), expected);
    QCOMPARE(c.values[0], 10);  // no itemValue attributes: the record keeps its values
}

// Unreadable stands for text that does not parse or is refused for its depth or size;
// NotACameraFile for well-formed XML lacking the expected root, camera or setting.
void tst_CameraSettingsFile::notCameraFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    QTest::newRow("not XML") << QByteArray("<OptrixCamera><camera>") << int(CameraSettingsFile::ReadResult::Unreadable);
    QTest::newRow("other root") << QByteArray("<Calibration><camera><setting Brightness=\"1\"/></camera></Calibration>")
                                << int(CameraSettingsFile::ReadResult::NotACameraFile);
    // The setting is there but directly under the root, so finding one anywhere in the tree is not
    // enough.
    QTest::newRow("no camera") << QByteArray("<OptrixCamera><setting Brightness=\"1\"/></OptrixCamera>")
                               << int(CameraSettingsFile::ReadResult::NotACameraFile);
    QTest::newRow("no setting") << QByteArray("<OptrixCamera><camera/></OptrixCamera>")
                                << int(CameraSettingsFile::ReadResult::NotACameraFile);
    // Otherwise good files, refused before a tree is built: nested deeper than any of our files
    // (where the reader does not look; unguarded, the DOM took seconds over it), or larger than a
    // camera file may be.
    const QByteArray good("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<OptrixCamera><camera>"
                          "<setting Brightness=\"1\" BrightnessFlag=\"2\"/></camera></OptrixCamera>\n");
    QByteArray deep = good;
    // Every <x> is closed again, so the text stays well-formed and depth alone is the reason to
    // refuse it.
    deep.insert(deep.indexOf("</camera>"), QByteArray("<x>").repeated(50000) + QByteArray("</x>").repeated(50000));
    QTest::newRow("nested 50,000 levels") << deep << int(CameraSettingsFile::ReadResult::Unreadable);
    QByteArray large = good;
    // The padding alone is as long as the limit, so with the text around it the file exceeds the
    // limit whatever its value. Spaces there leave the XML well-formed.
    large.insert(large.indexOf("</camera>"), QByteArray(qsizetype(GuardedXml::cameraSettingsBytes), ' '));
    QTest::newRow("larger than a camera file") << large << int(CameraSettingsFile::ReadResult::Unreadable);
}

void tst_CameraSettingsFile::notCameraFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    Grabdex engine;
    QVERIFY(open(engine));
    const QString path = m_dir.filePath(QStringLiteral("bad.cam"));
    QVERIFY(writeText(path, text));
    bool asked = false;
    cameraInfos c;
    // The assignment in the lambda is intended: it records that the question was asked and agrees
    // to it. A bad file must be turned down before the user is asked anything.
    QCOMPARE(int(CameraSettingsFile::read(path, engine, c, false, nullptr, [&](const QString &) { return asked = true; })), result);
    QVERIFY(!asked);
    QCOMPARE(int(CameraSettingsFile::read(m_dir.filePath(QStringLiteral("missing.cam")), engine, c, false, nullptr, nullptr)),
             int(CameraSettingsFile::ReadResult::Unreadable));
}

// For a file written with 6 the values come from the record, not from the device, and return to a
// record. Each slot gets its own number, 100 to 126, so swapped slots would show.
void tst_CameraSettingsFile::blockCameraValuesComeBack()
{
    Grabdex engine;
    QVERIFY(open(engine));
    cameraInfos block;
    block.cameraModel = QStringLiteral("Props");
    block.count = 27;
    for (int i = 0; i < 27; ++i)
        block.values[i] = 100 + i;
    const QString path = m_dir.filePath(QStringLiteral("block.cam"));
    QVERIFY(writeText(path, CameraSettingsFile::write(engine, block, 6)));
    cameraInfos back;
    int speed = 0;
    QCOMPARE(CameraSettingsFile::read(path, engine, back, false, &speed, nullptr), CameraSettingsFile::ReadResult::Applied);
    QCOMPARE(speed, 6);
    for (int i = 0; i < 27; ++i)
        QCOMPARE(back.values[i], 100 + i);
}

void tst_CameraSettingsFile::plainFileNames_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    // Each slash becomes an underscore, which leaves the dots harmless as part of a longer name.
    QTest::newRow("folders") << "Kamera Ω/../x" << "Kamera Ω_.._x";
    // Without a slash this would still name the parent folder, so here the dots themselves are
    // replaced.
    QTest::newRow("parent") << ".." << "__";
    QTest::newRow("backslash and colon") << "C:\\cam" << "C__cam";
    QTest::newRow("empty") << "" << "camera";
    QTest::newRow("plain") << "USB Camera #2" << "USB Camera #2";
}

void tst_CameraSettingsFile::plainFileNames()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QCOMPARE(CameraSettingsFile::plainFileName(model), name);
}

void tst_CameraSettingsFile::failedWriteKeepsTheOldFile()
{
    const QString path = m_dir.filePath(QStringLiteral("kept.cam"));
    QVERIFY(writeText(path, "old"));
    // A file-size limit makes the write fail half way, as a full disk would.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Only the soft limit is lowered; a process without privileges could not raise the hard one
    // again. 16 bytes still hold the old content but not the 4096 to be written.
    small.rlim_cur = 16;
    // By default this signal ends the process; ignored, it lets the write return an error instead.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = writeText(path, QByteArray(4096, 'n'));
    // The limit holds for the whole process, so it is lifted before any check: a failing QVERIFY
    // returns at once and would leave it in force for later writes.
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(!written);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
}

QTEST_MAIN(tst_CameraSettingsFile)
#include "tst_camerasettingsfile.moc"
