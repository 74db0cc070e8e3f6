/*
 * Checks annotation items from three sides: storing and reloading them as XML, the rules for
 * reading text attributes, and the tick marks on rulers and cross-hairs. The storage tests draw an
 * item, turn it into text, and compare that with what a reloaded item and a clone produce. The
 * tick tests first check planGraduation's numbers alone, then paint real items into a
 * PaintRecorder and count the lines. A last test fixes the class name, base class and slots of the
 * two cross-hair types, which other code can look up by name.
 */
#include "annotations/arrow2item.h"
#include "annotations/arrowitem.h"
#include "annotations/circlenote.h"
#include "annotations/crosshitem.h"
#include "annotations/crossvitem.h"
#include "annotations/custom1.h"
#include "elementtext.h"
#include "annotations/etextitem.h"
#include "annotations/graduation.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "paintrecorder.h"
#include "annotations/ruleritem.h"
#include "annotations/stampitem.h"
#include "testscene.h"
#include "annotations/textitem.h"
#include "tooldriver.h"

#include <QDomDocument>
#include <QGraphicsRectItem>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Each class drawn the way the operator draws it in a 640 x 480 scene, then edited into a state
// worth storing.
AbstractBaseItem* drawnItem(TestScene& scene, const QString& name)
{
    // The result may be null when the draw yields no item, so callers check it before use.
    scene.setSceneRect(0, 0, 640, 480);
    tooldriver::Context context;
    context.factor = 0.25;
    QList<QPointF> path{QPointF(120, 90), QPointF(220, 170)};
    // These four names get a single point; the others keep the two-point path. A class added to
    // annotationNames gets two points unless it is named here too.
    if (name == QLatin1String("CrossHItem") || name == QLatin1String("RulerItem") || name == QLatin1String("StampItem")
        || name == QLatin1String("Custom1"))
        path = {QPointF(120, 90)};
    AbstractBaseItem* item = tooldriver::draw(scene, name, path, Qt::NoModifier, context);
    if (!item)
        return nullptr;
    // Pen and font are set to distinct values, because a property left at its default could be
    // dropped from the XML without the comparison noticing.
    item->setPen(QPen(QColor(10, 200, 30), 3, Qt::DashLine));
    QFont font(QStringLiteral("DejaVu Sans"), 15);
    item->setFont(font);
    if (auto* text = qobject_cast<eTextItem*>(item)) {
        text->textChild()->setHtml(QStringLiteral("<p>plain <b>bold</b> <i>slanted</i></p>"));
        text->setBrush(QBrush(QColor(0, 0, 255, 90)));
    }
    if (auto* arrow = qobject_cast<Arrow2Item*>(item))
        arrow->applyFormChoice(1);
    // A CrossVItem does not pass this cast, as it derives from AbstractBaseItem directly, so it
    // keeps the position its draw gave it.
    if (auto* line = qobject_cast<CrossHItem*>(item))
        line->applyPositionChoice(CrossHItem::Markers);
    return item;
}

// Each name serves as row name, as tool name for the draw and as class name for
// XBaseItemToolCreate, so it must match in all three places.
const char* const annotationNames[] = {"eTextItem", "ArrowItem",  "Arrow2Item", "CircleNote", "Custom1",
                                       "RulerItem", "StampItem", "CrossHItem", "CrossVItem"};

} // namespace

class TestAnnotationXml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a slot once per row of the slot with the same name plus _data.
    void roundTripIsByteIdentical_data();
    void roundTripIsByteIdentical();
    void lockedItemKeepsLockedHandgrips_data();
    void lockedItemKeepsLockedHandgrips();

    void textBackground_data();
    void textBackground();
    void textPrefersFormattedText_data();
    void textPrefersFormattedText();
    void textLoadsNoNamedResource();

    void graduationPlan_data();
    void graduationPlan();
    void graduationFarAlongAHugeLineDrawsNothing();
    void hugeFactorAndLongLinePaintBoundedly_data();
    void hugeFactorAndLongLinePaintBoundedly();
    void crossHairsKeepTheirOwnSlots_data();
    void crossHairsKeepTheirOwnSlots();
};

