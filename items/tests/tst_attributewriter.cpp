/*
 * Holds AttributeWriter to what QDomElement::setAttribute does with the same values. A Write
 * function carries the setAttribute calls, so one set of values can go both onto a DOM element and
 * into an ElementText, whose text is then parsed again. Both routes end in a map of names to
 * values that is compared with the DOM's own result. The last test looks at the raw text instead,
 * to fix attribute order and what clear() must forget.
 */
#include "framework/attributewriter.h"
#include "framework/elementtext.h"

#include <QDomDocument>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using Write = std::function<void(AttributeWriter)>;

// Each attribute of an element, by name.
QMap<QString, QString> valuesOf(const QDomElement& e)
{
    // The map sorts by name, so attribute order plays no part in comparisons made with it.
    QMap<QString, QString> values;
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.length(); ++i)
        values.insert(attributes.item(i).nodeName(), attributes.item(i).nodeValue());
    return values;
}

// What the DOM makes of the values `write` sets through the writer on an element.
QMap<QString, QString> writtenToElement(const Write& write)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("dummy"));
    // The element converts to an AttributeWriter implicitly, and the values must land on e itself,
    // which is read right after.
    write(e);
    return valuesOf(e);
}

// What the DOM reads back from the text the writer makes of the same values; empty when the text
// does not parse.
QMap<QString, QString> writtenAsText(const Write& write, QString* text = nullptr)
{
    ElementText element(QStringLiteral("dummy"));
    write(AttributeWriter(element));
    QDomDocument doc;
    // Handed out before parsing, so the caller gets the text even when it does not parse.
    if (text)
        *text = element.text();
    // An element without attributes gives an empty map as well, so a caller that expects none has
    // to look at the text to tell the two apart.
    if (!doc.setContent(element.text()) || doc.documentElement().tagName() != QLatin1String("dummy"))
        return {};
    return valuesOf(doc.documentElement());
}

} // namespace

class TestAttributeWriter : public QObject
{
    Q_OBJECT

private slots:
    void numbersAsTheDomWritesThem_data();
    void numbersAsTheDomWritesThem();
    void textReadsBackAsTheElement_data();
    void textReadsBackAsTheElement();
    void elementReusedForTheNext();
};

void TestAttributeWriter::numbersAsTheDomWritesThem_data()
{
    // The type picks which number column a row uses; the others hold 0. Whole numbers have columns
    // of their own because a double cannot hold every 64-bit integer exactly.
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("real");
    QTest::addColumn<qlonglong>("whole");
    QTest::addColumn<qulonglong>("unsignedWhole");

    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Negative zero compares equal to zero as a number, so only the written characters can show
    // whether the sign was kept.
    QTest::newRow("double: negative zero") << "double" << -0.0 << 0LL << 0ULL;
    QTest::newRow("double: 1e-300") << "double" << 1e-300 << 0LL << 0ULL;
    QTest::newRow("double: smallest subnormal") << "double" << 5e-324 << 0LL << 0ULL;
    QTest::newRow("double: one third") << "double" << 1.0 / 3.0 << 0LL << 0ULL;
    QTest::newRow("double: 0.1") << "double" << 0.1 << 0LL << 0ULL;
    // This is 2^53 + 1, which a double cannot hold; the value tested is really 9007199254740992.
    QTest::newRow("double: large whole") << "double" << 9007199254740993.0 << 0LL << 0ULL;
    QTest::newRow("double: 1e300") << "double" << -1e300 << 0LL << 0ULL;
    QTest::newRow("double: 1e21") << "double" << 1e21 << 0LL << 0ULL;
    QTest::newRow("double: NaN") << "double" << nan << 0LL << 0ULL;
    QTest::newRow("double: infinity") << "double" << inf << 0LL << 0ULL;
    QTest::newRow("double: minus infinity") << "double" << -inf << 0LL << 0ULL;
    QTest::newRow("float: negative zero") << "float" << -0.0 << 0LL << 0ULL;
    QTest::newRow("float: one third") << "float" << 1.0 / 3.0 << 0LL << 0ULL;
    // Narrowing to float changes the value to 123456792, so the text must come from the float and
    // not from the double in the row.
    QTest::newRow("float: 123456789") << "float" << 123456789.0 << 0LL << 0ULL;
    QTest::newRow("float: 1e-30") << "float" << 1e-30 << 0LL << 0ULL;
    QTest::newRow("float: NaN") << "float" << nan << 0LL << 0ULL;
    QTest::newRow("float: minus infinity") << "float" << -inf << 0LL << 0ULL;
    QTest::newRow("int: zero") << "int" << 0.0 << 0LL << 0ULL;
    QTest::newRow("int: smallest") << "int" << 0.0 << qlonglong(std::numeric_limits<int>::min()) << 0ULL;
    QTest::newRow("int: largest") << "int" << 0.0 << qlonglong(std::numeric_limits<int>::max()) << 0ULL;
    QTest::newRow("uint: largest") << "uint" << 0.0 << 0LL << qulonglong(std::numeric_limits<uint>::max());
    QTest::newRow("qlonglong: smallest") << "qlonglong" << 0.0 << std::numeric_limits<qlonglong>::min() << 0ULL;
    QTest::newRow("qlonglong: -1") << "qlonglong" << 0.0 << -1LL << 0ULL;
    // Larger than any qlonglong, hence the separate unsigned column.
    QTest::newRow("qulonglong: largest") << "qulonglong" << 0.0 << 0LL << std::numeric_limits<qulonglong>::max();
    QTest::newRow("bool") << "bool" << 0.0 << 1LL << 0ULL;
}

