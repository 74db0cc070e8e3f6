// Items in the plain form the program writes are read from the file's text, one element per kind
// refilled from item to item; anything else among them is read from the whole tree. Either way a
// document reads as Qt's own parse of the same bytes reads: the same items, values, warnings,
// questions and refusals, and the same bytes when saved again.
#include <QTest>

#include "framework/abstractbaseitem.h"
#include "autopointparams.h"
#include "calibration.h"
#include "everykind.h"
#include "fakescenehost.h"
#include "flattenparams.h"
#include "framework/itemconstructors.h"
#include "framework/itemfactory.h"
#include "mainscene.h"
#include "programfolders.h"
#include "questionlog.h"
#include "results/tableview.h"
#include "scene/fileparser.h"
#include "scene/globalcalibration.h"
#include "scene/itemidcounter.h"
#include "scene/mesurescene.h"
#include "testfiles.h"

#include <QDir>
#include <QDomDocument>
#include <QHashSeed>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Attributes are kept in hashes: a fixed seed, as the program sets, writes the same bytes each run.
const bool seeded = [] {
    // The initialiser runs before the main that QTEST_MAIN defines, so the seed is fixed before a
    // document is built or read.
    QHashSeed::setDeterministicGlobalSeed();
    return true;
}();

// Kinds that need no picture: a document of only these has its items built while a large
// underlay decodes.
const QStringList drawingKinds{QStringLiteral("LineItem"),  QStringLiteral("CircleItem"),
                               QStringLiteral("PolygonItem"), QStringLiteral("CurveItem"),
                               QStringLiteral("ArrowItem"), QStringLiteral("RulerItem"),
                               QStringLiteral("Distance"),  QStringLiteral("Angle")};

// Adds one item of each class, the i-th built from record firstRecord + i. savedDocument calls it
// with 0 and then 7, so LineItem, first in drawingKinds, is built from records 0 and 7 and Angle,
// the eighth, from 7 and 14.
void populate(MesureScene& scene, const QStringList& classes, int firstRecord)
{
    for (int i = 0; i < classes.size(); ++i) {
        // Made anew in each round and declared ahead of the item: whatever createKindItem stores
        // here lives until the item has been measured and added, then goes at the end of the
        // round.
        std::vector<std::unique_ptr<AbstractBaseItem>> sources;
        AbstractBaseItem* item = createKindItem(classes.at(i), firstRecord + i, recordFor, &sources);
        // A failed check returns from populate only. The caller carries on with the items added so
        // far, though the failure is recorded.
        QVERIFY2(item, qPrintable(classes.at(i)));
        item->computeMesures(nullptr);
        scene.addPrimitive(item);
    }
}

// Random bytes in every line: a picture whose text is long enough to be decoded apart.
QImage noiseImage(int w, int h)
{
    // Four bytes a pixel leave no padding at the end of a line, so bytesPerLine() / 4 is the
    // width, and the fill below writes exactly the pixels of each line. The constant seed gives
    // the same picture on every call with the same size.
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(5);
    for (int y = 0; y < h; ++y)
        rng.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), image.bytesPerLine() / 4);
    return image;
}

// A document as the program saves it: each kind twice, on records of its own, drawn in the main
// scene with the calibration in use.
QByteArray savedDocument(const QStringList& classes, const QImage& underlay = QImage())
{
    // Declared before the scene that holds its address, so it is destroyed after it.
    FakeSceneHost host;
    MainScene scene(&host);
    scene.setSceneRect(QRectF(-20, -10, 300, 200));
    if (!underlay.isNull())
        scene.setUnderlayImage(&underlay, QPointF(13.5, -7));
    populate(scene, classes, 0);
    populate(scene, classes, 7);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.cvn"));
    // The bytes are in memory before the temporary folder is removed on return. A failed save
    // gives an empty array, which the callers' checks turn into a test failure.
    return FileParser().saveDocument(path, &scene) ? readAll(path) : QByteArray();
}