void TestAnnotationXml::roundTripIsByteIdentical_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : annotationNames)
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestAnnotationXml::roundTripIsByteIdentical()
{
    QFETCH(QString, name);
    TestScene scene;
    AbstractBaseItem* item = drawnItem(scene, name);
    QVERIFY(item);
    const QByteArray first = elementText(item);
    QVERIFY(!first.isEmpty());

    // The reader gives every item the current calibration, as the scene does.
    std::unique_ptr<AbstractBaseItem> read(XBaseItemToolCreate(name, nullptr, 9, nullptr));
    QVERIFY(read);
    // The target comes first and the source second.
    item->copyCommonData(read.get(), item);
    // The unique_ptr stays the owner while the scene holds the item. If a check fails and returns
    // early, read is still destroyed before the scene, being declared later, and a QGraphicsItem
    // leaves its scene when it dies.
    scene.addItem(read.get());
    QVERIFY(read->fromXml(parse(first)));
    QCOMPARE(elementText(read.get()), first);

    // The reloaded item was created with 9 and the clone is given 11, yet both must store the same
    // bytes as the drawn item. So these numbers must not show up in the XML.
    std::unique_ptr<AbstractBaseItem> copy(item->clone(11));
    item->copyCommonData(copy.get(), item);
    QCOMPARE(elementText(copy.get()), first);
    scene.removeItem(read.get());
}

void TestAnnotationXml::lockedItemKeepsLockedHandgrips_data()
{
    // Shares the rows, so a class added to annotationNames is covered by both tests.
    roundTripIsByteIdentical_data();
}

void TestAnnotationXml::lockedItemKeepsLockedHandgrips()
{
    QFETCH(QString, name);
    TestScene scene;
    AbstractBaseItem* item = drawnItem(scene, name);
    QVERIFY(item);
    // The lock is set before the item is stored and cloned, so both copies have to take it over by
    // themselves.
    item->setLockstate(true);
    const QByteArray stored = elementText(item);

    std::unique_ptr<AbstractBaseItem> read(XBaseItemToolCreate(name, nullptr, 9, nullptr));
    QVERIFY(read->fromXml(parse(stored)));
    std::unique_ptr<AbstractBaseItem> copy(item->clone(10));
    for (AbstractBaseItem* result : {read.get(), copy.get()}) {
        QVERIFY(result->locked());
        // Without this check the loop below would pass on an item that has no handgrips at all.
        QVERIFY(!result->handgripItems().isEmpty());
        for (HoverEventItem* h : result->handgripItems())
            QVERIFY(h->lockstate());
    }
}

void TestAnnotationXml::textBackground_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("alpha");
    QTest::newRow("colour and alpha") << QStringLiteral("bgColor=\"#ff0000\" alpha=\"120\"") << true << 120;
    QTest::newRow("alpha 0") << QStringLiteral("bgColor=\"#ff0000\" alpha=\"0\"") << false << 0;
    // A colour without alpha leaves the frame unfilled, just as alpha 0 does. The alpha column is
    // compared only in rows that expect a fill.
    QTest::newRow("no alpha") << QStringLiteral("bgColor=\"#ff0000\"") << false << 0;
    QTest::newRow("no colour") << QStringLiteral("alpha=\"0\"") << false << 0;
}

void TestAnnotationXml::textBackground()
{
    QFETCH(QString, attributes);
    QFETCH(bool, filled);
    QFETCH(int, alpha);
    eTextItem text;
    QVERIFY(text.fromXml(parse(QStringLiteral("<eTextItem text=\"a\" %1/>").arg(attributes).toUtf8())));
    QCOMPARE(text.frame()->brush().style() != Qt::NoBrush, filled);
    if (filled)
        QCOMPARE(text.frame()->brush().color().alpha(), alpha);
    // The frame has no outline in any row, filled or not.
    QCOMPARE(text.frame()->pen().style(), Qt::NoPen);
}