// Each typed value is written in the same characters as the DOM's own overload for its type.
void TestAttributeWriter::numbersAsTheDomWritesThem()
{
    QFETCH(QString, type);
    QFETCH(double, real);
    QFETCH(qlonglong, whole);
    QFETCH(qulonglong, unsignedWhole);
    const QString name = QStringLiteral("v");
    QDomDocument doc;
    QDomElement dom = doc.createElement(QStringLiteral("dummy"));
    // The lambdas capture by reference, so write must run while this function's variables are
    // alive.
    Write write;
    if (type == QLatin1String("double")) {
        dom.setAttribute(name, real);
        write = [&](AttributeWriter e) { e.setAttribute(name, real); };
    } else if (type == QLatin1String("float")) {
        // The cast selects the overload. Without it the double version would run and the float
        // rows would test nothing of their own. The same holds for int and uint below.
        dom.setAttribute(name, float(real));
        write = [&](AttributeWriter e) { e.setAttribute(name, float(real)); };
    } else if (type == QLatin1String("int")) {
        dom.setAttribute(name, int(whole));
        write = [&](AttributeWriter e) { e.setAttribute(name, int(whole)); };
    } else if (type == QLatin1String("uint")) {
        dom.setAttribute(name, uint(unsignedWhole));
        write = [&](AttributeWriter e) { e.setAttribute(name, uint(unsignedWhole)); };
    } else if (type == QLatin1String("qlonglong")) {
        dom.setAttribute(name, whole);
        write = [&](AttributeWriter e) { e.setAttribute(name, whole); };
    } else if (type == QLatin1String("qulonglong")) {
        dom.setAttribute(name, unsignedWhole);
        write = [&](AttributeWriter e) { e.setAttribute(name, unsignedWhole); };
    } else {
        // The bool row ends here, as does any type name not listed above, so a new type needs its
        // own branch.
        dom.setAttribute(name, whole != 0);
        write = [&](AttributeWriter e) { e.setAttribute(name, whole != 0); };
    }
    const QString expected = dom.attribute(name);
    // value(name) gives an empty string for a missing attribute, so an empty expectation would
    // match a value that was never written.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(writtenToElement(write).value(name), expected);
    QCOMPARE(writtenAsText(write).value(name), expected);
}

