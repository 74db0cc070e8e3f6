/*
 * Exercises FileParser on .cvn documents: what a save writes, what a load gives back, and what a
 * damaged or refused file leaves as it was. A test fills a scene through populate or edits a DOM
 * tree or raw bytes, writes the result to a temporary folder, loads it and compares items, table
 * rows, underlay and calibration. Some saves are also read by command line tools, so that a fault
 * shared by writer and reader still shows. The global calibration, results table, main scene, item
 * counter and question handler outlive a scene, so init sets the stage for each data row and
 * cleanup takes it down in a fixed order. Messages to the operator are collected in m_asked, where
 * tests count them and look at their words.
 */
#include <QTest>
#include <QBuffer>

#include "framework/abstractbaseitem.h"
#include "autopointparams.h"
#include "calibration.h"
#include "everykind.h"
#include "annotations/dxfitem.h"
#include "fakescenehost.h"
#include "mainscene.h"
#include "flattenparams.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "guardedxml.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "imagecheck.h"
#include "framework/itemconstructors.h"
#include "results/tableview.h"
#include "questionlog.h"
#include "scene/fileparser.h"
#include "scene/globalcalibration.h"
#include "scene/grouplayer.h"
#include "scene/itemidcounter.h"
#include "scene/mesurescene.h"
#include "scene/plainpng.h"
#include "framework/hovereventitem.h"
#include "programfolders.h"
#include "framework/simpletextitem.h"
#include "annotations/pixmapitem.h"
#include "annotations/smileyitem.h"
#include "testfiles.h"

#include <QDomDocument>
#include <QHashSeed>
#include <QImageReader>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <csignal>
#include <memory>
#include <vector>
#include <sys/resource.h>

namespace {

// Attributes are kept in hashes: a fixed seed, as the program sets, writes the same bytes each run.
const bool seeded = [] {
    // Done while static objects are initialised, before main starts, because the seed only governs
    // hashes created after this call.
    QHashSeed::setDeterministicGlobalSeed();
    return true;
}();

// Runs a shell line; a missing tool fails the test that needs it.
QByteArray run(const QString& line, int* code = nullptr)
{
    // The caller gets both output streams as one array and, if it passes code, the exit status as
    // well. The wait is limited to 60 seconds.
    QProcess p;
    // With pipefail a pipeline fails when any of its stages fails. Without it, "xmllint ... | tr"
    // would report the success of tr even if xmllint had rejected the document.
    p.start(QStringLiteral("/bin/bash"), {QStringLiteral("-o"), QStringLiteral("pipefail"), QStringLiteral("-c"), line});
    p.waitForFinished(60000);
    // A process ended by a signal has no exit code of its own and reports -1, so a caller that
    // compares with 0 does not take it for success.
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Standard error is appended because ImageMagick's compare prints its metric there: roundTrip
    // reads its pixel count from this result.
    return p.readAllStandardOutput() + p.readAllStandardError();
}

// Geometry as a drawing at a zoom leaves it: far from the origin, nowhere on a short decimal, so a
// coordinate, radius or angle written with fewer digits than it holds reads back different.
_AUTOPOINTPARAMS preciseRecordFor(int i)
{
    // Thirds and sevenths have no finite decimal form. For i = 2 the offset is about (1234.360733,
    // 987.241914), so each item of a list also gets its own place.
    const QPointF off(1234.0 + 1.0 / 3.0 + 0.0137 * i, 987.0 + 2.0 / 7.0 - 0.0219 * i);
    _AUTOPOINTPARAMS r = recordFor(i);
    r.point += off;
    // Adds 1/pi, so the radius is no short decimal either. The second radius is derived from the
    // first on the next line and has to follow it.
    r.radius1 += M_1_PI;
    r.radius2 = r.radius1 * M_SQRT1_2;
    // Keeps the first two points of the base record, which must hold at least two. The second
    // moves by a further (1.414..., 2.718...), so the distance and angle between them become long
    // fractions too, and not just their positions.
    r.points = {r.points.at(0) + off, r.points.at(1) + off + QPointF(M_SQRT2, M_E)};
    // Taken from the points after their shift, so that rectangle and points describe the same
    // place.
    r.rect = QRectF(r.points.at(0), r.points.at(1));
    return r;
}

// What the operator reads of an item: the values of its row and its label. The row's name and
// number are left out: point collectors and measures take a name after the run's number anew.
QStringList shownValues(MesureScene& scene)
{
    // Lists one line for each item, then one for each table row. Two results are equal only if the
    // texts, their number and their order all agree.
    QStringList shown;
    for (QGraphicsItem* child : scene.getOverlayItems()) {
        // Scene children that are no QObject give null from toGraphicsObject, and the cast then
        // gives null as well: they are skipped here, as in itemTypes and itemsOf.
        auto* item = qobject_cast<AbstractBaseItem*>(child->toGraphicsObject());
        if (!item)
            continue;
        // An item without a label still adds its type and a colon, so an item that has gone shows
        // as a shorter list.
        QString text = item->getType() + QLatin1Char(':');
        if (item->labelItem())
            text += item->labelItem()->toPlainText();
        shown << text;
    }
    // Without a results table the loop below does not run and the list holds the items' lines
    // alone.
    const QTableWidget* table = resultsTable() ? resultsTable()->tableWidget() : nullptr;
    for (int r = 0; table && r < table->rowCount(); ++r) {
        QStringList cells;
        // Columns 0 and 1 are written as empty cells and not dropped, so the other values keep
        // their column. A row of four cells with the values 5 and 7 becomes "||5|7". A cell that
        // has no table item reads as empty too.
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (c <= 1 || !table->item(r, c) ? QString() : table->item(r, c)->text());
        shown << cells.join(QLatin1Char('|'));
    }
    return shown;
}

// Type names in the order getOverlayItems gives them. Comparing two of these lists checks kinds,
// counts and order in one step.
QStringList itemTypes(MesureScene& scene)
{
    QStringList types;
    for (QGraphicsItem* child : scene.getOverlayItems())
        if (auto* item = qobject_cast<AbstractBaseItem*>(child->toGraphicsObject()))
            types << item->getType();
    return types;
}

// The same walk as itemTypes, but it returns the items themselves. The pointers are borrowed from
// the scene and must not be used after it is cleared or destroyed, which is why roundTrip turns
// them into XML before it drops its scene.
QList<AbstractBaseItem*> itemsOf(MesureScene& scene)
{
    QList<AbstractBaseItem*> items;
    for (QGraphicsItem* child : scene.getOverlayItems())
        if (auto* item = qobject_cast<AbstractBaseItem*>(child->toGraphicsObject()))
            items << item;
    return items;
}

// The attributes that differ between two items' elements, as "name: a | b" lines.
QString attributeDiff(const QString& a, const QString& b)
{
    // Works on the parsed root elements, so a failing test can name the attribute that differs
    // instead of printing two long texts. The result is empty only when both texts are the same.
    QDomDocument da, db;
    da.setContent(a);
    db.setContent(b);
    const QDomNamedNodeMap ma = da.documentElement().attributes();
    const QDomNamedNodeMap mb = db.documentElement().attributes();
    QStringList lines;
    if (da.documentElement().tagName() != db.documentElement().tagName())
        lines << da.documentElement().tagName() + " | " + db.documentElement().tagName();
    // This pass finds the attributes of a that have another value in b or none there. Those that b
    // has alone are left to the second loop, so no attribute is reported twice.
    for (int i = 0; i < ma.count(); ++i) {
        const QString name = ma.item(i).nodeName();
        const QString va = ma.item(i).nodeValue();
        const QString vb = mb.contains(name) ? mb.namedItem(name).nodeValue() : QStringLiteral("(none)");
        if (va != vb)
            lines << name + ": " + va + " | " + vb;
    }
    for (int i = 0; i < mb.count(); ++i)
        if (!ma.contains(mb.item(i).nodeName()))
            lines << mb.item(i).nodeName() + ": (none) | " + mb.item(i).nodeValue();
    // Tag and attributes agree here while the texts do not, so the difference lies deeper in the
    // element or in how it is written.
    if (lines.isEmpty() && a != b)
        lines << QStringLiteral("children differ");
    return lines.join('\n');
}

// Every field a calibration stores, as its element holds them.
QString calibXml(const Calibration& calibration)
{
    // Goes through Calibration::toXml, so two calibrations compare equal here when all that a
    // document would store of them is equal. The element gets a document of its own because toXml
    // fills an existing one.
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("calib"));
    doc.appendChild(e);
    calibration.toXml(e);
    return doc.toString(1);
}

// A photo-like picture: smooth shades with noise, every pixel its own.
QImage photoImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The fixed seed makes each call with the same size give the same picture, so a comparison
    // that fails once fails again on the next run.
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(16));
            // The mask wraps a sum above 255 round to a dark value. At x = 95 of 96 the red shade
            // is 95 * 255 / 96 = 252, and with a noise of 15 it becomes 267 & 255 = 11. The wrap
            // gives sharp edges among the smooth shades.
            line[x] = qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, ((x + y) / 3 + n) & 255);
        }
    }
    return image;
}

// Random bytes in every line: a picture PNG cannot shrink, so its text is megabytes long.
QImage noiseImage(int w, int h, QImage::Format format)
{
    // The format decides how many bytes a pixel takes and so how long the saved text becomes. The
    // seed is fixed here as well.
    QImage image(w, h, format);
    QRandomGenerator rng(5);
    // Whole lines are filled as 32-bit words, any padding included. QImage aligns its lines to 4
    // bytes, so the division leaves no rest: 2000 grey pixels make 500 words.
    for (int y = 0; y < h; ++y)
        rng.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), image.bytesPerLine() / 4);
    return image;
}

} // namespace

// One object serves all the tests, and its members hold the state of the data row being run. Qt
// Test finds the tests through the private slots and runs them in the order they are declared
// here.
class tst_FileParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before and cleanup after each data row, not once for a test function, so
    // rows cannot pass scenes or files on to each other.
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void saveOpenSaveIsByteIdentical();
    void valuesShownExactlyAfterSaveAndOpen_data();
    void valuesShownExactlyAfterSaveAndOpen();
    void importAddsLockedItemsOnly();
    void secondCalibWins();
    void emptyItemsAndNoCalibration();
    void noImageTextMeansNoBackground();
    void backgroundElsewhereIsNotTheUnderlay();
    void largeUnderlayReadsAsWritten_data();
    void largeUnderlayReadsAsWritten();
    void underlayTextsSavedInThePlainForm();
    void damagedFileChangesNothing_data();
    void damagedFileChangesNothing();
    void unknownTagsLoadTheRest();
    void itemCountAboveLimitRefusedBeforeBuilding_data();
    void itemCountAboveLimitRefusedBeforeBuilding();
    void nonFiniteItemsLeftOutWithOneWarning_data();
    // Qt Test ties a data function to its test by name. The place of this pair, between another
    // test and that test's data, has no effect on what runs with what.
    void markupShapeSeenAsTheParserSeesIt_data();
    void markupShapeSeenAsTheParserSeesIt();
    void nonFiniteItemsLeftOutWithOneWarning();
    void nonFiniteFoundHoweverWritten_data();
    void nonFiniteFoundHoweverWritten();
    void nonFiniteInAnotherTreeThanTheChecked();
    void overflowingValuesLeftOut_data();
    void overflowingValuesLeftOut();
    void documentPicturePaths_data();
    void documentPicturePaths();
    void drawingOutsideFolderAsked();
    void picturesShareOneBudget_data();
    void picturesShareOneBudget();
    void nestingADocumentNeedsIsRead();
    void drawingOfHugeAnglesReads_data();
    void drawingOfHugeAnglesReads();
    void itemsMadeBetweenCheckAndRead_data();
    void itemsMadeBetweenCheckAndRead();
    void refusedCalibrationIsKeptWithWarning_data();
    void refusedCalibrationIsKeptWithWarning();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void fuzzSeedsRead();