// The bytes with the `nth` "<tag " (0 the first) given `edit`; empty when the edit changes nothing.
QByteArray editItem(QByteArray bytes, const QByteArray& tag, int nth, const std::function<QByteArray(QByteArray)>& edit)
{
    // Starting at -1 makes the first search begin at 0, and each later one begins a character past
    // the previous hit. The space after the tag in the search text keeps a longer element name
    // with the same beginning from matching.
    qsizetype at = -1;
    for (int i = 0; i <= nth; ++i)
        at = bytes.indexOf("<" + tag + " ", at + 1);
    // A missing "/>" gives -1 + 2 = 1, which the end < 2 test below catches.
    const qsizetype end = bytes.indexOf("/>", at) + 2;
    if (at < 0 || end < 2)
        return QByteArray();
    // The edit sees the element alone, from "<" to "/>". If it returns nothing or the same text,
    // the whole result is empty, and the check on `bytes` in the test fails the row instead of
    // letting it pass on an unedited document.
    const QByteArray edited = edit(bytes.mid(at, end - at));
    return edited.isEmpty() || edited == bytes.mid(at, end - at) ? QByteArray() : bytes.replace(at, end - at, edited);
}

// Replaces the value of one attribute in an element's text; empty when the element lacks it. The
// value goes in exactly as given, so callers write references such as &amp; themselves, or leave
// out the escaping on purpose to get a malformed document.
QByteArray setAttribute(QByteArray element, const QByteArray& name, const QByteArray& value)
{
    const qsizetype at = element.indexOf(" " + name + "=\"");
    // The 3 counts the space before the name, the equals sign and the opening quote: for "
    // start=\"" that is 5 + 3 = 8 characters. The leading space keeps a name from matching the
    // tail of a longer one.
    const qsizetype valueStart = at + name.size() + 3;
    const qsizetype valueEnd = element.indexOf('"', valueStart);
    return at < 0 ? QByteArray() : element.replace(valueStart, valueEnd - valueStart, value);
}

// Puts raw text after the last item, still inside the items element; the text is not escaped.
QByteArray beforeClosingItems(QByteArray bytes, const QByteArray& text)
{
    return bytes.replace("</items>", text + "</items>");
}

// Everything a read leaves for the operator to see.
struct ReadOutcome
{
    bool checked = false;
    bool read = false;
    // True when the items element of the checked tree has no child nodes. That also holds for a
    // document whose items are really empty.
    bool keptAsText = false;
    // The parser's message after the check, replaced by its message after the read when it gets
    // that far.
    QString error;
    QStringList warnings;
    QStringList questions;
    QStringList items;
    int rows = 0;
    int idsTaken = 0;
    // Stays empty when the read is not reached or the save fails.
    QByteArray saved;
    bool indexKept = false; // the scene's item index is as it was before the read
};

} // namespace

// Each row's bytes are opened twice, once with the parser's own checked tree and once with the
// tree of Qt's parse, and the two outcomes are compared field by field. What a read can change
// outside its scene is put back before each opening, so that a difference comes from the way the
// items were read.
class tst_DocumentItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void readsAsTheWholeTreeReads_data();
    void readsAsTheWholeTreeReads();

private:
    // The bytes as the window opens them; `wholeTree`: the items of Qt's own parse of the same
    // bytes, read by the same parser after the same check.
    ReadOutcome open(const QByteArray& bytes, bool wholeTree);

    // Renewed for each row. The document opened lies in its "doc" folder, the copies saved again
    // lie beside that folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeSceneHost m_host;
    QList<OperatorQuestion> m_asked;
    // The calibration set up in initTestCase. It is copied back before every read, so that a
    // calibration changed by one read does not reach the next.
    Calibration m_calibration;
};

void tst_DocumentItems::initTestCase()
{
    // Has to come first: the lines below write through the globalCalibration pointer.
    createGlobalCalibration();
    globalCalibration->pixelsPerCalibrationUnit = 3.25;
    globalCalibration->calibrationUnitName = QStringLiteral("Micron");
    globalCalibration->calibrationType = 0;
    m_calibration = *globalCalibration;
}

void tst_DocumentItems::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("doc")));
    *globalCalibration = m_calibration;
    // The default stamp, so that a stamp is stored by the path of a picture that exists.
    QVERIFY(noiseImage(24, 16).save(ProgramFolders::folder(QStringLiteral("Smileys")) + QStringLiteral("/nota.png")));
    // Needed for every row, since cleanup replaces the handler with an empty one.
    recordQuestions(m_asked);
}

void tst_DocumentItems::cleanup()
{
    setAskOperatorHandler({});
    m_dir.reset();
}

