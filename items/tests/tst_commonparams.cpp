/*
 * Checks the process-wide table of common parameters and the part of it that is stored as
 * attributes of an XML element. Values go in through setCommonParams(), out to an element through
 * toCommonParams(), and back through fromCommonParams(). Reading a missing key gives the caller's
 * fallback and leaves the table alone, whereas writing an element fills in a default for each
 * missing persisted key. Since the table outlives a single test, init() clears it before each one.
 */
#include "framework/commonparams.h"

#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The order matters: the expected defaults in writesDefaultsReadByXmllint() are matched to these
// keys by position. A key added here needs its default at the same place there.
static const QStringList kPersistedKeys = {
    "circle_mesureIndex", "ellipse_mesureIndex", "polygon_mesureIndex", "rectangle_mesureIndex",
    "line_mesureIndex",   "line_arrowFactor",    "line_arrowHead",      "line_arrowTail",
};

class TestCommonParams : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void getNeverInserts();
    void setReplacesWholeTable();
    void writesDefaultsReadByXmllint();
    void writesIntegers_data();
    void writesIntegers();
    void readsAttribute_data();
    void readsAttribute();
    void emptyElementLeavesKeysUntouched();
    void roundTripSkipsArcIndex();
};

void TestCommonParams::init()
{
    setCommonParams(CommonParamsMap());
}

void TestCommonParams::getNeverInserts()
{
    QCOMPARE(getCommonParams(QStringLiteral("LASSO_OPACITY"), 0.5), QVariant(0.5));
    // The fallback 0.5 was returned but not stored. Once 0.3 is set below, the same call with the
    // same fallback gives 0.3.
    QVERIFY(getCommonParamsRef()->isEmpty());
    setCommonParams(QStringLiteral("LASSO_OPACITY"), 0.3);
    QCOMPARE(getCommonParams(QStringLiteral("LASSO_OPACITY"), 0.5), QVariant(0.3));
    setCommonParams(QString::fromLatin1(CommonParamsKey::DefFont), QStringLiteral("x"));
    // The keys are expected in sorted order, not in the order of insertion, which was
    // LASSO_OPACITY first.
    QCOMPARE(getCommonParamsRef()->keys(), QStringList({"DefFont", "LASSO_OPACITY"}));
}

void TestCommonParams::setReplacesWholeTable()
{
    setCommonParams(QStringLiteral("UserName"), QStringLiteral("anna"));
    // Passing a whole map replaces the table instead of merging into it, so UserName must be gone
    // afterwards.
    setCommonParams(CommonParamsMap{{QStringLiteral("AppMode"), 2}});
    QCOMPARE(*getCommonParamsRef(), (CommonParamsMap{{QStringLiteral("AppMode"), 2}}));
    // The pointer leads to the live table and not to a copy: a value inserted through it is seen
    // by getCommonParams().
    getCommonParamsRef()->insert(QStringLiteral("MINAREA"), 4.5);
    QCOMPARE(getCommonParams(QStringLiteral("MINAREA"), 0), QVariant(4.5));
}

// The element is saved and read back by xmllint, not by our own reader.
void TestCommonParams::writesDefaultsReadByXmllint()
{
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("measures"));
    // Without a place in the document the element would be missing from the text written to the
    // file below.
    doc.appendChild(element);
    toCommonParams(element);
    // Defaults are written to the element alone. The table must stay empty, or a later reader's
    // own fallback would no longer apply.
    QVERIFY(getCommonParamsRef()->isEmpty());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("measures.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(doc.toByteArray());
    // Closing flushes Qt's buffer, so xmllint, a separate process, finds the whole document on
    // disk.
    file.close();

    // In the order of kPersistedKeys: ellipse and rectangle default to 6, circle and polygon to 5,
    // the line to 1, its arrow factor to 2 and both arrow ends to 0.
    const QStringList expected = {"5", "6", "5", "6", "1", "2", "0", "0"};
    for (int i = 0; i < kPersistedKeys.size(); ++i) {
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"),
                      {QStringLiteral("--xpath"), QStringLiteral("string(/measures/@%1)").arg(kPersistedKeys[i]), path});
        // Also fails when xmllint is not installed, because a process that never started cannot
        // finish.
        QVERIFY(xmllint.waitForFinished());
        QCOMPARE(xmllint.exitCode(), 0);
        // An absent attribute would come back as an empty string from the XPath string() call, so
        // it cannot match a default of 0. Trimming removes the line end that xmllint prints.
        QCOMPARE(QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed(), expected[i]);
    }
    QCOMPARE(element.attributes().size(), 8);
}