private:
    // The record function decides the geometry: recordFor by default, preciseRecordFor where each
    // digit counts. A check that fails inside populate marks the test as failed but returns from
    // populate alone, so the caller goes on.
    void populate(MesureScene& scene, const QStringList& classes, _AUTOPOINTPARAMS (*record)(int) = recordFor);

    // Each row writes into a folder of its own, which is removed with its files when cleanup drops
    // this pointer.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The scenes are given its address. It stands before m_scene, so it is destroyed after it.
    FakeSceneHost m_host;
    // The scene that documents are written from. Tests that read into a second scene often drop
    // this one first, so that nothing read can come from it.
    std::unique_ptr<MesureScene> m_scene;
    // The messages raised since init, in order. Tests check that it is empty where a load should
    // pass in silence.
    QList<OperatorQuestion> m_asked;
    // A copy of the picture given to m_scene, which loaded underlays are compared with after that
    // scene has gone.
    QImage m_underlay;
};

void tst_FileParser::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Has to come first: the next statement assigns through the global pointer.
    createGlobalCalibration();
    *globalCalibration = Calibration();
    // The values set here differ from one another and include a letter outside ASCII, so a field
    // lost, swapped or stored in the wrong encoding shows up after a round trip.
    globalCalibration->operatorName = QStringLiteral("Zoë");
    globalCalibration->pixelsPerCalibrationUnit = 3.25;
    globalCalibration->calibrationUnitName = QStringLiteral("Micron");
    globalCalibration->calibrationType = 0;
    // Holds the characters XML reserves. Written without escaping, they would break the document
    // or come back changed.
    globalCalibration->operationName = QStringLiteral("<10x> & \"oil\"");
    m_scene = std::make_unique<MesureScene>(&m_host);
    MesureScene::setMainScene(m_scene.get());
    m_underlay = photoImage(96, 64);
    // The offset has a fraction and a negative part, so both have to survive being written as
    // text.
    m_scene->setUnderlayImage(&m_underlay, QPointF(13.5, -7));
    // The default stamp, so that a new stamp is stored by the path of a picture that exists.
    QVERIFY(photoImage(24, 16).save(ProgramFolders::folder(QStringLiteral("Smileys")) + QStringLiteral("/nota.png")));
    // A negative origin, so that a reader that splits the rectangle's text must handle signs as
    // well as the separators.
    m_scene->setSceneRect(QRectF(-20, -10, 300, 200));
    // Installed last, once the stage is set. Tests that need an answer to a question install it
    // again with a list of answers.
    recordQuestions(m_asked);
}

void tst_FileParser::cleanup()
{
    // The handler goes before the scene, so nothing raised while things are taken down is recorded
    // for the row that has ended.
    setAskOperatorHandler({});
    m_scene.reset();
    // Objects given to deleteLater are destroyed only when their event is delivered, and no event
    // loop runs between tests. Sending the events by hand removes those objects while the
    // calibration still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    deleteGlobalCalibration();
    m_dir.reset();
}

// Makes one item for each name, in order, and hands it to the scene. The index picks the record,
// so two items of one class in the same list can differ.
void tst_FileParser::populate(MesureScene& scene, const QStringList& classes, _AUTOPOINTPARAMS (*recordOf)(int))
{
    for (int i = 0; i < classes.size(); ++i) {
        // "Class+embedded": a stamp that carries its picture rather than a path.
        const QString name = classes.at(i).section(QLatin1Char('+'), 0, 0);
        // Lives for one round of the loop: whatever createKindItem leaves in it is destroyed only
        // after the item has been computed and added.
        std::vector<std::unique_ptr<AbstractBaseItem>> sources;
        AbstractBaseItem* item = createKindItem(name, i, recordOf, &sources);
        QVERIFY2(item, qPrintable(classes.at(i)));
        // The suffix acts on stamps alone; on another kind the cast gives null and the item stays
        // as created. The name passed to createKindItem was cut at the '+', so
        // "SmileyItem+embedded" creates a SmileyItem.
        if (classes.at(i).endsWith(QLatin1String("+embedded")))
            if (auto* stamp = qobject_cast<SmileyItem*>(item))
                stamp->setPictureImage(photoImage(21, 13));
        // Values as a finished drawing has them: computed with the calibration the item took.
        item->computeMesures(nullptr);
        scene.addPrimitive(item);
    }
}

void tst_FileParser::roundTrip_data()
{
    // A row for each class, so that a failure names the kind at fault, followed by rows that mix
    // the kinds.
    QTest::addColumn<QStringList>("classes");
    const QStringList all = allClasses();
    for (const QString& name : all)
        QTest::newRow(qPrintable(name)) << QStringList{name};
    // With the classes A, B and C the mixed row reads A B C C B A. Each kind occurs twice and has
    // different neighbours, so a reader that groups or sorts by kind would fail on the order.
    QStringList twice = all;
    std::reverse(twice.begin(), twice.end());
    QTest::newRow("every class, twice, in two orders") << all + twice;
    QTest::newRow("SmileyItem with its picture") << QStringList{"SmileyItem+embedded"};
}

void tst_FileParser::roundTrip()
{
    QFETCH(QStringList, classes);
    populate(*m_scene, classes);
    // Types, item XML and calibration are all copied before the save, since the scene they come
    // from is destroyed halfway through this test.
    const QStringList written = itemTypes(*m_scene);
    QStringList writtenXml;
    for (AbstractBaseItem* item : itemsOf(*m_scene))
        writtenXml << itemXml(item);
    const Calibration calibration = *globalCalibration;
    const QString path = m_dir->filePath(QStringLiteral("doc.cvn"));
    QVERIFY(FileParser().saveDocument(path, m_scene.get()));

    // Read by tools we did not write: the element names in order, and the background's pixels.
    int code = -1;
    // xmllint prints the item elements, grep keeps the tag name that opens an output line, and tr
    // drops the bracket: "<LineItem start=..." leaves "LineItem".
    const QByteArray names = run(QStringLiteral("xmllint --xpath 'QuantivueData/scene/items/*' '%1' "
                                                "| grep -o '^<[A-Za-z0-9_]*' | tr -d '<'").arg(path), &code);
    QCOMPARE(code, 0);
    QCOMPARE(QString::fromLatin1(names).split('\n', Qt::SkipEmptyParts), written);
    // The original picture is saved as a file of its own because the comparing tool needs two
    // files.
    const QString source = m_dir->filePath(QStringLiteral("source.png"));
    QVERIFY(m_underlay.save(source));
    // Takes the text of the background element, decodes it to a PNG file and counts the pixels
    // that differ from the original. The metric AE is that count, so "0" means that no pixel
    // differs.
    const QByteArray ae = run(QStringLiteral("xmllint --xpath 'string(QuantivueData/scene/background)' '%1' "
                                             "| base64 -d > '%2/bg.png' && compare -metric AE '%2/bg.png' '%3' null:")
                                  .arg(path, m_dir->path(), source), &code);
    QVERIFY2(code == 0, ae.constData());
    QCOMPARE(ae.trimmed(), QByteArray("0"));

    // Opened into another scene, as a fresh document.
    *globalCalibration = Calibration();
    // With the calibration back at its defaults and the first scene gone, all that matches below
    // must have come from the file.
    m_scene.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainScene other(&m_host);
    FileParser parser;
    QVERIFY2(parser.loadDocument(path, &other), qPrintable(parser.errorString()));
    // A document written by the program itself has to load without a question or a warning.
    QVERIFY(m_asked.isEmpty());
    QCOMPARE(other.sceneRect(), QRectF(-20, -10, 300, 200));
    QCOMPARE(other.getUnderlayOffset(), QPointF(13.5, -7));
    QCOMPARE(maxDifference(toMat(other.getUnderlayImage()), toMat(m_underlay)), 0.0);
    QCOMPARE(calibXml(*globalCalibration), calibXml(calibration));
    QCOMPARE(itemTypes(other), written);
    const QList<AbstractBaseItem*> read = itemsOf(other);
    // The types were compared above and the lists have the same length, so the index is valid in
    // writtenXml too.
    for (int i = 0; i < read.size(); ++i) {
        const QString diff = attributeDiff(itemXml(read.at(i)), writtenXml.at(i));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("item %1 read | written:\n").arg(i) + diff));
    }
    // Annotations have no values to list. Each other item adds one to the count, and the table
    // must hold exactly that many rows after a load.
    int withRow = 0;
    for (AbstractBaseItem* item : itemsOf(other))
        withRow += item->getSubType() != ItemSubTypeAnnotation;
    QCOMPARE(resultsTable()->tableWidget()->rowCount(), withRow);
    // A load leaves the scene in its selecting mode, whatever tool was active.
    QCOMPARE(other.mode(), QStringLiteral("Select"));
}

void tst_FileParser::valuesShownExactlyAfterSaveAndOpen_data()
{
    QTest::addColumn<QString>("name");
    // The calibration's reference rectangle writes nothing of its own: it is the calibration tool
    // bar's, and a document keeps the calibration instead.
    for (const QString& name : allClasses())
        if (name != QLatin1String("RectCalibItem"))
            QTest::newRow(qPrintable(name)) << name;
}