// Writes the bytes, checks them, reads them into a new scene, collects what the read left and
// saves the scene again. It returns early with `checked` or `read` still false when a step fails,
// so callers test those two before the other fields.
ReadOutcome tst_DocumentItems::open(const QByteArray& bytes, bool wholeTree)
{
    ReadOutcome outcome;
    // Both openings use the same path, so messages that name the file do not differ between them.
    const QString path = m_dir->filePath(QStringLiteral("doc/doc.cvn"));
    if (!writeAll(path, bytes))
        return outcome;
    *globalCalibration = m_calibration;
    // Both reads number from the same start, so ids come out alike and idsTaken is simply the
    // counter's distance from 1000.
    setItemIdCounter(1000);
    m_asked.clear();
    // The results table may not exist yet, which counts as no rows, and may hold rows from earlier
    // reads, so only the growth is reported.
    const int rowsBefore = resultsTable() ? resultsTable()->tableWidget()->rowCount() : 0;
    {
        MainScene scene(&m_host);
        const QGraphicsScene::ItemIndexMethod indexBefore = scene.itemIndexMethod();
        FileParser parser;
        outcome.checked = parser.checkDocument(path);
        outcome.error = parser.errorString();
        if (outcome.checked) {
            const QDomElement root = parser.parsedDocument().documentElement();
            outcome.keptAsText = !root.firstChildElement(QStringLiteral("scene"))
                                      .firstChildElement(QStringLiteral("items"))
                                      .hasChildNodes();
            // Only the tree handed to readScene differs between the two modes; the parser and the
            // check before it are the same.
            QDomDocument whole;
            if (wholeTree && !whole.setContent(bytes))
                return outcome;
            outcome.read = parser.readScene(wholeTree ? whole.documentElement() : root, &scene);
            outcome.error = parser.errorString();
            outcome.indexKept = scene.itemIndexMethod() == indexBefore;
            outcome.warnings = parser.warnings();
            // Overlay items that are not graphics objects, or are not of the program's item class,
            // are passed over: toGraphicsObject() gives null for the former and the cast gives
            // null for both.
            for (QGraphicsItem* child : scene.getOverlayItems())
                if (auto* item = qobject_cast<AbstractBaseItem*>(child->toGraphicsObject()))
                    outcome.items << itemXml(item);
            // Ids and rows are counted before the scene is saved and cleared, so they reflect the
            // read alone.
            outcome.idsTaken = currentItemId() - 1000;
            outcome.rows = (resultsTable() ? resultsTable()->tableWidget()->rowCount() : 0) - rowsBefore;
            const QString again = m_dir->filePath(wholeTree ? QStringLiteral("whole.cvn") : QStringLiteral("kept.cvn"));
            if (FileParser().saveDocument(again, &scene))
                outcome.saved = readAll(again);
            scene.clearScene();
            scene.selection().clearUndeleteList();
        }
    }
    // Objects handed to deleteLater wait for an event loop, which does not run between the two
    // openings of a row. Sending those events now, with a null receiver standing for all objects,
    // keeps leftovers of one read out of the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const OperatorQuestion& question : std::as_const(m_asked))
        outcome.questions << question.title + QLatin1Char('|') + question.text;
    return outcome;
}