void TestAnnotationXml::textPrefersFormattedText_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("bold");
    // Parsing undoes the escapes, so the item receives <b>new</b> as html. That wins over text,
    // and the plain form becomes "new".
    QTest::newRow("html and text") << QStringLiteral("text=\"old\" html=\"&lt;b&gt;new&lt;/b&gt;\"")
                                   << QStringLiteral("new") << true;
    // Without html the text attribute is taken literally: the tags stay visible characters and
    // nothing turns bold.
    QTest::newRow("text alone") << QStringLiteral("text=\"&lt;b&gt;old&lt;/b&gt;\"") << QStringLiteral("<b>old</b>")
                                << false;
    // An html attribute that is present but empty still wins, so "old" does not come back.
    QTest::newRow("empty html") << QStringLiteral("text=\"old\" html=\"\"") << QString() << false;
}

void TestAnnotationXml::textPrefersFormattedText()
{
    QFETCH(QString, attributes);
    QFETCH(QString, plain);
    QFETCH(bool, bold);
    eTextItem text;
    QVERIFY(text.fromXml(parse(QStringLiteral("<eTextItem %1/>").arg(attributes).toUtf8())));
    QCOMPARE(text.text(), plain);
    QTextCursor cursor(text.textChild()->document());
    // At the end of the document charFormat() describes the last character, which is enough
    // because each sample has one format throughout.
    cursor.movePosition(QTextCursor::End);
    QCOMPARE(cursor.charFormat().fontWeight() >= QFont::DemiBold, bold);
    // The plain form is still written beside the formatted one.
    eTextItem again;
    QVERIFY(again.fromXml(parse(elementText(&text))));
    QCOMPARE(again.text(), plain);
    // The rewritten text attribute follows the html: in the first row it is now "new", no longer
    // "old".
    QCOMPARE(parse(elementText(&text)).attribute(QStringLiteral("text")), plain);
}

void TestAnnotationXml::textLoadsNoNamedResource()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path));
    const QString html = QStringLiteral("<p>x<img src=\"%1\"></p>").arg(QUrl::fromLocalFile(path).toString());

    // A plain document would read the file.
    QTextDocument plain;
    plain.setHtml(html);
    // Asking for the size forces a layout, which is when images are looked up.
    plain.size();
    // This is the control: it shows that the path and image can be read, so the null result for
    // the text item below comes from the item and not from a bad file.
    QVERIFY(!plain.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(path)).isNull());

    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("eTextItem"));
    // Set through the DOM, the html needs no escaping by hand.
    e.setAttribute(QStringLiteral("html"), html);
    eTextItem text;
    QVERIFY(text.fromXml(e));
    text.textChild()->document()->size();
    QVERIFY(text.textChild()->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(path)).isNull());
}

