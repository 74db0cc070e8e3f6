// Every reader of an XML file of ours refuses a file nested deeper than any of our formats, or
// larger than its kind may be, before a tree is built: as it refuses other damage (with its
// message, where it gives one), changing nothing. Each deep file is otherwise acceptable (the
// depth sits where the reader does not look), so only the guard refuses it; unguarded, the DOM
// took minutes over such files. The camera settings file's reader is checked with its other
// damaged files in camera/tests.
#include <QTest>

#include "calibration.h"
#include "config/configfiles.h"
#include "config/userconfig.h"
#include "fakesettingscontext.h"
#include "guardedxml.h"
#include "mainscene.h"
#include "scene/askoperator.h"
#include "scene/fileparser.h"
#include "scene/globalcalibration.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"
#include "shell/cvndialog.h"
#include "shell/updatedescription.h"
#include "testfiles.h"

#include <QTemporaryDir>

#include <functional>

namespace {

// Elements nested `levels` deep, placed where the reader does not look.
QByteArray deep(int levels)
{
    // One level costs seven bytes, three to open and four to close, so deep(2) is <x><x></x></x>
    // and deep(100000) is 700,000 bytes. Each tag is closed again, which keeps the result well
    // formed and leaves depth as its one peculiarity.
    return QByteArray("<x>").repeated(levels) + QByteArray("</x>").repeated(levels);
}

// `bytes` with spaces before its last element's end, so that it is larger than `size`.
QByteArray paddedBeyond(QByteArray bytes, qint64 size)
{
    // The callers pass files whose last "</" closes the root element, so the spaces become white
    // space inside the root and the XML stays well formed.
    const qsizetype end = bytes.lastIndexOf("</");
    // The count makes the result exactly size + 1 bytes: a 200-byte file and a limit of 1000 give
    // 801 spaces and 1001 bytes. The input must hold an end tag and be no larger than the limit.
    bytes.insert(end, QByteArray(qsizetype(size) - bytes.size() + 1, ' '));
    return bytes;
}

// A file larger than `size` with nothing in it: its blocks are never written.
bool writeSparse(const QString &path, qint64 size)
{
    // Truncate drops what an earlier write left under this name, and resize() then sets the length
    // to one byte over the limit. False means the file could not be opened or extended, which the
    // callers turn into an empty Outcome.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size + 1);
}

// The root is level 1 and what withDeep() puts before its end tag starts at level 2, so n inserted
// levels make the file n + 1 deep. The depth rows count on this.
const QByteArray calibrationFile = "<?xml version=\"1.0\"?>\n<QuantivueCalib version=\"0.1\"><calibration>"
                                   "<calib operationName=\"Lens 2\" pixelsPerCalibrationUnit=\"7.5\" calibrationType=\"1\"/>"
                                   "</calibration></QuantivueCalib>\n";
// GridX must differ from the 33 that readUserSettings() sets beforehand, since the change from 33
// to 5 is how that helper sees that the file was read.
const QByteArray settingsFile = "<?xml version=\"1.0\"?>\n<Optrix><application><settings GridX=\"5\"/></application></Optrix>\n";
// The version must not be empty: readUpdateDescription() takes an empty lastVersion as a refusal.
const QByteArray updateReply = "<updates lastVersion=\"r10401\"><description>Faster</description></updates>";

// Gives an empty array when the fixture cannot be opened; guardedFilesAreAccepted() checks for
// that, so a missing fixture shows up there by itself.
QByteArray fixtureDocument()
{
    QFile file(QStringLiteral(OPTRIX_TEST_DATA "/documents/lineandcircle.cvn"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Inserts the nested elements just before the last occurrence of beforeTag, which makes them the
// last child of the element that tag closes. The tag must occur in the file. The work is done on a
// copy, so the shared constants stay as they are for the next row.
QByteArray withDeep(const QByteArray &file, const QByteArray &beforeTag, int levels)
{
    QByteArray out = file;
    out.insert(out.lastIndexOf(beforeTag), deep(levels));
    return out;
}

} // namespace

// Each helper writes a file or takes a reply, hands it to one real reader whose state was set to
// known values first, and reports the result as an Outcome. The test functions then need only a
// reader's name and the bytes.
class tst_XmlReaderGuards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void guardedFilesAreAccepted();
    void refusedWithTheDamageMessage_data();
    void refusedWithTheDamageMessage();
    void depthLimitIsNotReachedByOurFiles();

private:
    // What a reader says about a file, and whether it kept what it had.
    struct Outcome
    {
        // The defaults matter: a helper that could not prepare its files returns an empty Outcome,
        // neither accepted nor unchanged. A refusal test therefore fails on unchanged instead of
        // taking the failed setup for a refusal.
        bool accepted = false;
        QString message;
        bool unchanged = false;
    };
    Outcome readCalibration(const QByteArray &bytes, bool sparse);
    Outcome readUserSettings(const QByteArray &bytes, bool sparse);
    Outcome readDocument(const QByteArray &bytes, bool sparse);
    Outcome previewDocument(const QByteArray &bytes, bool sparse);
    Outcome readUpdateDescription(const QByteArray &bytes, bool sparse);
    // Picks the helper by the name in the "reader" column. When sparse is true, the file helpers
    // ignore bytes and write an empty file one byte over the limit for its kind.
    Outcome read(const QString &reader, const QByteArray &bytes, bool sparse);

    // Replaced by init() before each test function and each data row; letting go of the old
    // directory deletes it with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The texts put to the operator, which is where the calibration reader's message is found.
    QStringList m_questions;
    // The debug output, which is where the user settings reader's message is found.
    QStringList m_debug;
};

namespace {
// Points at m_debug between initTestCase() and cleanupTestCase(), and is null outside them. A
// message handler is a plain function and cannot capture the test object, hence the pointer here.
QStringList *debugLines = nullptr;
QtMessageHandler previousHandler = nullptr;

void recordDebug(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Only debug messages are kept, but every message is passed on, so the test log still shows
    // all of them.
    if (debugLines && type == QtDebugMsg)
        debugLines->append(text);
    previousHandler(type, context, text);
}
} // namespace

void tst_XmlReaderGuards::initTestCase()
{
    createGlobalCalibration();
    // Answering Ok at once keeps a reader's question from waiting for an operator, and the
    // recorded text is later searched for the reason and the file name.
    setAskOperatorHandler([this](const OperatorQuestion &q) {
        m_questions << q.text;
        return QMessageBox::Ok;
    });
    debugLines = &m_debug;
    previousHandler = qInstallMessageHandler(recordDebug);
}

void tst_XmlReaderGuards::cleanupTestCase()
{
    // The message handler and the operator handler both reach into this object, so both are taken
    // out before it is destroyed.
    qInstallMessageHandler(previousHandler);
    debugLines = nullptr;
    setAskOperatorHandler({});
    deleteGlobalCalibration();
}

void tst_XmlReaderGuards::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Clearing both lists for each row keeps the message of one row from satisfying the check of
    // the next.
    m_questions.clear();
    m_debug.clear();
}

tst_XmlReaderGuards::Outcome tst_XmlReaderGuards::readCalibration(const QByteArray &bytes, bool sparse)
{
    QString path = m_dir->filePath(QStringLiteral("lens.cal"));
    // The limit comes from the reader's own class, so the sparse file stays one byte over it if
    // the limit changes.
    if (sparse ? !writeSparse(path, Calibration::maxFileSize) : !writeAll(path, bytes))
        return {};
    Calibration calibration;
    // A recognisable value to lose: calibrationFile would replace it with "Lens 2", so a reader
    // that stored anything before refusing would no longer equal the copy taken here.
    calibration.operationName = QStringLiteral("Before");
    const Calibration before = calibration;
    Outcome outcome;
    outcome.accepted = calibration.readFile(path);
    outcome.message = m_questions.join(QLatin1Char('\n'));
    outcome.unchanged = calibration == before;
    return outcome;
}

tst_XmlReaderGuards::Outcome tst_XmlReaderGuards::readUserSettings(const QByteArray &bytes, bool sparse)
{
    QDir().mkpath(ConfigFiles::settingsFolder());
    // The file name is the identifier given to loadUserSettings() below plus ".xml"; the two must
    // agree or the reader would not look at this file.
    const QString path = ConfigFiles::settingsFolder() + QStringLiteral("/anna.xml");
    if (sparse ? !writeSparse(path, GuardedXml::userSettingsBytes) : !writeAll(path, bytes))
        return {};
    FakeSettingsContext context;
    UserConfig config(&context);
    config.userSettings.GridX = 33.0;
    Outcome outcome;
    static_cast<void>(config.loadUserSettings(QStringLiteral("anna")));
    // The reader's return value is left aside and the setting itself is judged, so accepted and
    // unchanged are exact opposites here. Comparing doubles with != is sound because 33.0 is
    // represented exactly and is only stored and read back.
    outcome.accepted = config.userSettings.GridX != 33.0;
    outcome.message = m_debug.join(QLatin1Char('\n'));
    outcome.unchanged = config.userSettings.GridX == 33.0;
    return outcome;
}

tst_XmlReaderGuards::Outcome tst_XmlReaderGuards::readDocument(const QByteArray &bytes, bool sparse)
{
    const QString path = m_dir->filePath(QStringLiteral("page.cvn"));
    if (sparse ? !writeSparse(path, GuardedXml::documentBytes) : !writeAll(path, bytes))
        return {};
    MainScene scene;
    // A marker rectangle: the scene still having it afterwards is the sign that a refused document
    // did not touch the scene.
    const QRectF rect(0, 0, 33, 44);
    scene.setSceneRect(rect);
    FileParser parser;
    Outcome outcome;
    outcome.accepted = parser.loadDocument(path, &scene);
    outcome.message = parser.errorString();
    outcome.unchanged = scene.sceneRect() == rect;
    return outcome;
}

tst_XmlReaderGuards::Outcome tst_XmlReaderGuards::previewDocument(const QByteArray &bytes, bool sparse)
{
    QString folder = m_dir->filePath(QStringLiteral("documents"));
    QDir().mkpath(folder);
    const QString good = folder + QStringLiteral("/a.cvn");
    const QString path = folder + QStringLiteral("/page.cvn");
    // QFile::copy() does not overwrite, so this helper can run only once for each fresh m_dir; a
    // second call in the same test function would return an empty Outcome.
    if (!QFile::copy(QStringLiteral(OPTRIX_TEST_DATA "/documents/lineandcircle.cvn"), good)
        || (sparse ? !writeSparse(path, GuardedXml::documentBytes) : !writeAll(path, bytes)))
        return {};
    CVNdialog dialog(nullptr, folder, QRectF(0, 0, 640, 480), 0);
    // A good document is previewed first so that there is something to keep. The label and the
    // item count are taken after it and compared once the second file has been tried.
    if (!dialog.previewDocument(good))
        return {};
    const QString label = dialog.labelText();
    const qsizetype items = dialog.items()->childItems().size();
    Outcome outcome;
    outcome.accepted = dialog.previewDocument(path);
    // As for any damaged document, the preview keeps showing the last good one, and its name.
    outcome.unchanged = dialog.labelText() == label && dialog.items()->childItems().size() == items;
    return outcome;
}

tst_XmlReaderGuards::Outcome tst_XmlReaderGuards::readUpdateDescription(const QByteArray &bytes, bool)
{
    // The reply is parsed from text, not from a file, so there is no sparse form and no message to
    // collect. The replies are plain ASCII, so one padded past the limit is past it in characters
    // as well as in bytes.
    const UpdateDescription update = parseUpdateDescription(QString::fromUtf8(bytes));
    Outcome outcome;
    // The box then says no update is available, as for any reply it cannot read.
    outcome.accepted = !update.lastVersion.isEmpty();
    outcome.unchanged = update.lastVersion.isEmpty() && update.description.isEmpty();
    return outcome;
}

tst_XmlReaderGuards::Outcome tst_XmlReaderGuards::read(const QString &reader, const QByteArray &bytes, bool sparse)
{
    const QMap<QString, std::function<Outcome(const QByteArray &, bool)>> readers{
        {QStringLiteral("calibration"), [this](const QByteArray &b, bool s) { return readCalibration(b, s); }},
        {QStringLiteral("user settings"), [this](const QByteArray &b, bool s) { return readUserSettings(b, s); }},
        {QStringLiteral("document"), [this](const QByteArray &b, bool s) { return readDocument(b, s); }},
        {QStringLiteral("document preview"), [this](const QByteArray &b, bool s) { return previewDocument(b, s); }},
        {QStringLiteral("update description"), [this](const QByteArray &b, bool s) { return readUpdateDescription(b, s); }},
    };
    // The name must be one of the keys above: an unknown one yields an empty function, and calling
    // that throws std::bad_function_call.
    return readers.value(reader)(bytes, sparse);
}

// The files the rows below damage are read as they are.
void tst_XmlReaderGuards::guardedFilesAreAccepted()
{
    QVERIFY(read(QStringLiteral("calibration"), calibrationFile, false).accepted);
    QVERIFY(read(QStringLiteral("user settings"), settingsFile, false).accepted);
    QVERIFY(read(QStringLiteral("update description"), updateReply, false).accepted);
    const QByteArray page = fixtureDocument();
    QVERIFY(!page.isEmpty());
    QVERIFY(read(QStringLiteral("document"), page, false).accepted);
    QVERIFY(read(QStringLiteral("document preview"), page, false).accepted);
}

void tst_XmlReaderGuards::refusedWithTheDamageMessage_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("sparse");
    // Part of the message the reader must give; empty for readers whose helper collects no
    // message, which ends the check after the refusal itself.
    QTest::addColumn<QString>("reason");