void tst_DocumentItems::readsAsTheWholeTreeReads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Whether the checked tree holds none of the items (they are kept as text); ignored where Qt
    // refuses the bytes.
    QTest::addColumn<bool>("kept");
    // Saved again after the read, the document is these bytes; empty: not compared.
    QTest::addColumn<QByteArray>("savedAs");

    const QByteArray drawings = savedDocument(drawingKinds);
    const QByteArray every = savedDocument(allClasses());
    // Returns before a row is added, since nearly every row is an edit of one of these two
    // documents.
    QVERIFY(!drawings.isEmpty() && !every.isEmpty());
    const auto line = [&drawings](int nth, const QByteArray& name, const QByteArray& value) {
        return editItem(drawings, "LineItem", nth, [&](QByteArray e) { return setAttribute(e, name, value); });
    };

    QTest::newRow("kinds that draw, as saved") << drawings << true << drawings;
    QTest::newRow("every kind, as saved") << every << true << every;
    // The picture takes 200 x 150 x 4 = 120000 bytes before it is encoded.
    const QByteArray underlaid = savedDocument(drawingKinds, noiseImage(200, 150));
    QTest::newRow("under a large underlay, built while it decodes") << underlaid << true << underlaid;
    // The element the first fills must not lend its colour to the second.
    QTest::newRow("second item of a kind lacks an attribute of the first")
        << editItem(line(0, "color", "#00ff00"), "LineItem", 1,
                    [](QByteArray e) { return e.replace(" color=\"#ff0000\"", ""); })
        << true << QByteArray();
    // Moves guidname to the front of the element. The search text is 11 characters long, so at +
    // 11 is the first character of the value and the next quote closes it.
    QTest::newRow("second item of a kind with its attributes in another order")
        << editItem(drawings, "CircleItem", 1,
                    [](QByteArray e) {
                        const qsizetype at = e.indexOf(" guidname=\"");
                        const qsizetype end = e.indexOf('"', at + 11) + 1;
                        const QByteArray attribute = e.mid(at, end - at);
                        return e.remove(at, end - at).replace("<CircleItem", "<CircleItem" + attribute);
                    })
        << true << QByteArray();
    // The numeric references stand for A, B, a character that takes two UTF-16 units, tab, line
    // feed and carriage return. Written as references, the last three keep their value, where a
    // literal tab or line break in an attribute is read as a space.
    QTest::newRow("predefined entities and character references")
        << line(0, "guidname", "a&amp;b&lt;c&gt;d&quot;e&apos;f&#65;&#x42;&#x1F600;&#9;&#10;&#13;") << true
        << QByteArray();
    // Characters of two, three and four UTF-8 bytes.
    QTest::newRow("value beyond ASCII") << line(0, "guidname", "Zo\xc3\xab \xe2\x88\x85 \xf0\x9f\x98\x80") << true
                                        << QByteArray();
    QTest::newRow("empty value") << line(1, "guidname", "") << true << QByteArray();
    QTest::newRow("unknown kind among the items")
        << beforeClosingItems(drawings, "<FutureGauge size=\"3\"/>\n<HoloMark/>") << true << QByteArray();
    QTest::newRow("value that is not finite") << line(0, "start", "nanx3") << true << QByteArray();
    // &#52; is the digit 4, so the value reads 1e999x4 only once the reference is resolved, and
    // 1e999 is beyond the range of a double.
    QTest::newRow("value not finite through a reference") << line(0, "end", "1e999x&#52;") << true << QByteArray();
    // 1e308 itself still fits a double, whose limit is about 1.8e308, so an overflow can only come
    // from arithmetic on it.
    QTest::newRow("values that overflow") << line(0, "start", "1e308x0") << true << QByteArray();
    QTest::newRow("empty items") << QByteArray(drawings).replace(
        drawings.indexOf("<items>") + 7, drawings.indexOf("</items>") - drawings.indexOf("<items>") - 7, "\n    ")
                                 << true << QByteArray();
    QTest::newRow("empty items element") << QByteArray(drawings).replace(
        drawings.indexOf("<items>"), drawings.indexOf("</items>") + 8 - drawings.indexOf("<items>"), "<items/>")
                                         << true << QByteArray();

    // Read from the whole tree.
    QTest::newRow("item with a child element")
        << editItem(drawings, "LineItem", 0, [](QByteArray e) { return e.replace("/>", "><note/></LineItem>"); })
        << false << QByteArray();
    QTest::newRow("comment among the items") << beforeClosingItems(drawings, "<!-- later -->") << false
                                             << QByteArray();
    // The <x> inside is character data, though it looks like the start of an element.
    QTest::newRow("character data among the items") << beforeClosingItems(drawings, "<![CDATA[<x>]]>") << false
                                                    << QByteArray();
    QTest::newRow("processing instruction among the items") << beforeClosingItems(drawings, "<?mark here?>")
                                                            << false << QByteArray();
    QTest::newRow("text between the items") << beforeClosingItems(drawings, "stray") << false << QByteArray();
    QTest::newRow("single-quoted value")
        << editItem(drawings, "LineItem", 1, [](QByteArray e) { return e.replace(" width=\"1\"", " width='1'"); })
        << false << QByteArray();
    QTest::newRow("spaces around the equals sign")
        << editItem(drawings, "LineItem", 1, [](QByteArray e) { return e.replace(" width=\"1\"", " width = \"1\""); })
        << false << QByteArray();
    // XML turns the literal line break into a space, so the value is not the text between the
    // quotes.
    QTest::newRow("line break inside a value") << line(0, "guidname", "two\nlines") << false << QByteArray();
    // The prefix is not declared, which Qt's parse accepts here because it runs without namespace
    // processing.
    QTest::newRow("attribute with a namespace prefix")
        << editItem(drawings, "LineItem", 0, [](QByteArray e) { return e.replace("<LineItem ", "<LineItem x:y=\"1\" "); })
        << false << QByteArray();
    // The single byte EB is a letter in Latin-1 but not valid UTF-8 in this place, so the
    // declaration has to change together with the value.
    QTest::newRow("Latin-1 declared, value beyond ASCII")
        << line(0, "guidname", "Zo\xeb").replace("encoding=\"utf-8\"", "encoding=\"ISO-8859-1\"") << false
        << QByteArray();
    QTest::newRow("element written open and closed")
        << editItem(drawings, "LineItem", 0, [](QByteArray e) { return e.replace("/>", "></LineItem>"); }) << false
        << QByteArray();

    // Refused by Qt's parse: the same message, line and column.
    QTest::newRow("repeated attribute")
        << editItem(drawings, "LineItem", 1, [](QByteArray e) { return e.replace("/>", " width=\"2\"/>"); }) << false
        << QByteArray();
    QTest::newRow("tag left open")
        << editItem(drawings, "LineItem", 1, [](QByteArray e) { return e.replace("/>", " <"); }) << false
        << QByteArray();
    // XML predefines only amp, lt, gt, quot and apos; nbsp belongs to HTML.
    QTest::newRow("entity without a definition") << line(0, "guidname", "a&nbsp;b") << false << QByteArray();
    QTest::newRow("reference to a character a document may not hold") << line(0, "guidname", "a&#1;b") << false
                                                                       << QByteArray();
    // C3 opens a two-byte sequence, and the parenthesis after it cannot continue one.
    QTest::newRow("bytes that are not UTF-8") << line(0, "guidname", "a\xc3(b") << false << QByteArray();
    QTest::newRow("less-than sign in a value") << line(0, "guidname", "a<b") << false << QByteArray();
    QTest::newRow("items not closed") << QByteArray(drawings).replace("</items>", "") << false << QByteArray();
    // The items themselves are intact, so the error is found only if the check goes on past them
    // to the end of the document.
    QTest::newRow("damage after the items") << QByteArray(drawings).replace("</scene>", "</scena>") << false
                                            << QByteArray();
}

