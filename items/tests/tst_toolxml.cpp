/*
 * Draws a tool by a simulated gesture, saves it, reads it into a second item and saves that one
 * again. Both files must hold the same attributes, and both items the same measures, pen colour
 * and place in the scene. The files are inspected with xmllint, a reader independent of Qt that
 * has to be installed. A clone is compared with the drawn item at the end.
 */
#include "tools/anchorpointitem.h"
#include "tools/circleshapeitem.h"
#include "framework/commonparams.h"
#include "tools/lineitem.h"
#include "tools/pointitem.h"
#include "testitem.h"
#include "tooldriver.h"
#include "underlayscene.h"

#include <QDomDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The element is named after the item's type, which the reading side passes back to the factory.
// The file is closed when the function returns, so xmllint finds it complete.
bool writeDocument(const QString& path, AbstractBaseItem* item)
{
    QDomDocument doc;
    QDomElement root = doc.createElement("QuantivueData");
    doc.appendChild(root);
    QDomElement e = doc.createElement(item->getType());
    item->toXml(e);
    root.appendChild(e);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(doc.toByteArray(4)) > 0;
}

// Returns a null element when the file cannot be opened or parsed. The document is the caller's,
// so it outlives the element taken from it.
QDomElement readElement(const QString& path, QDomDocument& doc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return QDomElement();
    return doc.documentElement().firstChildElement();
}

// What xmllint finds at the XPath, or a marker when it fails.
QString xpath(const QString& file, const QString& expression)
{
    QProcess p;
    p.start("xmllint", {"--xpath", expression, file});
    // waitForFinished() also returns false when the program could not be started. The marker then
    // reaches the caller's comparison, which fails and shows the message from xmllint.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<xmllint failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The element's attributes as xmllint lists them, one per line, in name order.
QStringList attributesOf(const QString& file, const QString& element)
{
    QStringList lines = xpath(file, QStringLiteral("/QuantivueData/%1/@*").arg(element)).split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    // The order in which attributes are written is not something to rely on, so the lists are
    // sorted before two files are compared.
    lines.sort();
    return lines;
}

} // namespace

class TestToolXml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void roundTrip_data();
    void roundTrip();

private:
    // Shared by the rows, whose names keep their files apart.
    QTemporaryDir m_dir;
};

void TestToolXml::init()
{
    setCommonParams(CommonParamsMap());
}

// A press at (100, 100) dragged to (130, 140) gives the circle a radius of 50, from 30 and 40. The
// diameter circle takes its two points as ends of a diameter: centre (150, 100), radius 50, so its
// rect starts at 100x50. A line stores its ends with the move included, 110.5 + 5 and 60 - 5,
// while the moved circle and rectangle store the move alone in "pos".
void TestToolXml::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<QPointF>>("path");
    QTest::addColumn<QPointF>("moveBy");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("text");

    QTest::newRow("line") << "LineItem" << QList<QPointF>{{10, 20}, {110.5, 60}} << QPointF() << "start" << "10x20";
    QTest::newRow("moved line") << "LineItem" << QList<QPointF>{{10, 20}, {110.5, 60}} << QPointF(5, -5) << "end"
                                << "115.5x55";
    QTest::newRow("circle") << "CircleItem" << QList<QPointF>{{100, 100}, {130, 140}} << QPointF() << "radius1"
                            << "50";
    QTest::newRow("moved circle") << "CircleItem" << QList<QPointF>{{100, 100}, {130, 140}} << QPointF(7, 9) << "pos"
                                  << "7x9";
    QTest::newRow("diameter circle") << "CirclePItem" << QList<QPointF>{{100, 100}, {200, 100}} << QPointF()
                                     << "rect" << "100x50 100x100";
    QTest::newRow("ellipse") << "EllipseItem" << QList<QPointF>{{100, 100}, {200, 140}} << QPointF() << "rect"
                             << "100x100 100x40";
    QTest::newRow("moved rectangle") << "RectangleItem" << QList<QPointF>{{100, 100}, {130, 140}} << QPointF(4, 6)
                                     << "pos" << "4x6";
    QTest::newRow("cross") << "CrossItem" << QList<QPointF>{{200, 200}} << QPointF() << "rect" << "112x112 176x176";
    QTest::newRow("point") << "PointItem" << QList<QPointF>{{120.5, 80}} << QPointF() << "pos" << "120.5x80";
    QTest::newRow("anchor point") << "AnchorPointItem" << QList<QPointF>{{12, 8}} << QPointF(1, 1) << "pos"
                                  << "13x9";
}

