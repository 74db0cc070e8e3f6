/*
 * Checks the enumeration query against the simulated camera behind the "sim:" address. Qt Test
 * calls init and cleanup around every data row, so each row gets a newly opened camera. The cases
 * cover order and capacity, an entry that fails to read, and a camera or node that gives nothing.
 */
#include "camlinq/camlinq.h"
#include "vuvo/vuvo.h"
#include "vuvo/vuvosim.h"

#include <QTest>

class TestCamlinq : public QObject
{
    Q_OBJECT

    CameraRecord m_record {};

private slots:
    void init() { QCOMPARE(vuvoOpen("sim:", &m_record), VUVO_OK); }
    void cleanup() { vuvoClose(m_record.handle); }

    void entriesInOrder_data()
    {
        QTest::addColumn<uint>("capacity");
        QTest::addColumn<int>("count");
        QTest::newRow("room for all") << 8u << 3;
        QTest::newRow("exact") << 3u << 3;
        QTest::newRow("bounded by the caller") << 2u << 2;
        QTest::newRow("none") << 0u << 0;
    }
    void entriesInOrder()
    {
        QFETCH(uint, capacity);
        QFETCH(int, count);
        // Nine slots for a largest capacity of 8: values[n] below stays inside the array even if
        // all 8 were filled.
        uint32_t values[9];
        char names[9][CAMLINQ_NAME_SIZE];
        // A marker that none of the expected values equals, so a write past the reported count
        // shows up.
        std::fill(std::begin(values), std::end(values), 0xDEADBEEFu);
        const int n = retreiveFromEnum(&m_record, "PixelFormat", values, names, capacity);
        QCOMPARE(n, count);
        const uint32_t expectValues[] = {0x01080001, 0x01100005, 0x01080009};
        const char *expectNames[] = {"Mono8", "Mono12", "BayerRG8"};
        for (int i = 0; i < n; ++i) {
            QCOMPARE(values[i], expectValues[i]);
            QCOMPARE(QByteArray(names[i]), QByteArray(expectNames[i]));
        }
        // The first slot after the filled ones must still hold the marker. For capacity 2 that is
        // values[2], for capacity 0 it is values[0].
        QCOMPARE(values[n], 0xDEADBEEFu);
    }

    void unreadableEntryIsLeftOut()
    {
        uint32_t values[4];
        char names[4][CAMLINQ_NAME_SIZE];
        // Makes reading fail for the middle one of the three entries.
        QVERIFY(vuvosim::injectFault(m_record.handle, vuvosim::Fault::Read, "Mono12"));
        QCOMPARE(retreiveFromEnum(&m_record, "PixelFormat", values, names, 4), 2);
        // BayerRG8 moves up from the third place to the second, which shows that a skipped entry
        // leaves no hole.
        QCOMPARE(QByteArray(names[1]), QByteArray("BayerRG8"));
    }

    void nothingReachable_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<bool>("closed");
        QTest::newRow("no such node") << QByteArray("NoSuchNode") << false;
        QTest::newRow("not an enumeration") << QByteArray("Width") << false;
        QTest::newRow("closed camera") << QByteArray("PixelFormat") << true;
    }
    void nothingReachable()
    {
        QFETCH(QByteArray, node);
        QFETCH(bool, closed);
        // In this row cleanup closes the same handle a second time.
        if (closed)
            vuvoClose(m_record.handle);
        uint32_t values[4];
        char names[4][CAMLINQ_NAME_SIZE];
        QCOMPARE(retreiveFromEnum(&m_record, node.constData(), values, names, 4), 0);
        // A null camera is turned away before its handle is read, whatever the node name.
        QCOMPARE(retreiveFromEnum(nullptr, node.constData(), values, names, 4), 0);
    }
};

QTEST_GUILESS_MAIN(TestCamlinq)
#include "tst_camlinq.moc"