void TestAnnotationXml::graduationPlan_data()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("step");
    QTest::addColumn<qint64>("stride");
    QTest::addColumn<qint64>("count");
    // The step is the pixel length of one unit, 1 / factor, here 10 px. Ticks lie at 0, 10, ...
    // 190, and the one at 200 is left out because it falls on the end.
    QTest::newRow("0.1 over 200") << 0.1 << 200.0 << 10.0 << qint64(1) << qint64(20);
    QTest::newRow("tick on the end left out") << 0.01 << 1000.0 << 100.0 << qint64(1) << qint64(10);
    QTest::newRow("1 px apart: every 10th") << 1.0 << 1000.0 << 1.0 << qint64(10) << qint64(100);
    // Stride is the number of units from one drawn tick to the next. Every 10th unit gives 10 *
    // 0.25 = 2.5 px, and 100 / 2.5 = 40 ticks.
    QTest::newRow("0.25 px apart: every 10th") << 4.0 << 100.0 << 0.25 << qint64(10) << qint64(40);
    // Every 10th unit would lie only 0.5 px apart, so the stride grows to 100, or 5 px, which
    // leaves 20 ticks.
    QTest::newRow("0.05 px apart: every 100th") << 20.0 << 100.0 << 0.05 << qint64(100) << qint64(20);
    // Ticks 10 px apart would number 1e7 / 10 = 1,000,000, so the cap decides the count.
    QTest::newRow("long line: bounded") << 1.0 << 1e7 << 1.0 << qint64(10) << Graduation::maxTicks;
    QTest::newRow("line beyond the integers: bounded") << 1.0 << 1e41 << 1.0 << qint64(10) << Graduation::maxTicks;
    QTest::newRow("units too small to show") << 1e12 << 1e7 << 1e-12 << qint64(1) << qint64(0);
    // Rows with count 0 are compared by count alone; their step and stride are placeholders.
    QTest::newRow("factor 0") << 0.0 << 1000.0 << 0.0 << qint64(1) << qint64(0);
    QTest::newRow("negative") << -0.5 << 1000.0 << 0.0 << qint64(1) << qint64(0);
    QTest::newRow("infinite") << inf << 1000.0 << 0.0 << qint64(1) << qint64(0);
    QTest::newRow("NaN") << nan << 1000.0 << 0.0 << qint64(1) << qint64(0);
    // The next tick would lie at 1e300 px, so only tick 0 falls on the line.
    QTest::newRow("tiny factor") << 1e-300 << 1000.0 << 1e300 << qint64(1) << qint64(1);
}

void TestAnnotationXml::graduationPlan()
{
    QFETCH(double, factor);
    QFETCH(double, length);
    QFETCH(double, step);
    QFETCH(qint64, stride);
    QFETCH(qint64, count);
    // The range asked for runs from 0 to the full length, so the whole line is planned.
    const Graduation g = planGraduation(factor, length, 0, length, 1.0);
    QCOMPARE(g.count, count);
    if (count == 0)
        return;
    // The tolerance scales with the step, since the steps in the rows run from 0.05 to 1e300.
    QVERIFY(qAbs(g.step - step) <= 1e-12 * step);
    QCOMPARE(g.stride, stride);
    QCOMPARE(g.first, qint64(0));
    // Tick n lies at n times the step, not at a sum of steps.
    QCOMPARE(g.offsetAt(g.count - 1), double((g.count - 1) * stride) * g.step);
}

void TestAnnotationXml::graduationFarAlongAHugeLineDrawsNothing()
{
    // Unit indices there no longer fit a qint64 (nor an exact double).
    QVERIFY(planGraduation(1.0, 1e41, 1e40, 1e40 + 1000, 1.0).isEmpty());
    // Just before that the ticks are still drawn.
    const Graduation g = planGraduation(1.0, 1e41, 1e15, 1e15 + 1000, 1.0);
    // first is a unit index and a multiple of the stride: 1e15 px at 1 px per unit is unit 1e15,
    // still below 2^53 and so exact in a double.
    QCOMPARE(g.first, qint64(100000000000000) * 10);
    // 1000 px with a tick every 10 px gives 101, both ends counted. The range stops far short of
    // the line's end here, so its last tick stays.
    QCOMPARE(g.count, qint64(101));
}

void TestAnnotationXml::hugeFactorAndLongLinePaintBoundedly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("sceneWidth");
    QTest::newRow("ruler, factor 1e12") << QStringLiteral("RulerItem") << 1e12 << 640;
    QTest::newRow("ruler, factor 0") << QStringLiteral("RulerItem") << 0.0 << 640;
    QTest::newRow("ruler, negative factor") << QStringLiteral("RulerItem") << -1.0 << 640;
    QTest::newRow("cross-hair, factor 1e12, 1e7 px") << QStringLiteral("CrossHItem") << 1e12 << 10000000;
    QTest::newRow("cross-hair, factor 1, 1e7 px") << QStringLiteral("CrossHItem") << 1.0 << 10000000;
    // One unit is 1e6 px here, so ticks are sparse and the cap plays no part.
    QTest::newRow("cross-hair, factor 1e-6, 1e7 px") << QStringLiteral("CrossHItem") << 1e-6 << 10000000;
    QTest::newRow("vertical, factor 1, 1e7 px") << QStringLiteral("CrossVItem") << 1.0 << 640;
}