void tst_DocumentItems::readsAsTheWholeTreeReads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept);
    QFETCH(QByteArray, savedAs);
    QVERIFY(!bytes.isEmpty());

    QDomDocument qt;
    QString message;
    int line = 0;
    int column = 0;
    // Qt's parse decides which half of the test applies: if it refuses the bytes, the program must
    // refuse them with the same position and message, and nothing further is compared.
    const bool parsed = qt.setContent(bytes, false, &message, &line, &column);
    const ReadOutcome outcome = open(bytes, false);
    if (!parsed) {
        QVERIFY(!outcome.checked);
        QCOMPARE(outcome.error, QStringLiteral("doc.cvn is not a readable document (line %1, column %2: %3)")
                                    .arg(line)
                                    .arg(column)
                                    .arg(message));
        return;
    }
    QVERIFY2(outcome.checked, qPrintable(outcome.error));
    QCOMPARE(outcome.keptAsText, kept);
    const ReadOutcome whole = open(bytes, true);
    QVERIFY2(whole.checked && whole.read, qPrintable(whole.error));
    QVERIFY2(outcome.read, qPrintable(outcome.error));
    QCOMPARE(outcome.items, whole.items);
    QCOMPARE(outcome.warnings, whole.warnings);
    QCOMPARE(outcome.questions, whole.questions);
    QCOMPARE(outcome.idsTaken, whole.idsTaken);
    QCOMPARE(outcome.rows, whole.rows);
    QVERIFY(outcome.indexKept);
    QVERIFY(whole.indexKept);
    // Two failed saves would both be empty and compare equal below.
    QVERIFY(!outcome.saved.isEmpty());
    QCOMPARE(outcome.saved, whole.saved);
    // Agreement between the two reads would not show a loss common to both; for documents as the
    // program saves them, the result must also equal the original bytes.
    if (!savedAs.isEmpty())
        QCOMPARE(outcome.saved, savedAs);
}

QTEST_MAIN(tst_DocumentItems)
#include "tst_documentitems.moc"
