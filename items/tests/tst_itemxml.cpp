/*
 * Pins down the XML form of an item: which attributes are written, what reading them restores, and
 * what missing or malformed ones turn into. configure() gives an item values that differ from a
 * new one's, elementText() writes it out and parse() turns text back into an element for
 * fromXml(), so a round trip can be compared field by field and as text. Measures are stored with
 * 15 significant digits, hence the comparisons through g15(). The last test lets xmllint and
 * Python read the written file, so that writer and reader cannot merely agree with each other.
 */
#include "framework/simpletextitem.h"
#include "testitem.h"

#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <cmath>

namespace {

// An item made without a label, as some annotations are.
class NoLabelItem : public TestItem
{
public:
    // The base constructors have run by now, so the label can be deleted here. Clearing the
    // pointer matters: the writing and reading code would otherwise follow a dangling one.
    NoLabelItem()
    {
        delete m_label;
        m_label = nullptr;
    }
};

QString elementText(const AbstractBaseItem& item)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("dummy"));
    // toString() prints only what is attached to the document, so the element has to be appended
    // first.
    doc.appendChild(e);
    item.toXml(e);
    return doc.toString(4);
}

// The caller supplies doc and keeps it alive while the returned element is in use.
QDomElement parse(QDomDocument& doc, const QString& xml)
{
    doc.setContent(xml);
    return doc.documentElement();
}

// Makes doubles comparable at the precision of the stored text: 1.0 / 3.0 becomes
// 0.333333333333333, and so does the value read back from that text.
QString g15(double v)
{
    return QString::number(v, 'g', 15);
}

// Values whose shortest exact text needs more than 15 digits.
const double kValues[12] = {1.0 / 3.0, 123456.789012345678, -2.5e-7, 1e300, 0, 45, 2.0 / 7.0,
                            -1234567.89012345, 3.14159265358979, 1e-300, 99.999999999999999, 7};

void configure(TestItem& item)
{
    // The characters <, >, & and the quote must be escaped in an attribute, so this name also
    // tests the escaping.
    item.setGUIDname(QStringLiteral("Distance <7> & \"co\""));
    item.setLockstate(true);
    item.setgenerated(true);
    item.setTextUsage(true);
    item.setMesureIndex(6);
    item.setPen(QPen(QBrush(QColor(10, 200, 30)), 3, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    QFont font(QStringLiteral("DejaVu Sans"), 13);
    font.setBold(true);
    font.setItalic(true);
    item.setFont(font);
    item.transmitFont(QFont(QStringLiteral("DejaVu Sans Mono"), 7));
    // Both numbers are exact in binary, so the position can be compared without a tolerance after
    // reading.
    item.labelItem()->setPos(12.5, -3.25);
    // Pixel values take the table backwards and times 4: index 0 gets 1/3 as its value and 7 * 4 =
    // 28 as its pixel value. Swapped arrays or shifted indices would therefore show.
    for (int i = 0; i < 12; ++i) {
        item.setValue(i, kValues[i]);
        item.setPixelValue(i, kValues[11 - i] * 4);
    }
    item.note = QStringLiteral("class attribute");
}

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    // False on a timeout after 30 seconds and also when the program could not be started. exitCode
    // is then left untouched, so the caller's initial value tells.
    if (!p.waitForFinished(30000))
        return QStringLiteral("<did not finish>");
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestItemXml : public QObject
{
    Q_OBJECT

private slots:
    void attributeSet();
    void roundTrip();
    void writtenTwiceIdentical();
    void emptyElementGivesDefaults();
    void flagText_data();
    void flagText();
    void measureTextReadAsQtReadsIt_data();
    void measureTextReadAsQtReadsIt();
    void colourLosesAlpha();
    void itemWithoutLabel();
    void readByOtherTools();
};

void TestItemXml::attributeSet()
{
    TestItem item;
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("dummy"));
    item.toXml(e);

    QStringList expected{"guidname", "locked", "generated", "textuse", "mesureIndex", "color",
                         "width",    "style",  "font1",     "font2",   "textPos",     "note"};
    // Together with the 12 names above this makes 36 attributes; one too many or too few fails the
    // comparison.
    for (int i = 0; i < 12; ++i)
        expected << QStringLiteral("mesure%1").arg(i) << QStringLiteral("mesureP%1").arg(i);
    QStringList names;
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.count(); ++i)
        names << attributes.item(i).nodeName();
    // QDomNamedNodeMap promises no order, so both lists are sorted before they are compared.
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
    QCOMPARE(e.attribute(QStringLiteral("mesure0")), QStringLiteral("0"));
    QCOMPARE(e.attribute(QStringLiteral("textuse")), QStringLiteral("1"));
    QCOMPARE(e.attribute(QStringLiteral("textPos")), QStringLiteral("0x0"));
}

