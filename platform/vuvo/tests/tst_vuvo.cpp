/*
 * Tests the SDK calls against the simulated camera that the id "sim:" opens. Before each test and
 * each data row init opens a camera into m_cam, and afterwards cleanup closes it. The table in
 * calls() holds one prepared call per row, and eachCall takes each of them through success, an
 * injected fault and bad handles. The other tests follow values, refusals, commands, selectors and
 * threads. The vuvosim functions work behind the SDK: they inject faults, change values, set the
 * running state and show the log of writes.
 */
#include "vuvo/vuvo.h"
#include "vuvo/vuvosim.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>
#include <atomic>

// One SDK call on the node named in the table; the call's result is what the test looks at.
struct Call
{
    // Used as the name of the data row. eachCall also looks for the prefix "501" to spot the
    // lookup by name, so that number must stay at the front.
    const char *row;
    // Looked up before the call, and also the node on which the fault is injected.
    const char *node;
    // The kind of fault that must make this call fail: lookup, child access, read or write.
    vuvosim::Fault fault;
    // Takes the camera and node as arguments, so that the same call can be repeated with closed or
    // forged handles.
    std::function<int32_t(VuvoCamera, VuvoNode)> call;
};

// Builds the table on first use and returns the same one afterwards. The lambdas write to the
// static variables below, which they can use without capturing them. As all rows share these
// variables, the calls must run one at a time.
static const std::vector<Call> &calls()
{
    using F = vuvosim::Fault;
    static char text[VUVO_TEXT_SIZE];
    // A capacity goes in by pointer, so each lambda that passes it first sets it to the full
    // buffer size.
    static uint32_t cap;
    static int32_t i32;
    static uint32_t u32;
    static int64_t i64;
    static double d;
    static uint8_t u8;
    static VuvoNode out;
    static const std::vector<Call> table = {
        {"501 node by name", "Width", F::Lookup, [](VuvoCamera c, VuvoNode) { return vuvoNodeByName(c, 0, "Width", &out); }},
        {"502 type", "Width", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoNodeType(c, n, &i32); }},
        {"503 child count", "ImageFormatControl", F::Child, [](VuvoCamera c, VuvoNode n) { return vuvoChildCount(c, n, &u32); }},
        {"504 child by index", "ImageFormatControl", F::Child, [](VuvoCamera c, VuvoNode n) { return vuvoChildByIndex(c, n, 0, &out); }},
        {"505 name", "Width", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoNodeName(c, n, text); }},
        {"506 access", "Width", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoNodeAccess(c, n, &i32); }},
        {"507 visibility", "Width", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoNodeVisibility(c, n, &i32); }},
        {"509 tool tip", "Width", F::Read, [](VuvoCamera c, VuvoNode n) { cap = sizeof text; return vuvoNodeToolTip(c, n, text, &cap); }},
        {"510 description", "Width", F::Read, [](VuvoCamera c, VuvoNode n) { cap = sizeof text; return vuvoNodeDescription(c, n, text, &cap); }},
        {"511 representation", "Width", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoNodeRepresentation(c, n, &i32); }},
        {"512 unit", "Width", F::Read, [](VuvoCamera c, VuvoNode n) { cap = sizeof text; return vuvoNodeUnit(c, n, text, &cap); }},
        {"521 int min", "Width", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoIntMin(c, n, &i64); }},
        {"522 int max", "Width", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoIntMax(c, n, &i64); }},
        {"523 int inc", "Width", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoIntInc(c, n, &i64); }},
        {"524 int write", "Width", F::Write, [](VuvoCamera c, VuvoNode n) { return vuvoIntWrite(c, n, 1024, 1); }},
        {"525 int read", "Width", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoIntRead(c, n, &i64, 0, 0); }},
        {"531 float min", "Gain", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoFloatMin(c, n, &d); }},
        {"532 float max", "Gain", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoFloatMax(c, n, &d); }},
        {"533 float has inc", "Gain", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoFloatHasInc(c, n, &u8); }},
        {"534 float inc", "AcquisitionFrameRate", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoFloatInc(c, n, &d); }},
        {"537 float write", "Gain", F::Write, [](VuvoCamera c, VuvoNode n) { return vuvoFloatWrite(c, n, 2.5, 1); }},
        {"538 float read", "Gain", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoFloatRead(c, n, &d, 1, 1); }},
        {"541 bool write", "ReverseX", F::Write, [](VuvoCamera c, VuvoNode n) { return vuvoBoolWrite(c, n, 1, 1); }},
        {"542 bool read", "ReverseX", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoBoolRead(c, n, &u8, 1, 1); }},
        {"551 entry count", "PixelFormat", F::Child, [](VuvoCamera c, VuvoNode n) { return vuvoEnumEntryCount(c, n, &u32); }},
        {"552 enum write", "PixelFormat", F::Write, [](VuvoCamera c, VuvoNode n) { return vuvoEnumWriteInt(c, n, 0x01100005, 1); }},
        {"553 enum read", "PixelFormat", F::Read, [](VuvoCamera c, VuvoNode n) { return vuvoEnumReadInt(c, n, &i64, 0, 0); }},
        {"556 entry by index", "PixelFormat", F::Child, [](VuvoCamera c, VuvoNode n) { return vuvoEnumEntryByIndex(c, n, 1, &out); }},
        {"561 command", "UserSetSave", F::Write, [](VuvoCamera c, VuvoNode n) { return vuvoCommandExecute(c, n, 1); }},
        {"565 string write", "DeviceUserID", F::Write, [](VuvoCamera c, VuvoNode n) { return vuvoStringWrite(c, n, "line 2", 1); }},
        {"566 string read", "DeviceUserID", F::Read, [](VuvoCamera c, VuvoNode n) { cap = sizeof text; return vuvoStringRead(c, n, text, &cap, 1, 1); }},
    };
    return table;
}

