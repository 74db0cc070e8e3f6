// The SDK over Aravis's fake camera loaded with a description of our own: each GenICam level,
// access mode and kind of node. Aravis reads the fake camera's description once per process, so
// this is a program of its own.
#include "vuvo/vuvo.h"

#include <arv.h>

#include <QTest>

// The description is set once for the whole run, while the camera is opened anew for each test and
// each data row.
class TestAravisLevels : public QObject
{
    Q_OBJECT

    CameraRecord m_record{};
    // Valid between init and cleanup; the next init overwrites it.
    VuvoCamera m_cam = 0;

    // Gives 0 for a name that is not found, which the calls then get as their node.
    VuvoNode node(const char *name)
    {
        VuvoNode n = 0;
        return vuvoNodeByName(m_cam, 0, name, &n) == VUVO_OK ? n : 0;
    }

private slots:
    // Must run before the first open, since a later change of file name would not be picked up.
    // OPTRIX_VUVO_TEST_DATA has to be a quoted string literal, because the compiler joins it to
    // the file name.
    void initTestCase() { arv_set_fake_camera_genicam_filename(OPTRIX_VUVO_TEST_DATA "/levels.xml"); }

    void init()
    {
        QCOMPARE(vuvoOpen("arv:Fake_1", &m_record), VUVO_OK);
        m_cam = m_record.handle;
    }

    void cleanup() { vuvoClose(m_cam); }

    // Our own description loaded into the fake camera: each GenICam level, access mode and kind.
    void levelsAndModes_data()
    {
        // Visibility counts up from 0 for beginner through 1 for expert and 2 for guru to 3 for
        // invisible. The rows vary one property at a time against a readable and writable integer
        // at level 0, apart from the category, which is expected to be read-only.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("visibility");
        QTest::addColumn<int>("access");
        QTest::newRow("beginner") << QByteArray("BeginnerValue") << int(VUVO_NODE_INTEGER) << 0 << int(VUVO_ACCESS_RW);
        QTest::newRow("expert") << QByteArray("ExpertValue") << int(VUVO_NODE_INTEGER) << 1 << int(VUVO_ACCESS_RW);
        QTest::newRow("guru") << QByteArray("GuruValue") << int(VUVO_NODE_INTEGER) << 2 << int(VUVO_ACCESS_RW);
        QTest::newRow("invisible") << QByteArray("InvisibleValue") << int(VUVO_NODE_INTEGER) << 3 << int(VUVO_ACCESS_RW);
        QTest::newRow("guru category") << QByteArray("GuruCategory") << int(VUVO_NODE_CATEGORY) << 2 << int(VUVO_ACCESS_RO);
        QTest::newRow("read-only") << QByteArray("ReadOnly") << int(VUVO_NODE_INTEGER) << 0 << int(VUVO_ACCESS_RO);
        QTest::newRow("write-only") << QByteArray("WriteOnly") << int(VUVO_NODE_INTEGER) << 0 << int(VUVO_ACCESS_WO);
        // A node that is not implemented or not available is still found by name and still answers
        // for its type and level; only its access mode tells it apart.
        QTest::newRow("not implemented") << QByteArray("NotImplemented") << int(VUVO_NODE_INTEGER) << 0 << int(VUVO_ACCESS_NI);
        QTest::newRow("not available") << QByteArray("NotAvailable") << int(VUVO_NODE_INTEGER) << 0 << int(VUVO_ACCESS_NA);
        QTest::newRow("boolean") << QByteArray("Flag") << int(VUVO_NODE_BOOLEAN) << 0 << int(VUVO_ACCESS_RW);
        QTest::newRow("float") << QByteArray("Rate") << int(VUVO_NODE_FLOAT) << 0 << int(VUVO_ACCESS_RW);
        QTest::newRow("string") << QByteArray("Label") << int(VUVO_NODE_STRING) << 0 << int(VUVO_ACCESS_RW);
        QTest::newRow("enumeration") << QByteArray("Mode") << int(VUVO_NODE_ENUMERATION) << 0 << int(VUVO_ACCESS_RW);
    }