// Values computed again from the stored geometry are the values shown before: the document, the
// undelete snapshot and the clone all carry every digit. A calibration of 20 units a pixel and
// four decimals shows a difference of 1/200,000 of a pixel.
void tst_FileParser::valuesShownExactlyAfterSaveAndOpen()
{
    QFETCH(QString, name);
    // One step of the fourth decimal, 0.0001 unit, equals 0.0001 x 0.05 = 0.000005 pixel. A
    // coordinate rounded on its way through the file by more than that can change a cell that is
    // shown.
    globalCalibration->pixelsPerCalibrationUnit = 0.05;
    globalCalibration->precisionNumber = 4;
    // The records lie near (1234, 987), far outside the rectangle of 300 x 200 that init sets.
    m_scene->setSceneRect(QRectF(0, 0, 4000, 3000));
    populate(*m_scene, {name}, preciseRecordFor);
    QList<AbstractBaseItem*> drawn = itemsOf(*m_scene);
    QCOMPARE(drawn.size(), 1);
    AbstractBaseItem* original = drawn.first();
    // Its row, as a finished drawing gets one.
    if (original->getSubType() != ItemSubTypeAnnotation)
        resultsTable()->AddRow(original);
    // Taken before the clone is attached, since the clone would add a line of its own.
    const QStringList shown = shownValues(*m_scene);
    QVERIFY(!shown.isEmpty());
    // The raw numbers are kept beside the shown texts, as they reveal a difference too small for
    // four decimals.
    std::array<double, 12> values{};
    for (unsigned int i = 0; i < 12; ++i)
        values[i] = original->accessmesure(i);

    // The clone is made from the item's XML.
    std::unique_ptr<AbstractBaseItem> copy(original->clone(nextItemId()));
    // A kind may return no clone, and this part is then skipped. The pointer owns the copy for as
    // long as it is being compared.
    if (copy) {
        // The copy is linked and attached to the scene before its values are computed, so that it
        // measures under the same conditions as the original.
        copy->setLinkScene(m_scene.get());
        m_scene->attachPrimitive(copy.get());
        copy->computeMesures(nullptr);
        // The values must be equal to the last bit, with no tolerance. NaN never equals itself, so
        // two NaN in the same place are accepted explicitly.
        for (unsigned int i = 0; i < 12; ++i)
            QVERIFY2(copy->accessmesure(i) == values[i] || (qIsNaN(values[i]) && qIsNaN(copy->accessmesure(i))),
                     qPrintable(QStringLiteral("clone, value %1: %2 | %3")
                                    .arg(i)
                                    .arg(copy->accessmesure(i), 0, 'g', 17)
                                    .arg(values[i], 0, 'g', 17)));
        if (original->labelItem() && copy->labelItem())
            QCOMPARE(copy->labelItem()->toPlainText(), original->labelItem()->toPlainText());
        // Destroying a graphics item also takes it out of its scene. The save below would
        // otherwise write two items.
        copy.reset();
    }

    const QString path = m_dir->filePath(QStringLiteral("precise.cvn"));
    QVERIFY(FileParser().saveDocument(path, m_scene.get()));
    // The scene and table must be shown to be empty here, or the comparisons below could pass on
    // values that had never left.
    m_scene->clearScene();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(shownValues(*m_scene), QStringList());

    // The clearing kept the item for an undelete: it comes back from its snapshot. A lasso is
    // never kept.
    if (name != QLatin1String("LassoItem")) {
        // The item is rebuilt from what the clearing stored and not from the file, so this checks
        // a second path with the same expected texts.
        m_scene->undeletePrevSelection();
        QCOMPARE(shownValues(*m_scene), shown);
        // Empties the scene again, so the load below does not add its item beside the one that
        // came back.
        m_scene->clearScene();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FileParser parser;
    QVERIFY2(parser.loadDocument(path, m_scene.get()), qPrintable(parser.errorString()));
    QVERIFY(m_asked.isEmpty());
    QCOMPARE(shownValues(*m_scene), shown);
    // The main scene is unset before cleanup destroys it.
    MesureScene::setMainScene(nullptr);
}

// Stricter than comparing attributes as roundTrip does: their order, the form of numbers, the
// indentation and the embedded pictures must come out the same too. The order of attributes relies
// on the hash seed fixed at the start of the program.
void tst_FileParser::saveOpenSaveIsByteIdentical()
{
    populate(*m_scene, allClasses());
    const QString first = m_dir->filePath(QStringLiteral("first.cvn"));
    const QString second = m_dir->filePath(QStringLiteral("second.cvn"));
    QVERIFY(FileParser().saveDocument(first, m_scene.get()));
    m_scene.reset();
    MainScene other(&m_host);
    QVERIFY(FileParser().loadDocument(first, &other));
    QVERIFY(FileParser().saveDocument(second, &other));
    int code = -1;
    // cmp exits with 0 only when the files have the same bytes. Otherwise it names the first
    // difference, which then becomes the message of the failed check.
    const QByteArray out = run(QStringLiteral("cmp '%1' '%2'").arg(first, second), &code);
    QVERIFY2(code == 0, out.constData());
    // Well-formed for a reader we did not write.
    run(QStringLiteral("xmllint --noout '%1'").arg(first), &code);
    QCOMPARE(code, 0);
}

void tst_FileParser::importAddsLockedItemsOnly()
{
    const QStringList classes = allClasses();
    populate(*m_scene, classes);
    const QString path = m_dir->filePath(QStringLiteral("doc.cvn"));
    QVERIFY(FileParser().saveDocument(path, m_scene.get()));

    // The target has its own picture, rectangle, calibration and an item.
    MainScene target(&m_host);
    // The target's picture, offset, rectangle and factor all differ from the document's, so a
    // value taken over by mistake cannot pass unseen.
    const QImage own = patternImage(40, 30);
    target.setUnderlayImage(&own, QPointF(2, 3));
    target.setSceneRect(QRectF(0, 0, 50, 40));
    populate(target, {classes.first()});
    Calibration calibration;
    calibration.pixelsPerCalibrationUnit = 9;
    *globalCalibration = calibration;

    FileParser parser;
    // Set before the load, which then takes the items and leaves the target's own settings alone.
    parser.importMode = true;
    QVERIFY(parser.loadDocument(path, &target));
    QCOMPARE(target.sceneRect(), QRectF(0, 0, 50, 40));
    QCOMPARE(target.getUnderlayOffset(), QPointF(2, 3));
    QCOMPARE(maxDifference(toMat(target.getUnderlayImage()), toMat(own)), 0.0);
    QCOMPARE(*globalCalibration, calibration);
    const QList<AbstractBaseItem*> items = itemsOf(target);
    QCOMPARE(items.size(), 1 + classes.size());
    // Item 0 is the one the target had before; the document's items follow it.
    for (int i = 1; i < items.size(); ++i) {
        AbstractBaseItem* item = items.at(i);
        // A DXF overlay is the document's overlay, which is never locked.
        if (item->getType() == QLatin1String("DXFItem")) {
            QVERIFY(!item->locked());
            continue;
        }
        // Imported measures stay free, while the other kinds are locked: they can still be
        // selected but not moved.
        const bool measure = item->getSubType() == ItemSubTypeMesure;
        QCOMPARE(item->locked(), !measure);
        if (!measure) {
            QVERIFY(item->flags() & QGraphicsItem::ItemIsSelectable);
            QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));
            // A locked item's handgrips refuse drags too.
            for (HoverEventItem* grip : item->handgripItems())
                QVERIFY2(grip->lockstate(), qPrintable(item->getType()));
        }
    }
    // The lock is for what was imported. An item already in the target keeps its state.
    QVERIFY(!items.first()->locked());
}

void tst_FileParser::secondCalibWins()
{
    // Builds the tree without a file, adds a second calib element to the calibration and loads the
    // result. The elements are applied in document order, so the last one decides.
    const QString path = m_dir->filePath(QStringLiteral("doc.cvn"));
    QDomDocument doc;
    FileParser().buildDocument(doc, m_scene.get());
    QDomElement calibration = doc.documentElement().firstChildElement("scene").firstChildElement("calibration");
    Calibration second;
    second.pixelsPerCalibrationUnit = 42.5;
    second.operatorName = QStringLiteral("second");
    QDomElement calib = doc.createElement(QStringLiteral("calib"));
    second.toXml(calib);
    // Appended behind the one that buildDocument wrote from the global calibration. The order is
    // what this test depends on.
    calibration.appendChild(calib);
    QVERIFY(calibration.elementsByTagName("calib").size() == 2);
    QVERIFY(writeAll(path, doc.toByteArray()));
    // Fields a calib element does not carry stay as they were.
    Calibration expected = *globalCalibration;
    // Applies the element to a copy of the calibration in use, just as a load would, to get the
    // expected result with the untouched fields included.
    QVERIFY(expected.fromXml(calib));
    QVERIFY(FileParser().loadDocument(path, m_scene.get()));
    QCOMPARE(*globalCalibration, expected);
    QCOMPARE(globalCalibration->operatorName, QStringLiteral("second"));
}

void tst_FileParser::emptyItemsAndNoCalibration()
{
    const QString path = m_dir->filePath(QStringLiteral("doc.cvn"));
    // With no calibration at hand the save still has to succeed, and it leaves the element out.
    deleteGlobalCalibration();
    QVERIFY(FileParser().saveDocument(path, m_scene.get()));
    int code = -1;
    const QByteArray items = run(QStringLiteral("xmllint --xpath 'QuantivueData/scene/items' '%1'").arg(path), &code);
    QCOMPARE(code, 0);
    // A scene without items still writes the items element, empty.
    QCOMPARE(items.trimmed(), QByteArray("<items/>"));
    run(QStringLiteral("xmllint --xpath 'QuantivueData/scene/calibration' '%1'").arg(path), &code);
    QVERIFY(code != 0); // no such element

    // Made again because the load and the checks below go through the global pointer.
    createGlobalCalibration();
    Calibration calibration;
    // A factor that the document does not contain. It must come through the load unchanged, since
    // a document without a calibration says nothing about it.
    calibration.pixelsPerCalibrationUnit = 7;
    *globalCalibration = calibration;
    QVERIFY(FileParser().loadDocument(path, m_scene.get()));
    QCOMPARE(*globalCalibration, calibration);
}

void tst_FileParser::noImageTextMeansNoBackground()
{
    // This scene never gets a picture, unlike m_scene, which init gives one.
    MesureScene empty(&m_host);
    const QString path = m_dir->filePath(QStringLiteral("blank.cvn"));
    QVERIFY(FileParser().saveDocument(path, &empty));
    int code = -1;
    const QByteArray text =
        run(QStringLiteral("xmllint --xpath 'string(QuantivueData/scene/background)' '%1'").arg(path), &code);
    QCOMPARE(code, 0);
    // The file holds the text with its brackets escaped; the XPath string function returns it
    // decoded.
    QCOMPARE(text.trimmed(), QByteArray("<no image>"));
    FileParser parser;
    QVERIFY2(parser.loadDocument(path, m_scene.get()), qPrintable(parser.errorString()));
    // The load has to remove the picture that m_scene held before, and not just skip the
    // background.
    QVERIFY(m_scene->getUnderlayImage().isNull());
    QVERIFY(m_asked.isEmpty());
}

// Another element named "background" before the scene's: the underlay is the scene's own.
void tst_FileParser::backgroundElsewhereIsNotTheUnderlay()
{
    QDomDocument doc;
    FileParser().buildDocument(doc, m_scene.get());
    QDomElement other = doc.createElement(QStringLiteral("notes"));
    QDomElement decoy = doc.createElement(QStringLiteral("background"));
    // Valid base64: 8000 characters decode to 6000 bytes, which are no picture. A search that took
    // the first element of this name anywhere in the document would therefore fail to load it.
    decoy.appendChild(doc.createTextNode(QString(8000, QLatin1Char('A'))));
    other.appendChild(decoy);
    // Placed before the scene in document order, where a search by name from the root would meet
    // it first.
    doc.documentElement().insertBefore(other, doc.documentElement().firstChild());
    const QString path = m_dir->filePath(QStringLiteral("decoy.cvn"));
    QVERIFY(writeAll(path, doc.toByteArray(4)));

    MainScene target(&m_host);
    FileParser parser;
    QVERIFY2(parser.loadDocument(path, &target), qPrintable(parser.errorString()));
    QCOMPARE(maxDifference(toMat(target.getUnderlayImage()), toMat(m_underlay)), 0.0);
}

// A background of megabytes is decoded apart, in pieces, into memory of its own: what it gives
// is what Qt's reader gives for the same bytes, whatever the padding or the line breaks of the text.
void tst_FileParser::largeUnderlayReadsAsWritten_data()
{
    // The picture's format, the padding of its text and its line breaks vary separately, so that a
    // failure points to one of them.
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("padding");    // the '=' the text ends with; -1: as saved
    QTest::addColumn<int>("lineLength"); // 0: one line, as saved
    const QImage rgb = noiseImage(1100, 800, QImage::Format_RGB32);
    QTest::newRow("RGB32 as saved") << rgb << -1 << 0;
    QTest::newRow("no padding") << rgb << 0 << 0;
    QTest::newRow("one padding character") << rgb << 1 << 0;
    QTest::newRow("two padding characters") << rgb << 2 << 0;
    QTest::newRow("lines of 76 characters") << rgb << -1 << 76;
    QTest::newRow("ARGB32") << noiseImage(1100, 800, QImage::Format_ARGB32) << -1 << 0;
    // Grey takes one byte a pixel, hence the larger size: 2000 x 1200 gives 2,400,000 bytes of
    // noise, about 3,200,000 characters, which is above the 2,097,152 that the test asks for.
    QTest::newRow("Grayscale8") << noiseImage(2000, 1200, QImage::Format_Grayscale8) << -1 << 0;
}

