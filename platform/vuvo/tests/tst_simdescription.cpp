/*
 * Checks the reader that turns a camera description in XML into a flat vector of nodes linked by
 * index. The built-in description is compared with the fuzz seed and then read for a few known
 * nodes. One table holds texts that must be refused with an error message and without touching the
 * output; another holds single integer nodes whose value, access and links are checked. The tests
 * share no state, so they can run in any order.
 */
#include "vuvo/simdescription.h"

#include <QFile>
#include <QTest>

// The description is outside input: what is not a sound tree is refused, never half read.
class TestSimDescription : public QObject
{
    Q_OBJECT

private slots:
    // The fuzz target starts from the built-in description: its seed must not drift from it.
    void fuzzSeedIsTheBuiltInDescription()
    {
        // OPTRIX_SIM_SEED is the path of the seed file, set by the build. The comparison is byte
        // for byte, so any change to the built-in description, even in white space, needs the same
        // change in the seed.
        QFile seed(QStringLiteral(OPTRIX_SIM_SEED));
        QVERIFY(seed.open(QIODevice::ReadOnly));
        QCOMPARE(seed.readAll(), QByteArray::fromStdString(defaultSimDescription()));
    }

    void builtInDescriptionReads()
    {
        std::vector<SimNode> nodes;
        std::string error;
        QVERIFY2(readSimDescription(defaultSimDescription(), nodes, &error), error.c_str());
        // The root is stored first, at index 0.
        QCOMPARE(QByteArray::fromStdString(nodes[0].name), QByteArray("Root"));
        // A linear search that returns a copy of the first match. An unknown name gives a default
        // SimNode, so a lookup does not run past the end of the vector.
        auto find = [&](const char *name) {
            for (const SimNode &n : nodes)
                if (n.name == name)
                    return n;
            return SimNode();
        };
        // Above 4294967295, the most that 32 bits can hold, so a narrower field would change it.
        QCOMPARE(find("TimestampLatch").intValue, Q_INT64_C(5000000000));
        // The entries of an enumeration are counted as its children.
        QCOMPARE(find("PixelFormat").children.size(), size_t(3));
        QCOMPARE(find("PixelFormat").intValue, Q_INT64_C(0x01080001));
        QCOMPARE(find("TestNotImplemented").access, 0);
        QCOMPARE(find("HiddenControl").visibility, 3);
        QCOMPARE(find("ExposureTime").floatMax, 50000.0);
        QVERIFY(!find("ExposureTime").floatHasInc);
        QVERIFY(find("AcquisitionFrameRate").floatHasInc);
    }