    void levelsAndModes()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, type);
        QFETCH(int, visibility);
        QFETCH(int, access);
        const VuvoNode n = node(name.constData());
        QVERIFY(n);
        // Shared by the three queries; each call is checked for success before its value is
        // compared.
        int32_t value = -1;
        QCOMPARE(vuvoNodeType(m_cam, n, &value), VUVO_OK);
        QCOMPARE(value, int32_t(type));
        QCOMPARE(vuvoNodeVisibility(m_cam, n, &value), VUVO_OK);
        QCOMPARE(value, int32_t(visibility));
        QCOMPARE(vuvoNodeAccess(m_cam, n, &value), VUVO_OK);
        QCOMPARE(value, int32_t(access));
    }

    void kindsOfOwnDescription()
    {
        // Reads and writes follow the access mode.
        int64_t i = 0;
        // Reading a write-only node, writing a read-only one and reading one that is not available
        // all give the same access error.
        QCOMPARE(vuvoIntRead(m_cam, node("WriteOnly"), &i, 0, 0), int32_t(VUVO_ERR_ACCESS));
        QCOMPARE(vuvoIntWrite(m_cam, node("WriteOnly"), 7, 1), VUVO_OK);
        QCOMPARE(vuvoIntWrite(m_cam, node("ReadOnly"), 7, 1), int32_t(VUVO_ERR_ACCESS));
        QCOMPARE(vuvoIntRead(m_cam, node("NotAvailable"), &i, 0, 0), int32_t(VUVO_ERR_ACCESS));
        // An increment of 4 counted from the minimum.
        const VuvoNode stepped = node("Stepped");
        QCOMPARE(vuvoIntInc(m_cam, stepped, &i), VUVO_OK);
        QCOMPARE(i, int64_t(4));
        // 6 and 12 cannot both fit a step of 4, as they lie 6 apart. 12 is accepted and read back,
        // so 6 has to be refused as out of range.
        QCOMPARE(vuvoIntWrite(m_cam, stepped, 6, 1), int32_t(VUVO_ERR_RANGE));
        QCOMPARE(vuvoIntWrite(m_cam, stepped, 12, 1), VUVO_OK);
        QCOMPARE(vuvoIntRead(m_cam, stepped, &i, 0, 0), VUVO_OK);
        QCOMPARE(i, int64_t(12));
        // A float with an increment and a unit.
        const VuvoNode rate = node("Rate");
        uint8_t hasInc = 0;
        double d = 0;
        // Asks whether there is an increment before asking for it; for Rate the step is 0.5.
        QCOMPARE(vuvoFloatHasInc(m_cam, rate, &hasInc), VUVO_OK);
        QCOMPARE(hasInc, uint8_t(1));
        QCOMPARE(vuvoFloatInc(m_cam, rate, &d), VUVO_OK);
        QCOMPARE(d, 0.5);
        char text[VUVO_TEXT_SIZE];
        uint32_t capacity = sizeof text;
        QCOMPARE(vuvoNodeUnit(m_cam, rate, text, &capacity), VUVO_OK);
        QCOMPARE(QByteArray(text), QByteArray("Hz"));
        // A boolean and a string read back as written.
        uint8_t flag = 1;
        QCOMPARE(vuvoBoolWrite(m_cam, node("Flag"), 0, 1), VUVO_OK);
        QCOMPARE(vuvoBoolRead(m_cam, node("Flag"), &flag, 1, 1), VUVO_OK);
        QCOMPARE(flag, uint8_t(0));
        QCOMPARE(vuvoStringWrite(m_cam, node("Label"), "line 2", 1), VUVO_OK);
        // The capacity was passed by pointer to the unit call above, so it is set back to the full
        // buffer size before it is used again.
        capacity = sizeof text;
        QCOMPARE(vuvoStringRead(m_cam, node("Label"), text, &capacity, 1, 1), VUVO_OK);
        QCOMPARE(QByteArray(text), QByteArray("line 2"));
        // This text has 17 characters, more than the node takes. It is refused with the range
        // error and not cut to fit.
        QCOMPARE(vuvoStringWrite(m_cam, node("Label"), "seventeen letters", 1), int32_t(VUVO_ERR_RANGE));
        // The entry the camera does not implement is not offered.
        uint32_t count = 0;
        // Two entries are counted, and writing the value 3 is refused although 2 is accepted.
        QCOMPARE(vuvoEnumEntryCount(m_cam, node("Mode"), &count), VUVO_OK);
        QCOMPARE(count, 2u);
        QCOMPARE(vuvoEnumWriteInt(m_cam, node("Mode"), 3, 1), int32_t(VUVO_ERR_RANGE));
        QCOMPARE(vuvoEnumWriteInt(m_cam, node("Mode"), 2, 1), VUVO_OK);
    }

};

QTEST_GUILESS_MAIN(TestAravisLevels)
#include "tst_aravislevels.moc"