void tst_FileParser::largeUnderlayReadsAsWritten()
{
    QFETCH(QImage, picture);
    QFETCH(int, padding);
    QFETCH(int, lineLength);
    m_scene->setUnderlayImage(&picture, QPointF(2, 3));
    // Two items beside the picture show that what is built along with a large background still
    // arrives whole and in order.
    populate(*m_scene, {QStringLiteral("LineItem"), QStringLiteral("CircleItem")});
    const QString saved = m_dir->filePath(QStringLiteral("saved.cvn"));
    QVERIFY(FileParser().saveDocument(saved, m_scene.get()));

    QByteArray doc = readAll(saved);
    // The tag carries attributes, so its end is searched for from where it begins. The text starts
    // one character behind that '>'.
    const qsizetype start = doc.indexOf('>', doc.indexOf("<background")) + 1;
    const qsizetype end = doc.indexOf("</background>");
    QVERIFY(start > 0 && end > start);
    // Base64 writes 3 bytes as 4 characters: a length of 3k needs no '=', 3k + 1 needs two and 3k
    // + 2 needs one. The loop below appends at most two zero bytes to reach the padding that is
    // asked for.
    QByteArray png = QByteArray::fromBase64(doc.mid(start, end - start));
    // The text as written is the canonical base64 of its bytes, its padding included.
    QCOMPARE(doc.mid(start, end - start), png.toBase64());
    // Bytes after the picture's end are not read: they set the padding.
    if (padding >= 0)
        while ((3 - png.size() % 3) % 3 != padding)
            png.append('\0');
    QByteArray text = png.toBase64();
    // Makes sure that the text really is of the size this test is about; a picture that compressed
    // well would prove nothing here.
    QVERIFY(text.size() > 2 << 20);
    // The step counts the newline just inserted as well: breaks go in at 76, 153 and 230, which
    // leaves 76 characters on each line.
    if (lineLength)
        for (qsizetype at = lineLength; at < text.size(); at += lineLength + 1)
            text.insert(at, '\n');
    doc.replace(start, end - start, text);
    const QString path = m_dir->filePath(QStringLiteral("large.cvn"));
    QVERIFY(writeAll(path, doc));
    // Qt's own reader decodes the same bytes, the appended ones included, and sets the expected
    // picture.
    const QImage expected = QImage::fromData(png, "PNG");
    QVERIFY(!expected.isNull());

    MainScene other(&m_host);
    FileParser parser;
    QVERIFY2(parser.loadDocument(path, &other), qPrintable(parser.errorString()));
    QVERIFY(m_asked.isEmpty());
    // The underlay is a pixmap: Qt's own picture goes through the same conversion.
    QCOMPARE(other.getUnderlayImage(), QPixmap::fromImage(expected).toImage());
    QCOMPARE(other.getUnderlayOffset(), QPointF(2, 3));
    QCOMPARE(itemTypes(other), itemTypes(*m_scene));
    // Only a text left as it was saved can be expected again from a second save; changed padding
    // or line breaks would not be written back.
    if (padding < 0 && lineLength == 0) {
        const QString again = m_dir->filePath(QStringLiteral("again.cvn"));
        QVERIFY(FileParser().saveDocument(again, &other));
        int code = -1;
        const QByteArray out = run(QStringLiteral("cmp '%1' '%2'").arg(saved, again), &code);
        QVERIFY2(code == 0, out.constData());
    }
}

// A picture from a camera or another program carries texts; the underlay keeps them and is still
// written in the plain form, which the document's own reader takes back with them.
void tst_FileParser::underlayTextsSavedInThePlainForm()
{
    // The picture is noise with three texts attached, as a camera or another program might leave
    // them.
    QImage picture = noiseImage(640, 480, QImage::Format_RGB32);
    picture.setText(QStringLiteral("date:create"), QStringLiteral("2026-12-18T06:54:09+00:00"));
    picture.setText(QStringLiteral("comment"),
                    QStringLiteral("Objectif 10×, lumière réfléchie, platine à 23,5 °C"));
    // The dash and the tick lie outside Latin-1, the character set of PNG's simple text chunk, so
    // they need the form that holds UTF-8.
    picture.setText(QStringLiteral("Title"), QStringLiteral("Échantillon — 5 µm ✓"));
    m_scene->setUnderlayImage(&picture, QPointF(0, 0));
    populate(*m_scene, {QStringLiteral("LineItem")});
    const QString path = m_dir->filePath(QStringLiteral("texts.cvn"));
    QVERIFY(FileParser().saveDocument(path, m_scene.get()));

    const QByteArray doc = readAll(path);
    const qsizetype start = doc.indexOf('>', doc.indexOf("<background")) + 1;
    const QByteArray png = QByteArray::fromBase64(doc.mid(start, doc.indexOf("</background>") - start));
    QImage plain;
    // Calls the plain reader directly. A load alone would not show which form was written, as
    // another reader might have taken the picture.
    QVERIFY(readPlainPng(png.constData(), std::size_t(png.size()), &plain));
    QCOMPARE(plain, picture);

    MainScene other(&m_host);
    FileParser parser;
    QVERIFY2(parser.loadDocument(path, &other), qPrintable(parser.errorString()));
    const QImage read = other.getUnderlayImage();
    // QImage's comparison looks at the pixels and not at the texts, which are therefore compared
    // key by key below.
    QCOMPARE(read, picture);
    QCOMPARE(read.textKeys(), picture.textKeys());
    for (const QString& key : picture.textKeys())
        QCOMPARE(read.text(key), picture.text(key));
}

void tst_FileParser::damagedFileChangesNothing_data()
{
    // Each row is a file that has to be refused as a whole. An allocation limit of 0 leaves Qt's
    // limit as it is.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("allocationLimitMB");

    const QByteArray good("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QuantivueData version=\"0.1\">\n"
                          "    <scene rect=\"0x0 10x10\">\n        <background pos=\"0 0\">&lt;no image&gt;</background>\n"
                          "        <items>\n            <LineItem/>\n        </items>\n    </scene>\n</QuantivueData>\n");
    // Half of a valid document: the cut comes before the closing tags, so the text is not
    // well-formed XML.
    QTest::newRow("truncated") << good.left(good.size() / 2) << 0;
    QTest::newRow("calibration file") << QByteArray("<?xml version=\"1.0\"?>\n<QuantivueCalib version=\"0.1\"><calib/></QuantivueCalib>\n") << 0;
    QTest::newRow("root without children") << QByteArray("<QuantivueData version=\"0.1\"/>") << 0;
    QTest::newRow("root without scene") << QByteArray("<QuantivueData version=\"0.1\"><items><LineItem/></items></QuantivueData>") << 0;
    // 4096 random bytes with a fixed seed. They serve as a file of their own and, encoded, as a
    // background that decodes but is no picture.
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator rng(11);
    for (char& c : noise)
        c = char(rng.bounded(256));
    QTest::newRow("random bytes") << noise << 0;
    QTest::newRow("background not an image")
        << QByteArray("<QuantivueData><scene rect=\"0x0 10x10\"><background pos=\"0 0\">bm90IGEgcGljdHVyZQ==</background>"
                      "<items><LineItem/></items></scene></QuantivueData>") << 0;

    // Large enough to be decoded apart while the items are made: those must go with the check.
    QTest::newRow("large background not an image, with items and a calibration")
        << (QByteArray("<QuantivueData><scene rect=\"0x0 10x10\"><background pos=\"0 0\">") + noise.toBase64()
            + "</background><calibration><calib pixelsPerCalibrationUnit=\"9\"/></calibration>"
              "<items><LineItem/><CircleItem/><Distance/><FutureGauge/></items></scene></QuantivueData>")
        << 0;

    // 3000 x 3000 of one colour: a small PNG whose picture exceeds an allocation limit of 8 MB.
    QImage big(3000, 3000, QImage::Format_RGB32);
    // A single colour compresses to a small file, yet decoded it takes 3000 x 3000 x 4 =
    // 36,000,000 bytes. The refusal has to go by the decoded size.
    big.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    // Nesting no document needs: refused before a tree is built, which for the deep one would take
    // the DOM minutes.
    auto nested = [](int levels) {
        // The root, scene and items already make three levels, so 37 more give the 40 of the row's
        // name. The LineItem is closed before the nesting starts and adds none.
        return QByteArray("<QuantivueData version=\"0.1\"><scene rect=\"0x0 10x10\"><items><LineItem/>")
            + QByteArray("<g>").repeated(levels) + QByteArray("</g>").repeated(levels)
            + "</items></scene></QuantivueData>";
    };
    QTest::newRow("nested 40 levels") << nested(37) << 0;
    QTest::newRow("nested 100,000 levels, 0.7 MB") << nested(100000) << 0;
    QTest::newRow("background above the allocation limit")
        << (QByteArray("<QuantivueData><scene rect=\"0x0 10x10\"><background pos=\"0 0\">") + png.toBase64()
            + "</background><items><LineItem/></items></scene></QuantivueData>") << 8;
}

void tst_FileParser::damagedFileChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, allocationLimitMB);
    // The scene is filled first, and each thing a load could change is noted, so that the checks
    // below can show that nothing moved.
    populate(*m_scene, allClasses());
    const int rows = resultsTable()->tableWidget()->rowCount();
    const int count = itemTypes(*m_scene).size();
    const QRectF rect = m_scene->sceneRect();
    const Calibration calibration = *globalCalibration;
    const int idBefore = currentItemId();
    const QString path = m_dir->filePath(QStringLiteral("damaged.cvn"));
    QVERIFY(writeAll(path, bytes));

    // The limit holds for the whole process. It is put back straight after the load and before the
    // first check, because a failing check leaves the function at once.
    const int oldLimit = QImageReader::allocationLimit();
    if (allocationLimitMB)
        QImageReader::setAllocationLimit(allocationLimitMB);
    FileParser parser;
    const bool loaded = parser.loadDocument(path, m_scene.get());
    QImageReader::setAllocationLimit(oldLimit);
    QVERIFY(!loaded);
    QVERIFY(!parser.errorString().isEmpty());
    // The message has to name the file, as it is all that the operator learns about the refusal.
    QVERIFY2(parser.errorString().contains(QStringLiteral("damaged.cvn")), qPrintable(parser.errorString()));
    QCOMPARE(itemTypes(*m_scene).size(), count);
    QCOMPARE(resultsTable()->tableWidget()->rowCount(), rows);
    QCOMPARE(m_scene->sceneRect(), rect);
    QCOMPARE(m_scene->getUnderlayOffset(), QPointF(13.5, -7));
    QCOMPARE(maxDifference(toMat(m_scene->getUnderlayImage()), toMat(m_underlay)), 0.0);
    QCOMPARE(*globalCalibration, calibration);
    // The counter must not move either, even in the row whose items are made while the background
    // is still being decoded and are then dropped.
    QCOMPARE(currentItemId(), idBefore);
    if (allocationLimitMB)
        QVERIFY2(parser.errorString().contains(QStringLiteral("limit")), qPrintable(parser.errorString()));
}