    const QString tooDeep = QStringLiteral("nested more than %1 levels deep").arg(GuardedXml::maxDepth);
    auto tooLarge = [](qint64 bytes) { return QStringLiteral("larger than %1 bytes").arg(bytes); };
    const QByteArray page = fixtureDocument();

    // 100,000 levels in 0.7 MB: a remembered calibration of this kind froze every start.
    QTest::newRow("calibration, 100,000 levels") << "calibration" << withDeep(calibrationFile, "</QuantivueCalib>", 100000)
                                                 << false << tooDeep;
    // The root adds one to the inserted levels, so this file is maxDepth + 1 deep, the smallest
    // depth that is refused. Its counterpart with maxDepth - 1 inserted levels is accepted in
    // depthLimitIsNotReachedByOurFiles().
    QTest::newRow("calibration, one level too many")
        << "calibration" << withDeep(calibrationFile, "</QuantivueCalib>", GuardedXml::maxDepth) << false << tooDeep;
    QTest::newRow("calibration, too large")
        << "calibration" << paddedBeyond(calibrationFile, Calibration::maxFileSize) << false
        << tooLarge(Calibration::maxFileSize);
    QTest::newRow("user settings, 100,000 levels")
        << "user settings" << withDeep(settingsFile, "</application>", 100000) << false << tooDeep;
    QTest::newRow("user settings, too large")
        << "user settings" << paddedBeyond(settingsFile, GuardedXml::userSettingsBytes) << false
        << tooLarge(GuardedXml::userSettingsBytes);
    QTest::newRow("document, 100,000 levels") << "document" << withDeep(page, "</items>", 100000) << false << tooDeep;
    // The bytes are empty because the sparse flag makes the helper ignore them.
    QTest::newRow("document, too large") << "document" << QByteArray() << true << tooLarge(GuardedXml::documentBytes);
    QTest::newRow("document preview, 100,000 levels")
        << "document preview" << withDeep(page, "</items>", 100000) << false << QString();
    QTest::newRow("document preview, too large") << "document preview" << QByteArray() << true << QString();
    QTest::newRow("update description, 100,000 levels")
        << "update description" << withDeep(updateReply, "</updates>", 100000) << false << QString();
    QTest::newRow("update description, too large")
        << "update description" << paddedBeyond(updateReply, GuardedXml::updateDescriptionBytes) << false << QString();
}