void TestItemXml::roundTrip()
{
    TestItem a;
    configure(a);
    const QString written = elementText(a);

    QDomDocument doc;
    TestItem b;
    // b starts as a new item, so what matches a below must have come through the text.
    b.fromXml(parse(doc, written));

    QCOMPARE(b.getGUIDname(), a.getGUIDname());
    QVERIFY(b.locked());
    QVERIFY(b.generated());
    QVERIFY(b.textusage());
    QCOMPARE(b.mesureIndex(), 6);
    // Only colour, width and style of the pen are stored. The pens are equal because configure()
    // uses the round cap and join that reading sets.
    QCOMPARE(b.pen(), a.pen());
    QCOMPARE(b.font(), a.font());
    QCOMPARE(b.font2(), a.font2());
    QCOMPARE(b.labelItem()->pos(), QPointF(12.5, -3.25));
    QCOMPARE(b.note, a.note);
    for (unsigned int i = 0; i < 12; ++i) {
        QCOMPARE(g15(b.accessmesure(i)), g15(a.accessmesure(i)));
        QCOMPARE(g15(b.accessmesureP(i)), g15(a.accessmesureP(i)));
    }
    // Writing b again covers whatever the checks above leave out.
    QCOMPARE(elementText(b), written);

    // copyDataTo goes through the same form.
    TestItem c;
    a.copyDataTo(&c);
    QCOMPARE(elementText(c), written);
}

void TestItemXml::writtenTwiceIdentical()
{
    TestItem a;
    configure(a);
    const QString first = elementText(a);
    QCOMPARE(elementText(a), first);

    // Values read back and written again keep their text: 15 digits survive a round trip.
    QDomDocument doc;
    TestItem b;
    b.fromXml(parse(doc, first));
    QDomDocument doc2;
    TestItem c;
    c.fromXml(parse(doc2, elementText(b)));
    QCOMPARE(elementText(c), first);
}

void TestItemXml::emptyElementGivesDefaults()
{
    TestItem item;
    configure(item);
    // The flat cap and miter join differ from the round ones expected below, so reading has to set
    // them and cannot just leave the pen alone.
    item.setPen(QPen(QBrush(Qt::red), 5, Qt::DotLine, Qt::FlatCap, Qt::MiterJoin));

    QDomDocument doc;
    item.fromXml(parse(doc, QStringLiteral("<dummy/>")));

    QCOMPARE(item.getGUIDname(), QString());
    QVERIFY(!item.locked());
    QVERIFY(!item.generated());
    QVERIFY(!item.textusage()); // no "textuse" turns the label off
    QCOMPARE(item.mesureIndex(), 0);
    QVERIFY(!item.pen().color().isValid());
    QCOMPARE(item.pen().width(), 0);
    QCOMPARE(item.pen().style(), Qt::NoPen);
    QCOMPARE(item.pen().capStyle(), Qt::RoundCap);
    QCOMPARE(item.pen().joinStyle(), Qt::RoundJoin);
    QCOMPARE(item.font(), QFont());
    QCOMPARE(item.font2(), QFont());
    QCOMPARE(item.labelItem()->pos(), QPointF(0, 0));
    for (unsigned int i = 0; i < 12; ++i) {
        QCOMPARE(item.accessmesure(i), 0.0);
        QCOMPARE(item.accessmesureP(i), 0.0);
    }
}

void TestItemXml::flagText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("set");

    // Numbers other than 0, such as 2 and -1, read as set; text that is no number reads as unset,
    // like 0.
    QTest::newRow("1") << "1" << true;
    QTest::newRow("2 reads as set") << "2" << true;
    QTest::newRow("-1") << "-1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("unparsable") << "yes" << false;
}

void TestItemXml::flagText()
{
    QFETCH(QString, text);
    QFETCH(bool, set);

    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("dummy"));
    for (const char* name : {"locked", "generated", "textuse"})
        e.setAttribute(QLatin1String(name), text);
    TestItem item;
    item.fromXml(e);
    QCOMPARE(item.locked(), set);
    QCOMPARE(item.generated(), set);
    QCOMPARE(item.textusage(), set);
}