// The window checks a file, clears the scene, then reads what it checked; whatever was created in
// between keeps its name, and the read items follow the counter as it stands at the read.
void tst_FileParser::itemsMadeBetweenCheckAndRead_data()
{
    // Covers the time between the check and the read: nothing happens, the scene is cleared, or it
    // is cleared and new items are made.
    QTest::addColumn<bool>("clearBetween");
    QTest::addColumn<int>("createdBetween");
    QTest::newRow("read right after the check") << false << 0;
    QTest::newRow("scene cleared in between") << true << 0;
    QTest::newRow("items created in between") << true << 3;
}

void tst_FileParser::itemsMadeBetweenCheckAndRead()
{
    QFETCH(bool, clearBetween);
    QFETCH(int, createdBetween);
    const QStringList classes = allClasses();
    populate(*m_scene, classes);
    const QString path = m_dir->filePath(QStringLiteral("doc.cvn"));
    QVERIFY(FileParser().saveDocument(path, m_scene.get()));
    const int written = itemTypes(*m_scene).size();

    FileParser parser;
    // The check leaves its tree in the parser, and the read below works on that tree without
    // opening the file again.
    QVERIFY2(parser.checkDocument(path), qPrintable(parser.errorString()));
    if (clearBetween)
        m_scene->clearScene();
    for (int i = 0; i < createdBetween; ++i) {
        _AUTOPOINTPARAMS record = recordFor(i);
        // Takes an id from the shared counter, so the items that are read later have to start
        // behind these.
        AbstractBaseItem* item = sceneToolCreate(QStringLiteral("LineItem"), nullptr, nextItemId(), &record);
        QVERIFY(item);
        item->computeMesures(nullptr);
        m_scene->addPrimitive(item);
        resultsTable()->AddRow(item);
    }
    const int before = itemTypes(*m_scene).size();
    // A plain read takes one id per drawing tool and two per measure (the tool factory is asked
    // first), from the counter as it stands now.
    const int start = currentItemId();
    // With 10 tools and 4 measures this would be 10 + 2 * 4 = 18. It relies on the document
    // holding each class once, as allClasses lists them.
    const int taken = int(toolConstructors().size()) + 2 * int(mesureConstructors().size());
    // The second half of a load, called by itself on the tree that the check kept.
    QVERIFY2(parser.readScene(parser.parsedDocument().documentElement(), m_scene.get()),
             qPrintable(parser.errorString()));
    QCOMPARE(itemTypes(*m_scene).size(), before + written);
    QCOMPARE(currentItemId(), start + taken);
    MesureScene::setMainScene(nullptr);
}

void tst_FileParser::unknownTagsLoadTheRest()
{
    const QStringList classes = allClasses();
    populate(*m_scene, classes);
    QDomDocument doc;
    FileParser().buildDocument(doc, m_scene.get());
    QDomElement items = doc.documentElement().firstChildElement("scene").firstChildElement("items");
    // One unknown element stands before the known ones and two behind them, so neither a stop at
    // the first nor a stop at the end of the known ones could pass.
    items.insertBefore(doc.createElement(QStringLiteral("FutureGauge")), items.firstChild());
    items.appendChild(doc.createElement(QStringLiteral("FutureGauge")));
    items.appendChild(doc.createElement(QStringLiteral("HoloMark")));
    const QString path = m_dir->filePath(QStringLiteral("newer.cvn"));
    QVERIFY(writeAll(path, doc.toByteArray(4)));

    MainScene other(&m_host);
    FileParser parser;
    QVERIFY(parser.loadDocument(path, &other));
    QCOMPARE(itemTypes(other), itemTypes(*m_scene));
    // Three unknown elements of two kinds give a single message, which counts them by kind: 2 of
    // one and 1 of the other.
    QCOMPARE(m_asked.size(), 1);
    const QString text = m_asked.first().text;
    QVERIFY2(text.contains(QStringLiteral("FutureGauge (2)")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("HoloMark (1)")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("newer.cvn")));
    QCOMPARE(m_asked.first().icon, QMessageBox::Warning);
}

void tst_FileParser::markupShapeSeenAsTheParserSeesIt_data()
{
    // Each row supplies the content of the items element. The test wraps it in three levels and
    // states whether the whole is nested too deeply.
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("tooDeep");

    // maxDepth levels inside the three outer ones go over the limit by three. Rows that use three
    // fewer land exactly on it and must pass.
    const int over = GuardedXml::maxDepth;
    const QByteArray open = QByteArray("<x>").repeated(over);
    const QByteArray close = QByteArray("</x>").repeated(over);
    QTest::newRow("nested too deep") << open + close << "UTF-8" << true;
    QTest::newRow("nested to the limit") << QByteArray("<x>").repeated(over - 3) + QByteArray("</x>").repeated(over - 3)
                                         << "UTF-8" << false;
    // Markup in a comment, a character data section or an instruction is plain text to an XML
    // parser. A plain count of brackets would refuse these rows.
    QTest::newRow("deep in a comment") << "<!-- " + open + " -->" << "UTF-8" << false;
    QTest::newRow("deep in a character data section") << "<x><![CDATA[" + open + "]]></x>" << "UTF-8" << false;
    QTest::newRow("deep in a processing instruction") << "<?note " + open + "?>" << "UTF-8" << false;
    // The first value looks like the end of an empty element. A scan that ignored quotes would
    // take the element as closed and miss the nesting.
    QTest::newRow("tag ends quoted in values")
        << QByteArray("<x a=\"/>\" b='>'>").repeated(over) + close << "UTF-8" << true;
    QTest::newRow("quotes of the other kind in values")
        << QByteArray("<x a='\"/>' b=\"'>\">").repeated(over) + close << "UTF-8" << true;
    // Four times as many elements as the limit, but side by side: each closes itself, so the depth
    // stays at four. The tab and the newline inside the tag are legal white space.
    QTest::newRow("empty elements side by side") << QByteArray("<x\ta=\"1\"\n/>").repeated(4 * over) << "UTF-8" << false;
    // The value contains the endings of a comment, an instruction and a section while none is
    // open. They must not disturb the count of the real nesting that follows.
    QTest::newRow("section ends in a value, then deep") << "<x a=\"--> ?> ]]>\"/>" + open + close << "UTF-8" << true;
    QTest::newRow("'>' in text, then deep") << "<x>1 > 0</x>" + open + close << "UTF-8" << true;
    QTest::newRow("nested too deep, UTF-16") << open + close << "UTF-16" << true;
    QTest::newRow("to the limit, UTF-16") << QByteArray("<x>").repeated(over - 3) + QByteArray("</x>").repeated(over - 3)
                                          << "UTF-16" << false;
    // The text itself shows no nesting. It appears only once the entity, which the test declares
    // in the document type, is expanded.
    QTest::newRow("deep through an entity") << QByteArray("&d;") << "DTD" << true;
}

// Whether a document is nested too deeply is seen as the tree's parser would see it, whatever
// comments, sections, instructions, quoted values, encodings or entities hide or make elements.
void tst_FileParser::markupShapeSeenAsTheParserSeesIt()
{
    QFETCH(QByteArray, items);
    QFETCH(QString, encoding);
    QFETCH(bool, tooDeep);
    // Needed here for the entity's declaration; the rows bring their own copies in their items.
    const QByteArray open = QByteArray("<x>").repeated(GuardedXml::maxDepth);
    const QByteArray close = QByteArray("</x>").repeated(GuardedXml::maxDepth);
    const QByteArray declaration = encoding == QLatin1String("UTF-16") ? "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                                                       : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const QByteArray type = encoding == QLatin1String("DTD")
        ? "<!DOCTYPE QuantivueData [<!ENTITY d \"" + open + close + "\">]>"
        : QByteArray();
    const QByteArray text = declaration + type
        + "<QuantivueData version=\"0.1\"><scene rect=\"0x0 10x10\"><background pos=\"0 0\">&lt;no image&gt;"
          "</background><items>"
        + items + "</items></scene></QuantivueData>";
    QByteArray bytes = text;
    if (encoding == QLatin1String("UTF-16")) {
        // The bytes become a little-endian byte order mark and then two bytes for each unit. utf16
        // gives the units in the order of the machine, so the mark fits on a little-endian one.
        const QString decoded = QString::fromUtf8(text);
        bytes = QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(decoded.utf16()), decoded.size() * 2);
    }
    const QString path = m_dir->filePath(QStringLiteral("shape.cvn"));
    QVERIFY(writeAll(path, bytes));
    FileParser parser;
    const bool accepted = parser.checkDocument(path);
    // The reason is checked as well as the refusal: a document turned down for some other mistake
    // in its markup must not count as a success.
    QCOMPARE(parser.errorString().contains(GuardedXml::tooDeepReason()), tooDeep);
    QCOMPARE(accepted, !tooDeep);
}

void tst_FileParser::itemCountAboveLimitRefusedBeforeBuilding_data()
{
    // Rows stand on both sides of the limit, one item apart, and also far beyond it. The limit
    // itself still counts as allowed.
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<bool>("largeBackground");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("at the limit") << FileParser::maxItems << false << true;
    QTest::newRow("one over") << FileParser::maxItems + 1 << false << false;
    QTest::newRow("one over, underlay decoded apart") << FileParser::maxItems + 1 << true << false;
    QTest::newRow("far over") << 4 * FileParser::maxItems << false << false;
}

// Items of a kind no factory builds cost nothing to leave out: a refusal shows in the answer
// alone, and the document without the bound reads quickly as well.
void tst_FileParser::itemCountAboveLimitRefusedBeforeBuilding()
{
    QFETCH(qsizetype, count);
    QFETCH(bool, largeBackground);
    QFETCH(bool, accepted);
    populate(*m_scene, {"LineItem", "CircleItem"});
    const QStringList before = itemTypes(*m_scene);
    QByteArray background = QByteArray("&lt;no image&gt;");
    if (largeBackground) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Noise hardly compresses, so even 64 x 64 pixels give a text of many thousand characters.
        QVERIFY(noiseImage(64, 64, QImage::Format_RGB32).save(&buffer, "PNG"));
        background = png.toBase64();
    }
    const QByteArray bytes = "<QuantivueData version=\"0.1\"><scene rect=\"0x0 10x10\"><background pos=\"0 0\">"
        + background + "</background><items>" + QByteArray("<FutureGauge/>").repeated(count)
        + "</items></scene></QuantivueData>";
    const QString path = m_dir->filePath(QStringLiteral("many.cvn"));
    QVERIFY(writeAll(path, bytes));

    FileParser parser;
    QCOMPARE(parser.checkDocument(path), accepted);
    // The accepted row is only checked and not loaded, as the rest of the test is about a refusal.
    if (accepted)
        return;
    QVERIFY2(parser.errorString().contains(QStringLiteral("many.cvn")), qPrintable(parser.errorString()));
    // The message shows the limit as the current locale writes it, with its grouping of digits, so
    // the expected text is formatted in the same way.
    QVERIFY2(parser.errorString().contains(QLocale().toString(FileParser::maxItems)), qPrintable(parser.errorString()));
    // A refusal leaves no tree behind that a later read could pick up by mistake.
    QVERIFY(parser.parsedDocument().isNull());
    // The whole load is refused like the check, and it reports through errorString without a
    // message to the operator.
    QVERIFY(!parser.loadDocument(path, m_scene.get()));
    QCOMPARE(itemTypes(*m_scene), before);
    QVERIFY(m_asked.isEmpty());
}