    // The rows go from texts that are no camera at all to a single wrong attribute inside an
    // otherwise complete tree, so that one rule at a time causes the refusal.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a camera") << QByteArray("<tree/>");
        QTest::newRow("no Root") << QByteArray("<camera/>");
        QTest::newRow("top not Root") << QByteArray("<camera><category name=\"Top\"/></camera>");
        QTest::newRow("top not a category") << QByteArray("<camera><integer name=\"Root\"/></camera>");
        // Well-formed XML, refused because a camera may have only one top category.
        QTest::newRow("two trees") << QByteArray("<camera><category name=\"Root\"/><category name=\"Root\"/></camera>");
        QTest::newRow("unclosed") << QByteArray("<camera><category name=\"Root\">");
        QTest::newRow("unknown element") << QByteArray("<camera><category name=\"Root\"><register name=\"R\"/></category></camera>");
        QTest::newRow("entry outside enumeration") << QByteArray("<camera><category name=\"Root\"><entry name=\"E\"/></category></camera>");
        QTest::newRow("node inside a value") << QByteArray("<camera><category name=\"Root\"><integer name=\"A\"><integer name=\"B\"/></integer></category></camera>");
        QTest::newRow("no name") << QByteArray("<camera><category name=\"Root\"><integer/></category></camera>");
        // A name of 64 characters is already too long.
        QTest::newRow("long name") << QByteArray("<camera><category name=\"Root\"><integer name=\"" + QByteArray(64, 'n') + "\"/></category></camera>");
        QTest::newRow("bad number") << QByteArray("<camera><category name=\"Root\"><integer name=\"A\" value=\"12x\"/></category></camera>");
        // This is 2^63, one more than the largest signed 64-bit value.
        QTest::newRow("int overflow") << QByteArray("<camera><category name=\"Root\"><integer name=\"A\" value=\"9223372036854775808\"/></category></camera>");
        QTest::newRow("min above max") << QByteArray("<camera><category name=\"Root\"><integer name=\"A\" min=\"5\" max=\"4\"/></category></camera>");
        QTest::newRow("negative increment") << QByteArray("<camera><category name=\"Root\"><integer name=\"A\" inc=\"-1\"/></category></camera>");
        QTest::newRow("infinite float") << QByteArray("<camera><category name=\"Root\"><float name=\"A\" value=\"inf\"/></category></camera>");
        QTest::newRow("bad access") << QByteArray("<camera><category name=\"Root\"><integer name=\"A\" access=\"5\"/></category></camera>");
        QTest::newRow("bad visibility") << QByteArray("<camera><category name=\"Root\"><integer name=\"A\" visibility=\"Hidden\"/></category></camera>");
        QTest::newRow("unknown attribute") << QByteArray("<camera><category name=\"Root\"><integer name=\"A\" colour=\"red\"/></category></camera>");
        // Nests 40 categories inside Root. The names C0 to C39 differ and each element is closed,
        // so the depth is the only thing left to refuse.
        QByteArray deep = "<camera><category name=\"Root\">";
        for (int i = 0; i < 40; ++i)
            deep += "<category name=\"C" + QByteArray::number(i) + "\">";
        for (int i = 0; i < 40; ++i)
            deep += "</category>";
        QTest::newRow("too deep") << deep + "</category></camera>";
    }
    void refused()
    {
        QFETCH(QByteArray, xml);
        // Starts with one node to show that a refusal leaves the output alone: a reader that
        // cleared it first would end with 0 nodes, and one that appended Root before failing would
        // end with 2.
        std::vector<SimNode> nodes(1);
        std::string error;
        QVERIFY(!readSimDescription(xml.toStdString(), nodes, &error));
        QVERIFY(!error.empty());
        QCOMPARE(nodes.size(), size_t(1));
    }

    // Access may be given as a name or a number: RO reads as 3, WO as 2, and 4 applies when the
    // attribute is left out.
    void numbersAndNames_data()
    {
        QTest::addColumn<QByteArray>("attrs");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("access");
        // Equal to 2147483649, which would turn negative in a signed 32-bit integer.
        QTest::newRow("hex") << QByteArray("value=\"0x80000001\"") << Q_INT64_C(0x80000001) << 4;
        QTest::newRow("negative") << QByteArray("value=\"-3\" access=\"RO\"") << Q_INT64_C(-3) << 3;
        // The lowest value has no positive counterpart in 64 bits, so it cannot be read as a
        // positive number and then negated.
        QTest::newRow("lowest") << QByteArray("value=\"-9223372036854775808\" access=\"0\"") << std::numeric_limits<qint64>::min() << 0;
        QTest::newRow("write only") << QByteArray("value=\"7\" access=\"WO\"") << Q_INT64_C(7) << 2;
    }
    void numbersAndNames()
    {
        QFETCH(QByteArray, attrs);
        QFETCH(qint64, value);
        QFETCH(int, access);
        std::vector<SimNode> nodes;
        // Each row's attributes go into one integer below Root, so the result is two nodes: Root
        // at index 0 and A at index 1.
        const QByteArray xml = "<camera><category name=\"Root\"><integer name=\"A\" " + attrs + "/></category></camera>";
        QVERIFY(readSimDescription(xml.toStdString(), nodes));
        QCOMPARE(nodes.size(), size_t(2));
        QCOMPARE(nodes[1].intValue, value);
        QCOMPARE(nodes[1].access, access);
        // The link is stored in both directions, as indexes into the same vector: A names 0 as its
        // parent and Root lists 1 as a child.
        QCOMPARE(nodes[1].parent, size_t(0));
        QCOMPARE(nodes[0].children, std::vector<size_t>{1});
    }
};

QTEST_GUILESS_MAIN(TestSimDescription)
#include "tst_simdescription.moc"