// Stored measures are read on a quick path for plain decimals: whatever the text, the value is
// the one QString::toDouble gives, to the bit (sign of zero included).
void TestItemXml::measureTextReadAsQtReadsIt_data()
{
    QTest::addColumn<QString>("text");
    const char* texts[] = {"0", "-0", "0.0", "+2.5", " 3", "3 ", "12.5e-3", "1E5", "-7.25", ".5", "5.",
                           "1e400", "-1e400", "1e-400", "4.9e-324", "2.2250738585072014e-308",
                           "1.7976931348623157e308", "0.1", "326.30993247402023", "nan", "inf", "1e", "e5",
                           "-", "1-2", "0x10", "1,5", "", "00012", "1.2.3",
                           "123456789012345678901234567890123456789012345678901234567890123456789"};
    for (const char* text : texts)
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestItemXml::measureTextReadAsQtReadsIt()
{
    QFETCH(QString, text);
    const double expected = text.toDouble();
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("dummy"));
    e.setAttribute(QStringLiteral("mesure3"), text);
    // Index 11 is the last one and has two digits in its name, which tests how the name is
    // matched.
    e.setAttribute(QStringLiteral("mesureP11"), text);
    TestItem item;
    item.fromXml(e);
    for (const double read : {item.accessmesure(3), item.accessmesureP(11)}) {
        // NaN has many bit patterns, so being NaN is enough. Other values are compared as bits,
        // because -0.0 == 0.0 holds and QCOMPARE on doubles tolerates small differences.
        if (std::isnan(expected))
            QVERIFY(std::isnan(read));
        else
            QCOMPARE(std::bit_cast<quint64>(read), std::bit_cast<quint64>(expected));
    }
}

void TestItemXml::colourLosesAlpha()
{
    TestItem a;
    a.setPen(QPen(QColor(10, 20, 30, 128)));
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("dummy"));
    a.toXml(e);
    // 10, 20 and 30 are 0a, 14 and 1e in hex. The form has no place for the alpha of 128, so the
    // colour comes back opaque.
    QCOMPARE(e.attribute(QStringLiteral("color")), QStringLiteral("#0a141e"));

    TestItem b;
    b.fromXml(e);
    QCOMPARE(b.pen().color(), QColor(10, 20, 30));
    QCOMPARE(b.pen().color().alpha(), 255);
}

void TestItemXml::itemWithoutLabel()
{
    NoLabelItem a;
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("dummy"));
    a.toXml(e);
    QVERIFY(!e.hasAttribute(QStringLiteral("textPos")));
    // The label's font is still written without a label; only its position goes.
    QVERIFY(e.hasAttribute(QStringLiteral("font2")));

    // Added by hand, since an item without a label does not write it.
    e.setAttribute(QStringLiteral("textPos"), QStringLiteral("5x6"));
    NoLabelItem b;
    b.fromXml(e); // ignored, no crash
    QVERIFY(!b.labelItem());
}

void TestItemXml::readByOtherTools()
{
    TestItem item;
    configure(item);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("item.xml"));
    {
        // The inner scope closes the file, which flushes it before other processes read it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(elementText(item).toUtf8());
    }

    // Stays -1 if xmllint is not installed or does not finish, so the comparison with 0 fails in
    // that case too.
    int code = -1;
    run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(run(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(/dummy/@color)"), path}),
             QStringLiteral("#0ac81e"));
    QCOMPARE(run(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(/dummy/@textPos)"), path}),
             QStringLiteral("12.5x-3.25"));
    QCOMPARE(run(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(/dummy/@guidname)"), path}),
             item.getGUIDname());

    // Python's parser finds all 24 values; their numbers match ours to 15 digits.
    const QString script = QStringLiteral(
        "import sys, xml.etree.ElementTree as E\n"
        "a = E.parse(sys.argv[1]).getroot().attrib\n"
        "names = ['mesure%d' % i for i in range(12)] + ['mesureP%d' % i for i in range(12)]\n"
        "print(' '.join(repr(float(a[n])) for n in names if n in a))\n");
    // The script prints the 12 mesure values first, then the 12 mesureP values, and skips names it
    // does not find. The size check below thus catches a missing one and keeps at(12 + i) in
    // range.
    const QStringList numbers =
        run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}).split(QLatin1Char(' '));
    QCOMPARE(numbers.size(), 24);
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(g15(numbers.at(i).toDouble()), g15(item.accessmesure(i)));
        QCOMPARE(g15(numbers.at(12 + i).toDouble()), g15(item.accessmesureP(i)));
    }
}

QTEST_MAIN(TestItemXml)
#include "tst_itemxml.moc"