// A damaged file's "nan" and "inf" never reach an item: the items that hold one are left out, the
// others read, and one warning names the kinds and counts.
void tst_FileParser::nonFiniteItemsLeftOutWithOneWarning_data()
{
    QTest::addColumn<bool>("largeUnderlay"); // items built while the underlay decodes
    QTest::newRow("no underlay") << false;
    QTest::newRow("underlay decoded apart") << true;
}

void tst_FileParser::nonFiniteItemsLeftOutWithOneWarning()
{
    QFETCH(bool, largeUnderlay);
    if (largeUnderlay) {
        m_underlay = noiseImage(64, 64, QImage::Format_RGB32);
        m_scene->setUnderlayImage(&m_underlay, QPointF(0, 0));
    }
    // The order matters: the edits below address the elements by index. Items 0 to 6 get a value
    // that is not finite, while 7 to 9 get one that must do no harm.
    const QStringList classes{"LineItem", "LineItem", "LineItem", "CircleItem", "PolygonItem",
                              "Distance", "ArcItem",  "LineItem", "LineItem",   "CircleItem"};
    populate(*m_scene, classes);
    QDomDocument doc;
    FileParser().buildDocument(doc, m_scene.get());
    QDomElement items = doc.documentElement().firstChildElement("scene").firstChildElement("items");
    QList<QDomElement> elements;
    for (QDomElement e = items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        elements << e;
    // Makes sure that element i belongs to class i before any of them is changed.
    QCOMPARE(elements.size(), classes.size());
    elements[0].setAttribute(QStringLiteral("start"), QStringLiteral("nanxnan"));
    elements[1].setAttribute(QStringLiteral("end"), QStringLiteral("infxinf"));
    // No double reaches 1e999, as the largest is about 1.8e308, so the text turns into infinity
    // although it is written as an ordinary number.
    elements[2].setAttribute(QStringLiteral("end"), QStringLiteral("1e999x4"));
    elements[3].setAttribute(QStringLiteral("radius1"), QStringLiteral("inf"));
    elements[4].setAttribute(QStringLiteral("coords"), QStringLiteral("10x20;NaNx30;40x-50;"));
    elements[5].setAttribute(QStringLiteral("start"), QStringLiteral("-infx4"));
    elements[6].setAttribute(QStringLiteral("rect"), QStringLiteral("0x0 infx10"));
    // Kept: words that only read like numbers, measure results the read computes again, and a
    // number that only underflows.
    elements[7].setAttribute(QStringLiteral("note"), QStringLiteral("nan"));
    elements[7].setAttribute(QStringLiteral("mesure3"), QStringLiteral("nan"));
    elements[8].setAttribute(QStringLiteral("guidname"), QStringLiteral("inf"));
    // The opposite case: 1e-999 is too small for a double and becomes 0, which is finite.
    elements[9].setAttribute(QStringLiteral("pos"), QStringLiteral("1e-999x0"));
    const QString path = m_dir->filePath(QStringLiteral("nonfinite.cvn"));
    QVERIFY(writeAll(path, doc.toByteArray(4)));

    MainScene other(&m_host);
    FileParser parser;
    QVERIFY2(parser.loadDocument(path, &other), qPrintable(parser.errorString()));
    // What remains are the items 7, 8 and 9, in their order.
    QCOMPARE(itemTypes(other), (QStringList{"LineItem", "LineItem", "CircleItem"}));
    QCOMPARE(m_asked.size(), 1);
    const QString text = m_asked.first().text;
    QCOMPARE(m_asked.first().icon, QMessageBox::Warning);
    for (const char* kind : {"LineItem (3)", "CircleItem (1)", "PolygonItem (1)", "Distance (1)", "ArcItem (1)"})
        QVERIFY2(text.contains(QLatin1String(kind)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("nonfinite.cvn")));
    // The parser keeps the text it showed, so a caller can read the warning without the message
    // box.
    QCOMPARE(parser.warnings(), QStringList{text});
    const QTableWidget* table = resultsTable()->tableWidget();
    // Three items are left, all of them measured, so the table has three rows.
    QCOMPARE(table->rowCount(), 3);
    // Column 0 holds the item's name, "inf" for one of them.
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 1; c < table->columnCount(); ++c) {
            const QString cell = table->item(r, c) ? table->item(r, c)->text() : QString();
            QVERIFY2(!cell.contains(QStringLiteral("inf")) && !cell.contains(QStringLiteral("nan")), qPrintable(cell));
        }
}

void tst_FileParser::nonFiniteFoundHoweverWritten_data()
{
    // The one non-finite value of the document, as its markup may write it.
    QTest::addColumn<QByteArray>("written");
    // Both references are resolved by an XML parser, and the value then reads "nanx1". A search of
    // the raw bytes for "nan" would find nothing.
    QTest::newRow("character references") << QByteArray(R"(start="&#110;an&#x78;1")");
    QTest::newRow("single quotes") << QByteArray("start='infx1'");
    QTest::newRow("spaces around =") << QByteArray("start \n = \t\"1xinf\"");
    // A '>' inside a quoted value does not end the tag, so the search has to go on to the
    // attribute behind it.
    QTest::newRow("after a quoted >") << QByteArray(R"(note="a > b" start="1e999x0")");
    QTest::newRow("upper case") << QByteArray(R"(start="1xINF")");
}

void tst_FileParser::nonFiniteFoundHoweverWritten()
{
    QFETCH(QByteArray, written);
    populate(*m_scene, {"LineItem", "LineItem"});
    QDomDocument doc;
    FileParser().buildDocument(doc, m_scene.get());
    QDomElement first = doc.documentElement().firstChildElement("scene").firstChildElement("items").firstChildElement();
    // One row brings its own note attribute, and an element that had two of the same name would
    // not be well-formed.
    first.removeAttribute(QStringLiteral("note"));
    // A marker is set through the tree and then replaced in the bytes. The tree could not carry
    // the special spelling, since it writes quotes, spaces and references in its own way.
    first.setAttribute(QStringLiteral("start"), QStringLiteral("MARK"));
    QByteArray text = doc.toByteArray(4);
    // The marker must occur exactly once, or the replacement would reach another item or none.
    QCOMPARE(text.count(R"(start="MARK")"), 1);
    text.replace(R"(start="MARK")", written);
    const QString path = m_dir->filePath(QStringLiteral("written.cvn"));
    QVERIFY(writeAll(path, text));

    MainScene other(&m_host);
    FileParser parser;
    QVERIFY2(parser.loadDocument(path, &other), qPrintable(parser.errorString()));
    QCOMPARE(itemTypes(other), QStringList{"LineItem"});
    QCOMPARE(m_asked.size(), 1);
    QVERIFY2(m_asked.first().text.contains(QLatin1String("LineItem (1)")), qPrintable(m_asked.first().text));
}

// The check's pass over the bytes speaks for the tree it parsed only: a tree the read is handed
// instead has each of its items looked at.
void tst_FileParser::nonFiniteInAnotherTreeThanTheChecked()
{
    populate(*m_scene, {"LineItem", "LineItem"});
    QDomDocument doc;
    FileParser().buildDocument(doc, m_scene.get());
    const QString path = m_dir->filePath(QStringLiteral("finite.cvn"));
    QVERIFY(writeAll(path, doc.toByteArray(4)));
    // The edit comes after the file has been written: the file stays finite and only the tree in
    // memory holds the bad value.
    doc.documentElement().firstChildElement("scene").firstChildElement("items").firstChildElement().setAttribute(
        QStringLiteral("start"), QStringLiteral("nanx1"));

    MainScene other(&m_host);
    FileParser parser;
    QVERIFY2(parser.checkDocument(path), qPrintable(parser.errorString()));
    // The parser has checked the file but is handed the edited tree. If it relied on the result
    // for the file, the bad item would get through.
    QVERIFY2(parser.readScene(doc.documentElement(), &other), qPrintable(parser.errorString()));
    QCOMPARE(itemTypes(other), QStringList{"LineItem"});
    QCOMPARE(m_asked.size(), 1);
    QVERIFY2(m_asked.first().text.contains(QLatin1String("LineItem (1)")), qPrintable(m_asked.first().text));
}

void tst_FileParser::overflowingValuesLeftOut_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("attributes"); // name, value, name, value...
    QTest::addColumn<bool>("largeUnderlay");     // items built while the underlay decodes
    QTest::addColumn<bool>("leftOut");
    // Each coordinate fits in a double, but their distance of 2e308 lies above the largest one,
    // about 1.8e308, and becomes infinite.
    const QStringList line{"start", "1e308x0", "end", "-1e308x0"};
    QTest::newRow("line from 1e308 to -1e308") << "LineItem" << line << false << true;
    QTest::newRow("line from 1e308 to -1e308, underlay decoded apart") << "LineItem" << line << true << true;
    // The square of 1e200 would be 1e400, so the area overflows although the radius itself does
    // not.
    QTest::newRow("circle of radius 1e200: its area overflows")
        << "CircleItem" << QStringList{"radius1", "1e200"} << false << true;
    // The length of 2e300 is finite, but its square is not. The row passes only if the length is
    // found without squaring the plain difference.
    QTest::newRow("line from 1e300 to -1e300: long, but finite")
        << "LineItem" << QStringList{"start", "1e300x0", "end", "-1e300x0"} << false << false;
}

// Coordinates that are finite can still give values that are not: the item shows "inf" and is
// left out with the warning of a damaged file's numbers.
void tst_FileParser::overflowingValuesLeftOut()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, attributes);
    QFETCH(bool, largeUnderlay);
    QFETCH(bool, leftOut);
    if (largeUnderlay) {
        m_underlay = noiseImage(64, 64, QImage::Format_RGB32);
        m_scene->setUnderlayImage(&m_underlay, QPointF(0, 0));
    }
    // The second item is an ordinary line, which has to be read whatever happens to the first.
    populate(*m_scene, {kind, "LineItem"});
    QDomDocument doc;
    FileParser().buildDocument(doc, m_scene.get());
    QDomElement first = doc.documentElement().firstChildElement("scene").firstChildElement("items").firstChildElement();
    QCOMPARE(first.tagName(), kind);
    // The list alternates names and values, so the loop goes by twos; its condition keeps it from
    // reading a name that has no value.
    for (int i = 0; i + 1 < attributes.size(); i += 2)
        first.setAttribute(attributes.at(i), attributes.at(i + 1));
    const QString path = m_dir->filePath(QStringLiteral("overflow.cvn"));
    QVERIFY(writeAll(path, doc.toByteArray(4)));

    MainScene other(&m_host);
    other.setSceneRect(m_scene->sceneRect());
    FileParser parser;
    QVERIFY2(parser.loadDocument(path, &other), qPrintable(parser.errorString()));
    MesureScene::setMainScene(nullptr);
    QCOMPARE(itemTypes(other), (leftOut ? QStringList{"LineItem"} : QStringList{kind, "LineItem"}));
    // An item left out must not leave a row behind in the results table.
    QCOMPARE(resultsTable()->tableWidget()->rowCount(), leftOut ? 1 : 2);
    if (!leftOut) {
        QVERIFY(m_asked.isEmpty());
        return;
    }
    QCOMPARE(m_asked.size(), 1);
    const QString text = m_asked.first().text;
    QVERIFY2(text.contains(kind + QStringLiteral(" (1)")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("not finite")), qPrintable(text));
}