void TestToolXml::roundTrip()
{
    QFETCH(QString, name);
    QFETCH(QList<QPointF>, path);
    QFETCH(QPointF, moveBy);
    QFETCH(QString, attribute);
    QFETCH(QString, text);

    QVERIFY(m_dir.isValid());
    UnderlayScene scene;
    tooldriver::Context context;
    // A factor other than 1, so that a measure taken without the calibration would differ.
    context.factor = 0.25;
    AbstractBaseItem* original = tooldriver::draw(scene, name, path, Qt::NoModifier, context);
    QVERIFY(original);
    // Distinctive pen and font values, so that an attribute lost on the way does not go unnoticed
    // behind a default.
    original->setPen(QPen(QBrush(QColor(10, 200, 30)), 3, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    original->setFont(QFont("DejaVu Sans", 13));
    original->setPos(original->pos() + moveBy);
    if (auto* line = qobject_cast<LineItem*>(original))
        line->applyMenuChoice(-3);
    if (auto* circle = qobject_cast<CircleShapeItem*>(original))
        circle->applyMeasureChoice(6);

    const QString first = m_dir.filePath(QTest::currentDataTag() + QString(".first.xml"));
    const QString second = m_dir.filePath(QTest::currentDataTag() + QString(".second.xml"));
    QVERIFY(writeDocument(first, original));
    // Checked against a fixed text before reading back: an error made alike in writing and reading
    // would cancel out in the comparisons below.
    QCOMPARE(xpath(first, QStringLiteral("string(/QuantivueData/%1/@%2)").arg(name, attribute)).trimmed(), text);

    QDomDocument doc;
    const QDomElement e = readElement(first, doc);
    QCOMPARE(e.tagName(), name);
    AbstractBaseItem* read = XBaseItemToolCreate(e.tagName(), nullptr, 2, nullptr);
    QVERIFY(read);
    QVERIFY(read->fromXml(e));
    QVERIFY(writeDocument(second, read));

    const QStringList before = attributesOf(first, name);
    // Guards the next comparison: if xmllint failed on both files, two equal failure markers would
    // pass as equal attributes.
    QVERIFY2(before.size() > 30, qPrintable(before.join('|')));
    QCOMPARE(attributesOf(second, name), before);
    // Compared before the item is measured again further down, so these are the values that came
    // from the file.
    for (unsigned i = 0; i < 12; ++i) {
        QCOMPARE(read->accessmesure(i), original->accessmesure(i));
        QCOMPARE(read->accessmesureP(i), original->accessmesureP(i));
    }
    QCOMPARE(read->mesureIndex(), original->mesureIndex());
    QCOMPARE(read->pen().color(), QColor(10, 200, 30));
    QCOMPARE(read->sceneBoundingRect(), original->sceneBoundingRect());
    // Compared in scene coordinates, so the item's position counts along with its shape.
    QCOMPARE(read->mapToScene(read->centroid()), original->mapToScene(original->centroid()));
    // As the document reader does, the item is measured again in its calibration; the radii of
    // the ellipse come from that measure.
    read->setCalibrationFactor(context.factor);
    QVERIFY(read->computeMesures(static_cast<void*>(nullptr)));
    QCOMPARE(read->radius1(), original->radius1());
    QCOMPARE(read->radius2(), original->radius2());
    if (auto* line = qobject_cast<LineItem*>(read))
        QVERIFY(line->arrowTail() && !line->arrowHead());

    // A clone is the same item under another id.
    AbstractBaseItem* copy = original->clone(9);
    QVERIFY(copy);
    QCOMPARE(copy->getType(), name);
    QCOMPARE(copy->sceneBoundingRect(), original->sceneBoundingRect());
    QCOMPARE(copy->accessmesure(original->mesureIndex()), original->accessmesure(original->mesureIndex()));
    // The copy and the read item were made here and are released here. Deleting a graphics item
    // takes it out of its scene, so the scene, destroyed afterwards, does not delete the original
    // again.
    delete copy;
    delete read;
    delete original;
}

QTEST_MAIN(TestToolXml)
#include "tst_toolxml.moc"