void tst_XmlReaderGuards::refusedWithTheDamageMessage()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, sparse);
    QFETCH(QString, reason);
    const Outcome outcome = read(reader, bytes, sparse);
    QVERIFY(!outcome.accepted);
    // Also fails when the helper could not set up its files, since an empty Outcome is not
    // unchanged.
    QVERIFY(outcome.unchanged);
    // The message, for a reader that gives one, names the file and says why.
    if (reason.isEmpty())
        return;
    QVERIFY2(outcome.message.contains(reason), qPrintable(outcome.message));
    // Only rows with a reason get this far, so the last branch stands for the document reader
    // alone. The names must match those the helpers write.
    const QString name = reader == QLatin1String("calibration")     ? QStringLiteral("lens.cal")
                         : reader == QLatin1String("user settings") ? QStringLiteral("anna.xml")
                                                                    : QStringLiteral("page.cvn");
    QVERIFY2(outcome.message.contains(name), qPrintable(outcome.message));
}

// The limit itself: a calibration file nested exactly as deep as allowed is read.
void tst_XmlReaderGuards::depthLimitIsNotReachedByOurFiles()
{
    // Here maxDepth - 1 inserted levels and the root make exactly maxDepth.
    QVERIFY(read(QStringLiteral("calibration"), withDeep(calibrationFile, "</QuantivueCalib>", GuardedXml::maxDepth - 1),
                 false)
                .accepted);
    // No root is added here, so the argument is the whole depth: maxDepth passes and one more does
    // not. The check is made for bytes and for text, the form in which the update reply is parsed.
    QVERIFY(!GuardedXml::nestedTooDeeply(deep(GuardedXml::maxDepth)));
    QVERIFY(GuardedXml::nestedTooDeeply(deep(GuardedXml::maxDepth + 1)));
    QVERIFY(GuardedXml::nestedTooDeeply(QString::fromLatin1(deep(GuardedXml::maxDepth + 1))));
    // Text that is not XML is the tree parser's to judge.
    QVERIFY(!GuardedXml::nestedTooDeeply(QByteArray("<<<>")));
}

QTEST_MAIN(tst_XmlReaderGuards)
#include "tst_xmlreaderguards.moc"