// Works on a fresh simulated camera for each test and each data row, so a write or a fault on
// m_cam does not reach the next one.
class TestVuvo : public QObject
{
    Q_OBJECT

    VuvoCamera m_cam = 0;

    // Returns 0 for a name the camera does not show at present, which selectorChangesTheNodes uses
    // to check that a node is gone.
    VuvoNode node(const char *name)
    {
        VuvoNode n = 0;
        if (vuvoNodeByName(m_cam, 0, name, &n) != VUVO_OK)
            return 0;
        return n;
    }

private slots:
    void init()
    {
        CameraRecord record;
        QCOMPARE(vuvoOpen("sim:", &record), VUVO_OK);
        m_cam = record.handle;
    }
    void cleanup()
    {
        // Ignores the result, so a camera that is already closed does not fail the test.
        vuvoClose(m_cam);
        // This fault is not tied to a camera handle, so closing the camera would not end it.
        // Without the reset, systemInformation would leave it on for the tests that follow.
        vuvosim::failSystemInfo(false);
    }

    void openFillsTheRecord()
    {
        CameraRecord record;
        // Fills the record with a non-zero pattern first, so that a field the open leaves unset
        // does not pass for an empty text or a 0.
        std::memset(&record, 0xAB, sizeof record);
        QCOMPARE(vuvoOpen("sim:", &record), VUVO_OK);
        // The camera from init is still open, so the second one must get a handle of its own.
        QVERIFY(record.handle != 0 && record.handle != m_cam);
        QCOMPARE(QByteArray(record.manufacturer), QByteArray("Optrix Simulated"));
        QCOMPARE(QByteArray(record.model), QByteArray("SIM-1000"));
        QCOMPARE(QByteArray(record.serialNumber), QByteArray("SIM0001"));
        QCOMPARE(QByteArray(record.userName), QByteArray("bench"));
        QCOMPARE(QByteArray(record.family), QByteArray("Simulated"));
        QCOMPARE(QByteArray(record.deviceVersion), QByteArray("1.0.0"));
        QCOMPARE(QByteArray(record.manufacturerInfo), QByteArray("Built-in test camera"));
        QCOMPARE(record.adaptorVendorId, 0u);
        QCOMPARE(record.adapterMaxPacketSize, 0u);
        QCOMPARE(vuvoClose(record.handle), VUVO_OK);
        // A handle can be closed once; the second close must fail.
        QVERIFY(vuvoClose(record.handle) != VUVO_OK);
    }