void TestAnnotationXml::hugeFactorAndLongLinePaintBoundedly()
{
    QFETCH(QString, name);
    QFETCH(double, factor);
    QFETCH(int, sceneWidth);
    TestScene scene;
    // The vertical line runs along the height, so its 1e7 px go there and sceneWidth stays 640.
    scene.setSceneRect(0, 0, sceneWidth, name == QLatin1String("CrossVItem") ? 10000000 : 480);
    tooldriver::Context context;
    context.factor = factor;
    AbstractBaseItem* item = tooldriver::draw(scene, name, {QPointF(100, 100)}, Qt::NoModifier, context);
    QVERIFY(item);
    item->setPen(QPen(Qt::black, 1));
    // Cross-hairs are switched to Markers to show their ticks; a RulerItem matches neither cast
    // and is painted as drawn.
    if (auto* line = qobject_cast<CrossHItem*>(item))
        line->applyPositionChoice(CrossHItem::Markers);
    else if (auto* vertical = qobject_cast<CrossVItem*>(item))
        vertical->applyPositionChoice(CrossVItem::Markers);
    PaintRecorder recorder;
    recorder.record(item);
    // The recorded count is printed on failure, which a bare comparison would hide.
    QVERIFY2(recorder.lines.size() <= Graduation::maxTicks, qPrintable(QString::number(recorder.lines.size())));
    // Written as !(factor > 0) so that NaN would count as unusable too. No line at all may be
    // recorded for these factors.
    if (!(factor > 0) || factor > 1e6)
        QCOMPARE(recorder.lines.size(), 0);
    // Drawn ticks are at least 2 px apart.
    for (qsizetype i = 1; i < recorder.lines.size(); ++i) {
        const QLineF a = recorder.lines.at(i - 1);
        const QLineF b = recorder.lines.at(i);
        // Measured between the start points of neighbours in painting order; the 1e-9 allows for
        // rounding.
        QVERIFY(QLineF(a.p1(), b.p1()).length() >= 2 - 1e-9);
    }
}

void TestAnnotationXml::crossHairsKeepTheirOwnSlots_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("ownSlots");
    QTest::newRow("horizontal") << QStringLiteral("CrossHItem")
                                << QStringList{"selectfromPoint(QPointF)", "updatePoint(QPointF)"};
    QTest::newRow("vertical") << QStringLiteral("CrossVItem") << QStringList{"updatePoint(QPointF)"};
}

// The two lines share their code, but each stays a direct item subclass with its own slots.
void TestAnnotationXml::crossHairsKeepTheirOwnSlots()
{
    QFETCH(QString, name);
    QFETCH(QStringList, ownSlots);
    std::unique_ptr<AbstractBaseItem> item(XBaseItemToolCreate(name, nullptr, 3, nullptr));
    QVERIFY(item);
    QCOMPARE(item->getType(), name);
    // The number passed on creation ends up in the GUID name, as in CrossHItem3.
    QCOMPARE(item->getGUIDname(), name + QLatin1Char('3'));
    const QMetaObject* mo = item->metaObject();
    QCOMPARE(QString::fromLatin1(mo->className()), name);
    // Fails if one cross-hair derives from the other or from a shared base with its own Q_OBJECT.
    // A base without Q_OBJECT has no meta-object and would not show here.
    QCOMPARE(QString::fromLatin1(mo->superClass()->className()), QStringLiteral("AbstractBaseItem"));
    QStringList own;
    // Counts only methods declared by the class itself, in order of declaration.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
        own << QString::fromLatin1(mo->method(i).methodSignature());
    QCOMPARE(own, ownSlots);
}

// Fonts, images and text items need a GUI application object, which this macro creates before the
// tests run.
QTEST_MAIN(TestAnnotationXml)
#include "tst_annotationxml.moc"