void TestAttributeWriter::textReadsBackAsTheElement_data()
{
    // Names and values run in parallel and must be equally long, as the test indexes both with one
    // counter.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("plain") << QStringList{"guidname", "start"} << QStringList{"dist1", "12.5x-3"};
    QTest::newRow("none") << QStringList{} << QStringList{};
    // Null and empty strings compare equal in Qt; what matters is that both attributes are still
    // written.
    QTest::newRow("empty and null values") << QStringList{"path", "pixmap"} << QStringList{QString(), ""};
    // Text that already looks escaped, such as &amp;, must come back as those same characters and
    // not as a bare &.
    QTest::newRow("markup") << QStringList{"text"} << QStringList{"a < b & \"c\" > d ]]> 'e' &amp; &#10;"};
    // An XML parser turns raw line ends and tabs in an attribute value into spaces, so these must
    // be written as character references to survive.
    QTest::newRow("line ends and tabs") << QStringList{"html"} << QStringList{"one\ntwo\r\nthree\tfour  "};
    // The last character lies outside the 16-bit range and takes two QChars, which must stay
    // together.
    QTest::newRow("beyond ASCII") << QStringList{"text"} << QStringList{"\u00b5m \u00b1 0,5 \u2014 \u6e2c\u5b9a \U0001F600"};
    // The DOM keeps an attribute set again once, with its last value.
    QTest::newRow("set again") << QStringList{"path", "rect", "path"} << QStringList{"a", "1x2 3x4", "b"};
    // Ends with c=3, a=<4> and b=5&; the replacing values need escaping although the first ones
    // did not.
    QTest::newRow("set again, first of three") << QStringList{"a", "b", "c", "a", "b"}
                                               << QStringList{"1", "2", "3", "<4>", "5&"};
}

// The text is an element the DOM reads back with the values set, as an element written directly.
void TestAttributeWriter::textReadsBackAsTheElement()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    const Write write = [&](AttributeWriter e) {
        for (qsizetype i = 0; i < names.size(); ++i)
            e.setAttribute(names.at(i), values.at(i));
    };
    const QMap<QString, QString> expected = writtenToElement(write);
    // Each distinct name must be there exactly once: path, rect, path gives two attributes.
    QCOMPARE(expected.size(), QSet<QString>(names.cbegin(), names.cend()).size());
    QString text;
    QCOMPARE(writtenAsText(write, &text), expected);
    QVERIFY(text.startsWith(QLatin1String("<dummy")));
    // The element closes itself, so it has no content and no separate end tag.
    QVERIFY(text.endsWith(QLatin1String("/>")));
}

// A cleared element starts anew: nothing of the one before stays, even a value set again there.
void TestAttributeWriter::elementReusedForTheNext()
{
    ElementText element(QStringLiteral("dummy"));
    AttributeWriter first(element);
    first.setAttribute(QStringLiteral("a"), QStringLiteral("1"));
    // A number is written in quotes like a string.
    first.setAttribute(QStringLiteral("b"), 2);
    first.setAttribute(QStringLiteral("a"), QStringLiteral("3"));
    // Setting a again drops its first entry and writes the new one at the end, so b now comes
    // first.
    QCOMPARE(element.text(), QStringLiteral("<dummy b=\"2\" a=\"3\"/>"));
    element.clear();
    AttributeWriter second(element);
    // The names match those used before clear(), so a leftover record of them would disturb the
    // order or the values below.
    second.setAttribute(QStringLiteral("b"), QStringLiteral("x"));
    second.setAttribute(QStringLiteral("a"), QStringLiteral("y"));
    second.setAttribute(QStringLiteral("b"), QStringLiteral("z"));
    // Again the repeated name moves last, now b, and neither 2 nor 3 from the first round is left.
    QCOMPARE(element.text(), QStringLiteral("<dummy a=\"y\" b=\"z\"/>"));
}

// Strings and DOM nodes need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestAttributeWriter)
#include "tst_attributewriter.moc"