namespace {

// Makes the folders above the file first, since saving an image does not create them. The result
// is false if either step fails.
bool savePicture(const QString& path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "PNG");
}

// A picture in the form an item stores it inside the document. The base64 alphabet has no
// character that XML reserves, so the text can go into an attribute as it is.
QByteArray pngText(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

// A document of picture items: each names a path or holds its picture.
QByteArray pictureDocument(const QList<QPair<QString, QByteArray>>& pictures, const QString& kind = "PixmapItem")
{
    // Builds the XML by hand, so that a path can be written which the program itself would not
    // store. The path is escaped because it may hold quotes or an ampersand; the kind has to be
    // one that reads these attributes.
    QByteArray items;
    for (const auto& picture : pictures)
        items += "<" + kind.toLatin1() + " start=\"0x0\" end=\"10x10\" path=\""
            + picture.first.toHtmlEscaped().toUtf8() + "\" pixmap=\"" + picture.second + "\"/>";
    return "<QuantivueData version=\"0.1\"><scene rect=\"0x0 400x300\"><background pos=\"0 0\">&lt;no image&gt;"
           "</background><items>" + items + "</items></scene></QuantivueData>";
}

// The size of a picture tells the tests which file was read, because each picture they make, and
// the placeholder, is expected to have a size of its own.
QList<QSizeF> pictureSizes(MesureScene& scene)
{
    QList<QSizeF> sizes;
    for (AbstractBaseItem* item : itemsOf(scene))
        if (auto* picture = dynamic_cast<PictureItem*>(item))
            sizes << picture->naturalRect().size();
    return sizes;
}

} // namespace

void tst_FileParser::documentPicturePaths_data()
{
    QTest::addColumn<QStringList>("paths"); // "@" stands for the folder holding the document's folder
    QTest::addColumn<int>("answer");        // to the question about pictures outside, if asked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QList<QSizeF>>("shown"); // empty size: the placeholder
    QTest::addColumn<QString>("warned");      // a text of the one warning, or none

    // Each size stands for one source: 30 x 20 for the picture inside the folder, 50 x 40 for the
    // one outside. The default QSizeF counts as empty and is replaced by the placeholder's size in
    // the test.
    const QSizeF inside(30, 20);
    const QSizeF outside(50, 40);
    const QSizeF none;
    const int no = QMessageBox::No;
    const int yes = QMessageBox::Yes;
    QTest::newRow("relative: the document's folder, not the working one")
        << QStringList{"pics/inside.png"} << no << false << QList<QSizeF>{inside} << QString();
    QTest::newRow("../../ outside, refused")
        << QStringList{"../../outside/secret.png"} << no << true << QList<QSizeF>{none} << QString();
    QTest::newRow("../../ outside, agreed")
        << QStringList{"../../outside/secret.png"} << yes << true << QList<QSizeF>{outside} << QString();
    QTest::newRow("absolute outside, refused")
        << QStringList{"@/outside/secret.png"} << no << true << QList<QSizeF>{none} << QString();
    // The order is outside, inside, outside. A single answer holds for both outer pictures, and
    // the inner one is shown whatever the answer is.
    QTest::newRow("two outside and one inside: asked once")
        << QStringList{"@/outside/secret.png", "pics/inside.png", "../../outside/secret.png"} << no << true
        << QList<QSizeF>{none, inside, none} << QString();
    // The path lies in the folder, but its target does not. The place that counts is the one the
    // link leads to.
    QTest::newRow("link inside pointing outside, refused")
        << QStringList{"pics/link.png"} << no << true << QList<QSizeF>{none} << QString();
    // A picture that does not exist raises no question, even when its path leads outside. Both are
    // named together in one warning.
    QTest::newRow("missing pictures are named")
        << QStringList{"pics/gone.png", "pics/inside.png", "@/elsewhere/lost.png"} << no << false
        << QList<QSizeF>{none, inside, none} << QString("pics/gone.png, @/elsewhere/lost.png");
    QTest::newRow("embedded") << QStringList{"#embedded"} << no << false << QList<QSizeF>{QSizeF(40, 30)}
                              << QString();
}

// A document's pictures are its folder's: a relative path does not depend on where the program
// started, and a picture elsewhere (which a save would carry out inside the new file) is read
// only when the operator agrees, asked once for the document.
void tst_FileParser::documentPicturePaths()
{
    QFETCH(QStringList, paths);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(QList<QSizeF>, shown);
    QFETCH(QString, warned);
    // The temporary folder may itself be reached through a link. The canonical form keeps the
    // expected paths equal to those found after links are resolved.
    const QString root = QFileInfo(m_dir->path()).canonicalFilePath();
    const QString folder = root + QStringLiteral("/docs/sub");
    QVERIFY(savePicture(folder + QStringLiteral("/pics/inside.png"), QSize(30, 20), Qt::red));
    QVERIFY(savePicture(root + QStringLiteral("/outside/secret.png"), QSize(50, 40), Qt::blue));
    QVERIFY(QFile::link(root + QStringLiteral("/outside/secret.png"), folder + QStringLiteral("/pics/link.png")));
    // The working folder holds a picture of the same relative name.
    const QString working = root + QStringLiteral("/working");
    // Its size of 70 x 60 appears in no row, so a relative path resolved from the working folder
    // would be noticed.
    QVERIFY(savePicture(working + QStringLiteral("/pics/inside.png"), QSize(70, 60), Qt::yellow));
    const QString previous = QDir::currentPath();
    // The working folder belongs to the whole process. It is put back after the load and before
    // the check of its result.
    QVERIFY(QDir::setCurrent(working));

    QList<QPair<QString, QByteArray>> pictures;
    // The path is taken by value because the '@' in it is replaced by the real folder.
    for (QString path : paths) {
        if (path == QLatin1String("#embedded"))
            pictures.append({QString(), pngText(QSize(40, 30))});
        else
            pictures.append({path.replace(QLatin1Char('@'), root), QByteArray()});
    }
    const QString path = folder + QStringLiteral("/doc.cvn");
    QVERIFY(writeAll(path, pictureDocument(pictures)));
    // The handler is given the address of this list, so the list must live until the load is over.
    QList<QMessageBox::StandardButton> answers{QMessageBox::StandardButton(answer)};
    recordQuestions(m_asked, &answers);

    MainScene other(&m_host);
    FileParser parser;
    const bool loaded = parser.loadDocument(path, &other);
    MesureScene::setMainScene(nullptr);
    QDir::setCurrent(previous);
    QVERIFY2(loaded, qPrintable(parser.errorString()));

    // Asked from the program and not written as a number, so the test still holds if the built-in
    // picture changes its size.
    const QSizeF placeholder = QPixmap(PictureCore::builtInPicture()).size();
    for (QSizeF& size : shown)
        if (size.isEmpty())
            size = placeholder;
    QCOMPARE(pictureSizes(other), shown);
    QList<OperatorQuestion> questions;
    QStringList warnings;
    // Questions and warnings arrive in one list. Only a question offers a Yes button, and that
    // tells them apart.
    for (const OperatorQuestion& q : std::as_const(m_asked)) {
        if (q.buttons & QMessageBox::Yes)
            questions << q;
        else
            warnings << q.text;
    }
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked) {
        QVERIFY2(questions.first().text.startsWith(QStringLiteral("This document names pictures outside its folder: ")),
                 qPrintable(questions.first().text));
        // Each path as the document names it, made absolute, and where a link among them leads.
        const QString text = questions.first().text;
        for (const auto& [stored, picture] : std::as_const(pictures)) {
            if (stored.isEmpty())
                continue;
            // From root/docs/sub the path "../../outside/secret.png" becomes
            // root/outside/secret.png, the form in which the question has to show it.
            const QString named = QDir::cleanPath(QDir(folder).absoluteFilePath(stored));
            // Follows links, so pics/link.png gives the file outside. A picture whose real place
            // lies below the folder needs no mention and is skipped.
            const QString real = QFileInfo(named).canonicalFilePath();
            if (real.startsWith(folder + QLatin1Char('/')))
                continue;
            QVERIFY2(text.contains(named), qPrintable(text));
            QVERIFY2(text.contains(real), qPrintable(text));
        }
        QVERIFY(questions.first().text.endsWith(QStringLiteral("Load them?")));
    }
    QCOMPARE(warnings.size(), warned.isEmpty() ? 0 : 1);
    if (!warned.isEmpty()) {
        QVERIFY2(warnings.first().contains(warned.replace(QLatin1Char('@'), root)), qPrintable(warnings.first()));
        QVERIFY(warnings.first().contains(QStringLiteral("doc.cvn")));
    }
}

// A drawing overlay's file is read as the pictures are.
void tst_FileParser::drawingOutsideFolderAsked()
{
    // The document stands two folders deep, so "../../outside" leads to a sibling of its parent
    // folder.
    const QString root = QFileInfo(m_dir->path()).canonicalFilePath();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/docs/sub")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/outside")));
    // A small but complete drawing: one line from (0, 0) to (10, 10), so that a refusal cannot be
    // put down to an unreadable file.
    QVERIFY(writeAll(root + QStringLiteral("/outside/plan.dxf"),
                     "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n10\n0\nENDSEC\n0\nEOF\n"));
    const QString path = root + QStringLiteral("/docs/sub/doc.cvn");
    QVERIFY(writeAll(path, "<QuantivueData version=\"0.1\"><scene rect=\"0x0 400x300\"><background pos=\"0 0\">"
                           "&lt;no image&gt;</background><items><DXFItem rect=\"0x0 100x100\" "
                           "DXFfilename=\"../../outside/plan.dxf\"/></items></scene></QuantivueData>"));
    QList<QMessageBox::StandardButton> answers{QMessageBox::No};
    recordQuestions(m_asked, &answers);
    MainScene other(&m_host);
    FileParser parser;
    const bool loaded = parser.loadDocument(path, &other);
    MesureScene::setMainScene(nullptr);
    QVERIFY2(loaded, qPrintable(parser.errorString()));
    // Exactly one message: the question. After a No there is no further warning about the drawing
    // that was not read.
    QCOMPARE(m_asked.size(), 1);
    QVERIFY2(m_asked.first().text.contains(root + QStringLiteral("/outside/plan.dxf")), qPrintable(m_asked.first().text));
}

void tst_FileParser::picturesShareOneBudget_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("shownWhole"); // the rest get the placeholder
    // Each picture 1000 x 1000 (4 MB decoded) under a budget of 10 MB for the document.
    QTest::newRow("two by path fit") << "PixmapItem" << false << 2 << 2;
    // Two pictures take 2 x 1000 x 1000 x 4 = 8,000,000 bytes and a third would bring that to
    // 12,000,000, above the 10 MB, so the last three show the placeholder.
    QTest::newRow("five by path: two fit") << "PixmapItem" << false << 5 << 2;
    QTest::newRow("five embedded: two fit") << "PixmapItem" << true << 5 << 2;
    QTest::newRow("five stamps: two fit") << "SmileyItem" << false << 5 << 2;
}