    void openRefuses_data()
    {
        // An id that ends in FILE is a placeholder: openRefuses writes fileText to a temporary
        // file and puts its path in the id.
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("fileText");
        QTest::newRow("other backend") << QByteArray("usb:0") << QByteArray();
        QTest::newRow("missing file") << QByteArray("sim:/nonexistent/camera.xml") << QByteArray();
        QTest::newRow("damaged description") << QByteArray("sim:FILE") << QByteArray("<camera><category name=\"Root\">");
        QTest::newRow("no Root") << QByteArray("sim:FILE") << QByteArray("<camera><integer name=\"Width\"/></camera>");
    }
    void openRefuses()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, fileText);
        // Removes the directory and the file when it goes out of scope, so it has to live until
        // after the open.
        QTemporaryDir dir;
        if (id.endsWith("FILE")) {
            const QString path = dir.filePath("camera.xml");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(fileText);
            // Closing flushes the buffered text, so that the open finds the whole description on
            // disk.
            f.close();
            id = "sim:" + path.toLocal8Bit();
        }
        CameraRecord record;
        // Any error will do here; the code itself is not checked.
        QVERIFY(vuvoOpen(id.constData(), &record) != VUVO_OK);
    }

    // The maker's name sits two levels below Root and must still reach the record. The file has no
    // model name, and the record then holds an empty text for it.
    void openFromDescriptionFile()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("camera.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<camera><category name=\"Root\"><category name=\"Only\">"
                "<string name=\"DeviceVendorName\" access=\"RO\" value=\"Maker from file\"/>"
                "</category></category></camera>");
        // The text must be on disk before the SDK opens the file by its path.
        f.close();
        CameraRecord record;
        QCOMPARE(vuvoOpen(("sim:" + f.fileName()).toLocal8Bit().constData(), &record), VUVO_OK);
        QCOMPARE(QByteArray(record.manufacturer), QByteArray("Maker from file"));
        QCOMPARE(QByteArray(record.model), QByteArray());
        vuvoClose(record.handle);
    }

    void eachCall_data()
    {
        // The row carries an index into calls(), which keeps the function objects out of the test
        // data.
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < calls().size(); ++i)
            QTest::newRow(calls()[i].row) << int(i);
    }
    // Every call succeeds on a fitting node, fails when the device fails, and fails for an
    // unknown, closed or made-up handle.
    void eachCall()
    {
        QFETCH(int, index);
        const Call &c = calls()[size_t(index)];
        const VuvoNode n = node(c.node);
        QVERIFY(n != 0);
        // The call must work first, or the failures below would prove nothing.
        QCOMPARE(c.call(m_cam, n), VUVO_OK);

        // The fault is set on this row's own node and kind. The same call must then fail, and work
        // again once the faults are cleared.
        QVERIFY(vuvosim::injectFault(m_cam, c.fault, c.node));
        QVERIFY(c.call(m_cam, n) != VUVO_OK);
        vuvosim::clearFaults(m_cam);
        QCOMPARE(c.call(m_cam, n), VUVO_OK);

        // A camera handle of 0 and one that was not handed out by an open here.
        QVERIFY(c.call(0, n) != VUVO_OK);
        QVERIFY(c.call(m_cam + 1000, n) != VUVO_OK);
        if (QByteArray(c.row).startsWith("501"))
            return;   // looks up by name: no node handle to forge
        // The camera is valid again, and now the node handle is the bad one.
        QVERIFY(c.call(m_cam, 0) != VUVO_OK);
        QVERIFY(c.call(m_cam, VuvoNode(0x7fffffff)) != VUVO_OK);
        // The node handle is still good, so it is the closed camera that must be refused.
        CameraRecord other;
        QCOMPARE(vuvoOpen("sim:", &other), VUVO_OK);
        QCOMPARE(vuvoClose(other.handle), VUVO_OK);
        QVERIFY(c.call(other.handle, n) != VUVO_OK);
        // Closed by another thread right after this one used it.
        QCOMPARE(vuvoOpen("sim:", &other), VUVO_OK);
        // The handle n was looked up on m_cam and still works here, because simulated cameras
        // opened from the same description number their nodes alike.
        QCOMPARE(c.call(other.handle, n), VUVO_OK);
        int32_t closed = -1;
        // The join ends the close before the next call, so the two do not race. A camera
        // remembered by this thread from its last call would still answer, and the check after
        // this would catch it.
        std::thread([&] { closed = vuvoClose(other.handle); }).join();
        QCOMPARE(closed, VUVO_OK);
        QVERIFY(c.call(other.handle, n) != VUVO_OK);
        // Closing the other cameras must leave this one usable.
        QCOMPARE(c.call(m_cam, n), VUVO_OK);
    }

    void systemInformation()
    {
        VuvoSystemInfo info;
        // Pins the size of the structure at compile time. The check below pins its layout as well:
        // the api text has to start at byte 384.
        static_assert(sizeof info == VUVO_SYSTEM_INFO_SIZE);
        QCOMPARE(vuvoSystemInfo(&info), VUVO_OK);
        QVERIFY(std::strlen(info.driver) > 0);
        QVERIFY(std::strlen(info.api) > 0);
        QCOMPARE(reinterpret_cast<const char *>(&info) + 384, info.api);
        // Makes the next query fail; cleanup switches it off again.
        vuvosim::failSystemInfo(true);
        QVERIFY(vuvoSystemInfo(&info) != VUVO_OK);
    }

    void writesAsACamera_data()
    {
        QTest::addColumn<QByteArray>("name");
        // The kind numbers are those in the switches of writesAsACamera: 2 integer, 3 boolean, 4
        // command, 5 float, 6 string and 9 enumeration.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("accepted");
        // Width starts at 1280. 1284 lies on its grid, while 1281 is inside the range but between
        // two steps.
        QTest::newRow("width on grid") << QByteArray("Width") << 2 << QByteArray("1284") << false << true;
        QTest::newRow("width off grid") << QByteArray("Width") << 2 << QByteArray("1281") << false << false;
        QTest::newRow("width above max") << QByteArray("Width") << 2 << QByteArray("4100") << false << false;
        QTest::newRow("width below min") << QByteArray("Width") << 2 << QByteArray("12") << false << false;
        // An increment of 0 must mean no grid at all, not a division by zero or a refusal.
        QTest::newRow("increment 0, any value") << QByteArray("OffsetX") << 2 << QByteArray("3") << false << true;
        QTest::newRow("above 2^31") << QByteArray("TimestampLatch") << 2 << QByteArray("5000000000") << false << true;
        QTest::newRow("negative in range") << QByteArray("TestReadWrite") << 2 << QByteArray("-3") << false << true;
        QTest::newRow("read only") << QByteArray("TestReadOnly") << 2 << QByteArray("5") << false << false;
        // The same write is accepted while the camera is stopped and refused while it runs. Width
        // shows that running does not lock every node.
        QTest::newRow("binning stopped") << QByteArray("BinningHorizontal") << 2 << QByteArray("2") << false << true;
        QTest::newRow("binning running") << QByteArray("BinningHorizontal") << 2 << QByteArray("2") << true << false;
        QTest::newRow("width running") << QByteArray("Width") << 2 << QByteArray("1284") << true << true;
        QTest::newRow("gain max") << QByteArray("Gain") << 5 << QByteArray("16") << false << true;
        QTest::newRow("gain below min") << QByteArray("Gain") << 5 << QByteArray("0.5") << false << false;
        QTest::newRow("negative float") << QByteArray("Gain") << 5 << QByteArray("-2.5") << false << false;
        QTest::newRow("exposure max") << QByteArray("ExposureTime") << 5 << QByteArray("50000") << false << true;
        QTest::newRow("exposure above") << QByteArray("ExposureTime") << 5 << QByteArray("50000.5") << false << false;
        // 30.5 fits the step of the frame rate and 30.25 does not, though it is the smaller of the
        // two and not above the limit.
        QTest::newRow("frame rate on grid") << QByteArray("AcquisitionFrameRate") << 5 << QByteArray("30.5") << false << true;
        QTest::newRow("frame rate off grid") << QByteArray("AcquisitionFrameRate") << 5 << QByteArray("30.25") << false << false;
        // 17825797 is 0x01100005 in decimal, the value that the enum write in calls() uses.
        QTest::newRow("pixel format entry") << QByteArray("PixelFormat") << 9 << QByteArray("17825797") << false << true;
        QTest::newRow("pixel format no entry") << QByteArray("PixelFormat") << 9 << QByteArray("5") << false << false;
        QTest::newRow("pixel format running") << QByteArray("PixelFormat") << 9 << QByteArray("17825797") << true << false;
        QTest::newRow("string") << QByteArray("DeviceUserID") << 6 << QByteArray("line 2") << false << true;
        QTest::newRow("read-only string") << QByteArray("DeviceModelName") << 6 << QByteArray("X") << false << false;
        QTest::newRow("bool") << QByteArray("ReverseX") << 3 << QByteArray("1") << false << true;
        // A command has no value, so "execute" is the text expected in the write log. Saving is
        // refused while running, but a second start is accepted.
        QTest::newRow("save running") << QByteArray("UserSetSave") << 4 << QByteArray("execute") << true << false;
        QTest::newRow("start running") << QByteArray("AcquisitionStart") << 4 << QByteArray("execute") << true << true;
    }
    // The camera keeps its value on refusal and logs each write with its result.
    void writesAsACamera()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, kind);
        QFETCH(QByteArray, value);
        QFETCH(bool, running);
        QFETCH(bool, accepted);
        // Sets the state directly, so that no start command gets into the log, which must hold one
        // entry at the end.
        vuvosim::setRunning(m_cam, running);
        const VuvoNode n = node(name);
        QVERIFY(n);
        int32_t r = -1;
        QByteArray readBack;
        char text[VUVO_TEXT_SIZE] = {};
        uint32_t cap = sizeof text;
        int64_t i = 0;
        double d = 0;
        uint8_t b = 0;
        // Reads the node with the call that fits its kind and returns text, so that one comparison
        // serves all kinds. A command gives an empty text.
        auto read = [&] {
            switch (kind) {
            case 2: vuvoIntRead(m_cam, n, &i, 0, 0); return QByteArray::number(qint64(i));
            // 17 significant digits are enough to turn a double into text and back without loss.
            case 5: vuvoFloatRead(m_cam, n, &d, 1, 1); return QByteArray::number(d, 'g', 17);
            case 9: vuvoEnumReadInt(m_cam, n, &i, 0, 0); return QByteArray::number(qint64(i));
            case 6: cap = sizeof text; vuvoStringRead(m_cam, n, text, &cap, 1, 1); return QByteArray(text);
            case 3: vuvoBoolRead(m_cam, n, &b, 1, 1); return QByteArray::number(b);
            default: return QByteArray();
            }
        };
        // Taken before the write, to compare with after a refusal.
        const QByteArray before = read();
        switch (kind) {
        case 2: r = vuvoIntWrite(m_cam, n, value.toLongLong(), 1); break;
        case 5: r = vuvoFloatWrite(m_cam, n, value.toDouble(), 1); break;
        case 9: r = vuvoEnumWriteInt(m_cam, n, value.toLongLong(), 1); break;
        case 6: r = vuvoStringWrite(m_cam, n, value.constData(), 1); break;
        case 3: r = vuvoBoolWrite(m_cam, n, uint8_t(value.toInt()), 1); break;
        case 4: r = vuvoCommandExecute(m_cam, n, 1); break;
        }
        QCOMPARE(r == VUVO_OK, accepted);
        // An accepted float is compared as a number, because its printed text need not match the
        // table. After a refusal both texts come from the same formatting and can be compared
        // directly. Commands are left out as they have nothing to read.
        if (kind == 5 && accepted)
            QCOMPARE(read().toDouble(), value.toDouble());
        else if (kind != 4)
            QCOMPARE(read(), accepted ? value : before);
        const auto log = vuvosim::writeLog(m_cam);
        // One entry even when the write was refused, and none for the reads before and after it.
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(QByteArray::fromStdString(log[0].node), name);
        // The log must hold the same code that the caller got.
        QCOMPARE(log[0].result, r);
        if (kind == 2 || kind == 9 || kind == 6 || kind == 4)
            QCOMPARE(QByteArray::fromStdString(log[0].value), value);
    }

    // The read must fail while the write to the same node succeeds, so the refusal comes from the
    // direction and not from the node.
    void writeOnlyIsNotRead()
    {
        int64_t v = 0;
        QVERIFY(vuvoIntRead(m_cam, node("TestWriteOnly"), &v, 0, 0) != VUVO_OK);
        QCOMPARE(vuvoIntWrite(m_cam, node("TestWriteOnly"), 7, 1), VUVO_OK);
    }

    // Follows Width through the commands. 640 is saved, then overwritten with 320, so that the
    // load has something to undo and must bring back 640. The reset then gives 1280, the value a
    // fresh camera starts with, and not the saved 640.
    void commandsAct()
    {
        int64_t w = 0;
        QCOMPARE(vuvoIntWrite(m_cam, node("Width"), 640, 1), VUVO_OK);
        QCOMPARE(vuvoCommandExecute(m_cam, node("UserSetSave"), 1), VUVO_OK);
        QCOMPARE(vuvoIntWrite(m_cam, node("Width"), 320, 1), VUVO_OK);
        QCOMPARE(vuvoCommandExecute(m_cam, node("UserSetLoad"), 1), VUVO_OK);
        QCOMPARE(vuvoIntRead(m_cam, node("Width"), &w, 0, 0), VUVO_OK);
        QCOMPARE(w, 640);
        QCOMPARE(vuvoCommandExecute(m_cam, node("DeviceReset"), 1), VUVO_OK);
        QCOMPARE(vuvoIntRead(m_cam, node("Width"), &w, 0, 0), VUVO_OK);
        QCOMPARE(w, 1280);
        QCOMPARE(vuvoCommandExecute(m_cam, node("AcquisitionStart"), 1), VUVO_OK);
        QVERIFY(vuvosim::isRunning(m_cam));
        // A reset is refused during acquisition; the stop after it ends the running state.
        QVERIFY(vuvoCommandExecute(m_cam, node("DeviceReset"), 1) != VUVO_OK);
        QCOMPARE(vuvoCommandExecute(m_cam, node("AcquisitionStop"), 1), VUVO_OK);
        QVERIFY(!vuvosim::isRunning(m_cam));
    }

    // With the selector at its first setting PacketInterval is shown and LineRate is not; writing
    // 1 swaps them. The swap must show in the lookup by name and in the walk over the children.
    void selectorChangesTheNodes()
    {
        const VuvoNode category = node("ImageFormatControl");
        // Kept across the switch on purpose: the handle was good when it was handed out, but reads
        // through it must fail once the node is gone.
        const VuvoNode packet = node("PacketInterval");
        QVERIFY(packet);
        QCOMPARE(node("LineRate"), VuvoNode(0));
        uint32_t before = 0, after = 0;
        QCOMPARE(vuvoChildCount(m_cam, category, &before), VUVO_OK);
        QCOMPARE(vuvoEnumWriteInt(m_cam, node("ImageFormatSelector"), 1, 1), VUVO_OK);
        QCOMPARE(vuvoChildCount(m_cam, category, &after), VUVO_OK);
        // One node takes the place of the other, so the number of children stays the same.
        QCOMPARE(after, before);
        QCOMPARE(node("PacketInterval"), VuvoNode(0));
        QVERIFY(node("LineRate"));
        int64_t v = 0;
        QVERIFY(vuvoIntRead(m_cam, packet, &v, 0, 0) != VUVO_OK);
        // The children walk shows the other node in its place.
        QList<QByteArray> names;
        for (uint32_t i = 0; i < after; ++i) {
            VuvoNode child = 0;
            char name[VUVO_NAME_SIZE];
            QCOMPARE(vuvoChildByIndex(m_cam, category, i, &child), VUVO_OK);
            QCOMPARE(vuvoNodeName(m_cam, child, name), VUVO_OK);
            names << name;
        }
        QVERIFY(names.contains("LineRate"));
        QVERIFY(!names.contains("PacketInterval"));
        // The indexes end at after - 1, so this one is the first past the end.
        VuvoNode beyond = 0;
        QVERIFY(vuvoChildByIndex(m_cam, category, after, &beyond) != VUVO_OK);
    }

    void valueChangedBehind()
    {
        // Changes the value without an SDK write. The next read must return it, while the log
        // stays empty because it records only writes made through the SDK.
        QVERIFY(vuvosim::setValue(m_cam, "Gain", "7.25"));
        double d = 0;
        QCOMPARE(vuvoFloatRead(m_cam, node("Gain"), &d, 1, 1), VUVO_OK);
        // 7.25 has an exact binary form, so rounding plays no part.
        QCOMPARE(d, 7.25);
        QVERIFY(vuvosim::writeLog(m_cam).empty());
        // An unknown node name is reported by the return value.
        QVERIFY(!vuvosim::setValue(m_cam, "NoSuchNode", "1"));
    }

    void textsAreCutToCapacity()
    {
        // Room for five characters and the terminating zero, so the tool tip is cut to "Image" and
        // the call still succeeds.
        char text[6];
        uint32_t cap = sizeof text;
        QCOMPARE(vuvoNodeToolTip(m_cam, node("Width"), text, &cap), VUVO_OK);
        QCOMPARE(QByteArray(text), QByteArray("Image"));
        // With a capacity of 0 not even the terminating zero fits, so this is an error and not an
        // empty text.
        cap = 0;
        QVERIFY(vuvoNodeToolTip(m_cam, node("Width"), text, &cap) != VUVO_OK);
    }

    // Threads that each keep to their own camera, and one shared, while others open and close:
    // every call on an open camera answers, every call on a closed one fails.
    void callsFromManyThreads()
    {
        // The workers count their mismatches here, because a QCOMPARE inside a thread would only
        // return from its lambda. The one check is made at the end, in the test's own thread.
        std::atomic<int> wrong{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                CameraRecord own{};
                if (vuvoOpen("sim:", &own) != VUVO_OK) {
                    ++wrong;
                    return;
                }
                // Looked up on the thread's own camera but used on m_cam too, which works because
                // both come from the same description.
                VuvoNode width = 0;
                vuvoNodeByName(own.handle, 0, "Width", &width);
                // Gives 16, 20, 24 and 28 for the four threads. None of them is the 1280 of the
                // shared camera, so an answer from the wrong camera is noticed.
                const int64_t ownWidth = 16 + 4 * t;   // tells the cameras apart
                vuvosim::setValue(own.handle, "Width", std::to_string(ownWidth));
                for (int i = 0; i < 2000; ++i) {
                    int64_t value = 0;
                    // One read in three goes to the shared camera. Thread 0 does so at i = 0, 3, 6
                    // and thread 1 at i = 2, 5, 8, so the threads do not all turn to it on the
                    // same step.
                    const bool shared = (i + t) % 3 == 0;
                    if (vuvoIntRead(shared ? m_cam : own.handle, width, &value, 0, 0) != VUVO_OK
                        || value != (shared ? 1280 : ownWidth))
                        ++wrong;
                }
                vuvoClose(own.handle);
                // The output pointer is null, so the closed handle must be refused before anything
                // is written through it.
                if (vuvoIntRead(own.handle, width, nullptr, 0, 0) != VUVO_ERR_HANDLE)
                    ++wrong;
            });
        // Opens and closes cameras as fast as it can, so that the set of open cameras keeps
        // changing under the readers. A failed open is not counted here.
        std::thread churn([&] {
            while (!stop) {
                CameraRecord scratch{};
                if (vuvoOpen("sim:", &scratch) == VUVO_OK)
                    vuvoClose(scratch.handle);
            }
        });
        // The workers are joined first, so that the churn goes on for as long as they read. The
        // flag must be set before churn is joined, or that join would wait for ever. All threads
        // have to end before the locals they use by reference go away.
        for (std::thread &t : threads)
            t.join();
        stop = true;
        churn.join();
        QCOMPARE(wrong.load(), 0);
    }

    void listsTheSimulatedCamera()
    {
        char ids[64];
        // Tells the call how large the buffer is.
        uint32_t cap = sizeof ids;
        QCOMPARE(vuvoListDevices(ids, &cap, 0), VUVO_OK);
        // The ids are separated by line breaks. The check asks only that "sim:" is one of them,
        // since other devices may be listed as well.
        QVERIFY(QByteArray(ids).split('\n').contains("sim:"));
    }
};

// Runs without a GUI, under a QCoreApplication.
QTEST_GUILESS_MAIN(TestVuvo)
#include "tst_vuvo.moc"