void TestCommonParams::writesIntegers_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    // The written text is the value converted to an integer: text that holds a number keeps it,
    // other text becomes 0.
    QTest::newRow("int") << QVariant(7) << "7";
    QTest::newRow("negative") << QVariant(-3) << "-3";
    QTest::newRow("numeric text") << QVariant(QStringLiteral("4")) << "4";
    QTest::newRow("text not a number") << QVariant(QStringLiteral("abc")) << "0";
}

void TestCommonParams::writesIntegers()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    setCommonParams(QStringLiteral("circle_mesureIndex"), value);
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("measures"));
    // An attribute left from an earlier save has to be overwritten.
    element.setAttribute(QStringLiteral("circle_mesureIndex"), QStringLiteral("old"));
    toCommonParams(element);
    QCOMPARE(element.attribute(QStringLiteral("circle_mesureIndex")), text);
}

void TestCommonParams::readsAttribute_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QVariant>("after");

    QTest::newRow("number") << true << "3" << QVariant() << QVariant(3);
    QTest::newRow("number replaces") << true << "3" << QVariant(9) << QVariant(3);
    QTest::newRow("negative") << true << "-1" << QVariant() << QVariant(-1);
    QTest::newRow("not a number") << true << "abc" << QVariant(9) << QVariant(0);
    // An attribute that is present but empty counts as 0 and replaces the 9, unlike an absent
    // attribute, which leaves the 9 alone.
    QTest::newRow("empty text") << true << "" << QVariant(9) << QVariant(0);
    QTest::newRow("absent keeps value") << false << "" << QVariant(9) << QVariant(9);
    // An invalid QVariant means that the key is not in the table, both before and after reading.
    QTest::newRow("absent keeps key absent") << false << "" << QVariant() << QVariant();
}

void TestCommonParams::readsAttribute()
{
    QFETCH(bool, present);
    QFETCH(QString, text);
    QFETCH(QVariant, before);
    QFETCH(QVariant, after);

    const QString key = QStringLiteral("line_arrowFactor");
    if (before.isValid())
        setCommonParams(key, before);
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("measures"));
    if (present)
        element.setAttribute(key, text);
    fromCommonParams(element);

    QCOMPARE(getCommonParamsRef()->contains(key), after.isValid());
    const QVariant value = getCommonParams(key);
    QCOMPARE(value, after);
    // The reader must store a number and not the attribute's text, so the type is checked besides
    // the value.
    if (after.isValid())
        QCOMPARE(value.typeId(), int(QMetaType::Int));
}

// Reading an element without the attributes used to store 0 under every key, so a new line
// started with arrow factor 0 instead of its own default.
void TestCommonParams::emptyElementLeavesKeysUntouched()
{
    setCommonParams(QStringLiteral("circle_mesureIndex"), 7);
    QDomDocument doc;
    const QDomElement element = doc.createElement(QStringLiteral("measures"));
    fromCommonParams(element);

    // Comparing the whole table catches a 0 stored under any other key, not just under the arrow
    // factor.
    QCOMPARE(*getCommonParamsRef(), (CommonParamsMap{{QStringLiteral("circle_mesureIndex"), 7}}));
    QCOMPARE(getCommonParams(QStringLiteral("line_arrowFactor"), 2).toInt(), 2);
}

void TestCommonParams::roundTripSkipsArcIndex()
{
    // The values 10 to 17 differ from key to key and from the defaults, so mixed-up keys or a
    // default written in place of a value would show.
    for (int i = 0; i < kPersistedKeys.size(); ++i)
        setCommonParams(kPersistedKeys[i], 10 + i);
    setCommonParams(QStringLiteral("arc_mesureIndex"), 3);

    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("measures"));
    toCommonParams(element);
    QVERIFY(!element.hasAttribute(QStringLiteral("arc_mesureIndex")));

    // Emptied so that the values found below must come from the element and not from the settings
    // made above.
    setCommonParams(CommonParamsMap());
    fromCommonParams(element);
    QCOMPARE(getCommonParamsRef()->size(), kPersistedKeys.size());
    for (int i = 0; i < kPersistedKeys.size(); ++i)
        QCOMPARE(getCommonParams(kPersistedKeys[i]), QVariant(10 + i));
}

// The table and the XML classes need no window system, so the test runs on a plain
// QCoreApplication.
QTEST_GUILESS_MAIN(TestCommonParams)
#include "tst_commonparams.moc"