// Each picture alone fits the allocation limit; the document's pictures together get one budget
// of that size, and those beyond it show the placeholder, named in one message.
void tst_FileParser::picturesShareOneBudget()
{
    QFETCH(QString, kind);
    QFETCH(bool, embedded);
    QFETCH(int, pictures);
    QFETCH(int, shownWhole);
    const QString folder = m_dir->filePath(QStringLiteral("budget"));
    QList<QPair<QString, QByteArray>> named;
    for (int i = 0; i < pictures; ++i) {
        // The files are numbered, so the message can be checked for the names of those that did
        // not fit.
        const QString name = QStringLiteral("p%1.png").arg(i);
        QVERIFY(savePicture(folder + QLatin1Char('/') + name, QSize(1000, 1000), Qt::gray));
        named.append({embedded ? QString() : name, embedded ? pngText(QSize(1000, 1000)) : QByteArray()});
    }
    const QString path = folder + QStringLiteral("/doc.cvn");
    QVERIFY(writeAll(path, pictureDocument(named, kind)));

    const int oldLimit = QImageReader::allocationLimit();
    // The limit applies to the whole process and is put back before any check can leave the
    // function.
    QImageReader::setAllocationLimit(10);
    MainScene other(&m_host);
    FileParser parser;
    const bool loaded = parser.loadDocument(path, &other);
    MesureScene::setMainScene(nullptr);
    QImageReader::setAllocationLimit(oldLimit);
    QVERIFY2(loaded, qPrintable(parser.errorString()));

    const QList<QSizeF> sizes = pictureSizes(other);
    QCOMPARE(sizes.size(), pictures);
    const QSizeF placeholder = QPixmap(PictureCore::builtInPicture()).size();
    // The budget is spent in document order: the first pictures are whole and all those after them
    // show the placeholder.
    for (int i = 0; i < pictures; ++i)
        QCOMPARE(sizes.at(i), i < shownWhole ? QSizeF(1000, 1000) : placeholder);
    QCOMPARE(m_asked.size(), shownWhole < pictures ? 1 : 0);
    if (shownWhole < pictures) {
        const QString text = m_asked.first().text;
        QVERIFY2(text.contains(QStringLiteral("10 MB")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("doc.cvn")));
        // An embedded picture has no path, so there is no file name to look for in the message.
        if (!embedded)
            for (int i = shownWhole; i < pictures; ++i)
                QVERIFY2(text.contains(QStringLiteral("p%1.png").arg(i)), qPrintable(text));
        // The first picture did fit and must not be named among those left out.
        QVERIFY(!text.contains(QStringLiteral("p0.png")));
    }
}

// The depth limit leaves room: a document nested as deep as it may be still opens.
void tst_FileParser::nestingADocumentNeedsIsRead()
{
    populate(*m_scene, {QStringLiteral("LineItem")});
    QDomDocument doc;
    FileParser().buildDocument(doc, m_scene.get());
    QDomElement items = doc.documentElement().firstChildElement("scene").firstChildElement("items");
    // Root, scene and items, then 29 levels of an element this program does not know.
    QDomElement parent = items;
    // Each new element goes inside the one before: 3 + 29 = 32 levels in all.
    for (int i = 0; i < 29; ++i)
        parent = parent.appendChild(doc.createElement(QStringLiteral("FutureGauge"))).toElement();
    const QString path = m_dir->filePath(QStringLiteral("deep.cvn"));
    QVERIFY(writeAll(path, doc.toByteArray(1)));
    MainScene other(&m_host);
    FileParser parser;
    QVERIFY2(parser.loadDocument(path, &other), qPrintable(parser.errorString()));
    // The unknown chain is left out, but its depth does not stop the line beside it from being
    // read.
    QCOMPARE(itemTypes(other), QStringList{"LineItem"});
}

// A document names a drawing whose arc angles would take for ever to bring within a turn.
void tst_FileParser::drawingOfHugeAnglesReads_data()
{
    QTest::addColumn<QByteArray>("drawing");
    // One arc that ends at 0 degrees; only its start angle differs between the rows.
    const QByteArray arc = "0\nARC\n8\n0\n10\n5\n20\n5\n40\n5\n50\n";
    // Taking off 360 at a time would need about 2.8e15 steps from here.
    QTest::newRow("arc from 1e18 degrees") << arc + "1e18\n51\n0\n0\nEOF\n";
    // At this size neighbouring doubles lie far more than 360 apart, so taking off a turn changes
    // nothing and such a loop would never end.
    QTest::newRow("arc from 1e300 degrees") << arc + "1e300\n51\n0\n0\nEOF\n";
}

void tst_FileParser::drawingOfHugeAnglesReads()
{
    QFETCH(QByteArray, drawing);
    const QString drawingPath = m_dir->filePath(QStringLiteral("arc.dxf"));
    QVERIFY(writeAll(drawingPath, drawing));
    populate(*m_scene, {QStringLiteral("LineItem")});
    QDomDocument doc;
    FileParser().buildDocument(doc, m_scene.get());
    // The path is absolute but lies in the document's own folder, so the drawing is read without a
    // question.
    QDomElement overlay = doc.createElement(QStringLiteral("DXFItem"));
    overlay.setAttribute(QStringLiteral("DXFfilename"), drawingPath);
    overlay.setAttribute(QStringLiteral("rect"), QStringLiteral("0x0 200x100"));
    overlay.setAttribute(QStringLiteral("calibUnit"), QStringLiteral("1"));
    overlay.setAttribute(QStringLiteral("calibPixels"), QStringLiteral("10"));
    doc.documentElement().firstChildElement("scene").firstChildElement("items").appendChild(overlay);
    const QString path = m_dir->filePath(QStringLiteral("arc.cvn"));
    QVERIFY(writeAll(path, doc.toByteArray(1)));
    MainScene other(&m_host);
    FileParser parser;
    QVERIFY2(parser.loadDocument(path, &other), qPrintable(parser.errorString()));
    QCOMPARE(itemTypes(other), (QStringList{"LineItem", "DXFItem"}));
    auto* read = qobject_cast<DXFItem*>(other.dxfOverlay());
    QVERIFY(read);
    // The overlay item might exist without its drawing, so the test asks whether the file was
    // really read.
    QVERIFY(read->isLoaded());
}

void tst_FileParser::refusedCalibrationIsKeptWithWarning_data()
{
    // The factor is kept as text because it goes into the attribute exactly as written, the
    // smallest subnormal included.
    QTest::addColumn<QString>("factor");
    QTest::addColumn<bool>("refused");
    QTest::newRow("negative") << "-1" << true;
    QTest::newRow("1e308: a 100-pixel line reads inf") << "1e308" << true;
    QTest::newRow("smallest subnormal: every value reads 0") << "4.9e-324" << true;
    // The bounds belong to the accepted range: 1e-9 and 1e9 pass, while a value slightly beyond
    // either one is refused.
    QTest::newRow("just below a billionth") << "9.99e-10" << true;
    QTest::newRow("just above a billion") << "1.001e9" << true;
    QTest::newRow("a billionth") << "1e-9" << false;
    QTest::newRow("a billion") << "1e9" << false;
    QTest::newRow("usual microscope factor") << "0.34375" << false;
}

void tst_FileParser::refusedCalibrationIsKeptWithWarning()
{
    QFETCH(QString, factor);
    QFETCH(bool, refused);
    QDomDocument doc;
    FileParser().buildDocument(doc, m_scene.get());
    QDomElement calib = doc.documentElement().firstChildElement("scene").firstChildElement("calibration").firstChildElement("calib");
    calib.setAttribute(QStringLiteral("pixelsPerCalibrationUnit"), factor);
    const QString path = m_dir->filePath(QStringLiteral("badcalib.cvn"));
    QVERIFY(writeAll(path, doc.toByteArray(4)));
    Calibration calibration;
    // Neither the factor from init nor one from the rows, so it shows which calibration is in
    // force after the load.
    calibration.pixelsPerCalibrationUnit = 5;
    *globalCalibration = calibration;
    QVERIFY(FileParser().loadDocument(path, m_scene.get()));
    if (!refused) {
        // An accepted factor must arrive as exactly the number its text stands for.
        QCOMPARE(globalCalibration->pixelsPerCalibrationUnit, factor.toDouble());
        QVERIFY(m_asked.isEmpty());
        return;
    }
    // A refusal keeps the whole calibration in use, not just its factor, and the rest of the
    // document still loads.
    QCOMPARE(*globalCalibration, calibration);
    QCOMPARE(m_asked.size(), 1);
    QVERIFY(m_asked.first().text.contains(QStringLiteral("badcalib.cvn")));
    QVERIFY(m_asked.first().text.contains(QStringLiteral("the calibration in use is kept")));
}

void tst_FileParser::failedSaveKeepsOldFile_data()
{
    // Two ways for a save to fail: before anything can be written, and partway through the
    // writing.
    QTest::addColumn<bool>("missingFolder");
    QTest::newRow("missing folder") << true;
    QTest::newRow("file size limit") << false;
}

void tst_FileParser::failedSaveKeepsOldFile()
{
    QFETCH(bool, missingFolder);
    populate(*m_scene, allClasses());
    const QString path = missingFolder ? m_dir->filePath(QStringLiteral("gone/doc.cvn"))
                                       : m_dir->filePath(QStringLiteral("doc.cvn"));
    const QByteArray before("an earlier document\n");
    if (!missingFolder)
        QVERIFY(writeAll(path, before));

    // By default this signal ends the process when a file grows beyond the limit. Ignored, it lets
    // the write return an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered to 1024 bytes. The hard limit stays, so the process may raise
    // the soft one again afterwards.
    small.rlim_cur = 1024;
    if (!missingFolder)
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = FileParser().saveDocument(path, m_scene.get());
    // Put back before the first check, as later writes, the test log among them, would run into
    // the limit too.
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(!saved);
    if (missingFolder)
        QVERIFY(!QFileInfo::exists(path));
    else
        QCOMPARE(readAll(path), before);
    // Counts hidden files as well, so a temporary file left by the failed save is found. One file,
    // the earlier document, may remain; a folder that does not exist lists none.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(), missingFolder ? 0 : 1);
}

// The document fuzz target starts from these: each reads, and what was read writes back.
void tst_FileParser::fuzzSeedsRead()
{
    // The folder comes from the build as a macro, which has to expand to a string literal for
    // QStringLiteral to accept it.
    const QDir seeds(QStringLiteral(OPTRIX_FUZZ_SEEDS));
    const QStringList names = seeds.entryList({QStringLiteral("*.cvn")}, QDir::Files);
    // An empty or wrong folder would otherwise pass without a single file having been read.
    QVERIFY(!names.isEmpty());
    for (const QString& name : names) {
        QFile file(seeds.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each file gets a scene of its own, so items from one seed cannot hide a failure in the
        // next.
        MainScene scene(&m_host);
        FileParser parser;
        // Reads from an open device and not from a path, so the file has to stay open during the
        // call.
        QVERIFY2(parser.parseDocument(&file, &scene), qPrintable(name + ": " + parser.errorString()));
        QDomDocument doc;
        parser.buildDocument(doc, &scene);
        QVERIFY(!doc.documentElement().isNull());
        for (AbstractBaseItem* item : itemsOf(scene)) {
            // Read back locked, with locked handgrips.
            if (item->locked())
                for (HoverEventItem* h : item->handgripItems())
                    QVERIFY2(h->lockstate(), qPrintable(name + " " + item->getGUIDname()));
        }
    }
}

// Defines main, which creates the application object and runs the class above. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(tst_FileParser)
#include "tst_fileparser.moc"
