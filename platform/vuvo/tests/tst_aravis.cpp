// The SDK over Aravis's in-process fake camera. What the camera holds is read a second time
// straight through Aravis, so the walk is checked against Aravis's own view of the same tree.
#include "vuvo/vuvo.h"
#include "vuvo/vuvosim.h"

#include <arv.h>

#include <QTest>

#include <cmath>

namespace {

// A failed read gives an empty string, so in a list comparison it shows as a missing name.
// vuvoNodeName takes no capacity, so the buffer must have the full VUVO_NAME_SIZE bytes.
QString nodeName(VuvoCamera cam, VuvoNode node)
{
    char name[VUVO_NAME_SIZE] = {};
    return vuvoNodeName(cam, node, name) == VUVO_OK ? QString::fromLatin1(name) : QString();
}

// Walks the children by index and keeps the SDK's order. A failure becomes a marker text in the
// list instead of a QCOMPARE, which returns without a value and so does not fit a function that
// returns a list. The caller's comparison with referenceChildren then prints where the walk broke
// off.
QStringList childNames(VuvoCamera cam, VuvoNode node)
{
    QStringList names;
    uint32_t count = 0;
    if (vuvoChildCount(cam, node, &count) != VUVO_OK)
        return {QStringLiteral("<no count>")};
    for (uint32_t i = 0; i < count; ++i) {
        VuvoNode child = 0;
        names << (vuvoChildByIndex(cam, node, i, &child) == VUVO_OK ? nodeName(cam, child) : QStringLiteral("<none>"));
    }
    return names;
}

// Aravis's own answer for the same category.
QStringList referenceChildren(ArvGc *gc, const char *category)
{
    QStringList names;
    // The category must exist in the reference tree, as the result is cast unchecked. The feature
    // list belongs to the category node and is not freed here.
    ArvGcNode *node = arv_gc_get_node(gc, category);
    for (const GSList *l = arv_gc_category_get_features(ARV_GC_CATEGORY(node)); l; l = l->next)
        names << QString::fromLatin1(static_cast<const char *>(l->data));
    return names;
}

// Asks the loaded library for its version at run time. Parts 1, 2 and 3 give "Aravis 1.2.3", the
// text that recordAndSystemInformation expects at the start of the driver name.
QString aravisVersion()
{
    return QStringLiteral("Aravis %1.%2.%3").arg(arv_get_major_version()).arg(arv_get_minor_version()).arg(arv_get_micro_version());
}

} // namespace

// Holds two separate devices for each test: m_cam, reached through the SDK, and m_reference,
// reached through Aravis. A write to one is not expected in the other, so the tests compare
// current values with the reference only before they write.
class TestAravis : public QObject
{
    Q_OBJECT

    CameraRecord m_record{};
    // 0 stands for no open camera. A test that closes the camera itself sets this back to 0.
    VuvoCamera m_cam = 0;
    // An owned reference, given back in cleanup.
    ArvDevice *m_reference = nullptr;
    // Borrowed from m_reference and not released on its own; it must not be used after cleanup has
    // dropped the device.
    ArvGc *m_gc = nullptr;

    // Returns 0 when the lookup fails. As 0 is refused as a node handle, a misspelt name passed
    // straight into a call shows up as VUVO_ERR_HANDLE, not as the result the test wanted.
    VuvoNode node(const char *name)
    {
        VuvoNode n = 0;
        return vuvoNodeByName(m_cam, 0, name, &n) == VUVO_OK ? n : 0;
    }

    // A failing check returns from this method alone, which is enough because init does nothing
    // after it. The handle is stored before the reference device is made, so m_cam is set even if
    // the second step fails.
    void open()
    {
        QCOMPARE(vuvoOpen("arv:Fake_1", &m_record), VUVO_OK);
        m_cam = m_record.handle;
        // GLib requires the error pointer to be null on entry. The message below falls back to an
        // empty text in case no error was set.
        GError *error = nullptr;
        m_reference = arv_fake_device_new("reference", &error);
        QVERIFY2(m_reference, error ? error->message : "");
        m_gc = arv_device_get_genicam(m_reference);
    }

private slots:
    void init() { open(); }

    // The result of the close is ignored, since a test may already have closed the camera and left
    // 0 here. The reference is cleared after the unref because open can return before it assigns a
    // new one, and the old pointer must not be released twice.
    void cleanup()
    {
        vuvoClose(m_cam);
        if (m_reference)
            g_object_unref(m_reference);
        m_reference = nullptr;
    }

    // Compares two levels: the children of Root, then the children of each of those. The lists
    // must agree in order as well as in content. It also requires each child of Root to be a
    // category itself.
    void walksTheTree()
    {
        VuvoNode root = 0;
        QCOMPARE(vuvoNodeByName(m_cam, 0, "Root", &root), VUVO_OK);
        int32_t type = -1;
        QCOMPARE(vuvoNodeType(m_cam, root, &type), VUVO_OK);
        QCOMPARE(type, int32_t(VUVO_NODE_CATEGORY));
        const QStringList categories = childNames(m_cam, root);
        QCOMPARE(categories, referenceChildren(m_gc, "Root"));
        // Two empty lists would also be equal, and the loop below would then check nothing.
        QVERIFY(categories.contains("ImageFormatControl"));
        for (const QString &category : categories) {
            const VuvoNode c = node(category.toLatin1().constData());
            QVERIFY(c);
            QCOMPARE(vuvoNodeType(m_cam, c, &type), VUVO_OK);
            QCOMPARE(type, int32_t(VUVO_NODE_CATEGORY));
            QCOMPARE(childNames(m_cam, c), referenceChildren(m_gc, category.toLatin1().constData()));
        }
        // A node is not a category.
        uint32_t count = 0;
        // Width exists, so the error must be about its type and not about the handle.
        QCOMPARE(vuvoChildCount(m_cam, node("Width"), &count), int32_t(VUVO_ERR_TYPE));
    }

    // Neither device has been written to yet, so the current value can be compared along with the
    // limits.
    void widthRangeAndIncrement()
    {
        const VuvoNode width = node("Width");
        QVERIFY(width);
        // Comes from the second device. The getters below get a null error pointer, which tells
        // Aravis not to report failures.
        ArvGcInteger *reference = ARV_GC_INTEGER(arv_gc_get_node(m_gc, "Width"));
        int32_t type = -1, access = -1, visibility = -1;
        QCOMPARE(vuvoNodeType(m_cam, width, &type), VUVO_OK);
        QCOMPARE(type, int32_t(VUVO_NODE_INTEGER));
        QCOMPARE(vuvoNodeAccess(m_cam, width, &access), VUVO_OK);
        QCOMPARE(access, int32_t(VUVO_ACCESS_RW));
        QCOMPARE(vuvoNodeVisibility(m_cam, width, &visibility), VUVO_OK);
        QCOMPARE(visibility, 0);
        int64_t min = 0, max = 0, inc = 0, value = 0;
        QCOMPARE(vuvoIntMin(m_cam, width, &min), VUVO_OK);
        QCOMPARE(vuvoIntMax(m_cam, width, &max), VUVO_OK);
        QCOMPARE(vuvoIntInc(m_cam, width, &inc), VUVO_OK);
        QCOMPARE(vuvoIntRead(m_cam, width, &value, 0, 0), VUVO_OK);
        QCOMPARE(min, int64_t(arv_gc_integer_get_min(reference, nullptr)));
        QCOMPARE(max, int64_t(arv_gc_integer_get_max(reference, nullptr)));
        QCOMPARE(inc, int64_t(arv_gc_integer_get_inc(reference, nullptr)));
        QCOMPARE(value, int64_t(arv_gc_integer_get_value(reference, nullptr)));
        // Equal figures alone would also pass if both sides answered 0 throughout, so the range
        // must be a real one.
        QVERIFY(min < max && inc >= 1);
    }

    // Builds one map of name to value from Aravis and one from the SDK. Maps compare by key, so
    // the order in which the entries are listed does not matter here.
    void pixelFormatEntries()
    {
        const VuvoNode format = node("PixelFormat");
        int32_t type = -1;
        QCOMPARE(vuvoNodeType(m_cam, format, &type), VUVO_OK);
        QCOMPARE(type, int32_t(VUVO_NODE_ENUMERATION));
        guint n = 0;
        // Both calls list the available entries in the same order, so index i pairs a name with
        // its value.
        gint64 *values = arv_gc_enumeration_dup_available_int_values(ARV_GC_ENUMERATION(arv_gc_get_node(m_gc, "PixelFormat")), &n, nullptr);
        const char **names = arv_gc_enumeration_dup_available_string_values(ARV_GC_ENUMERATION(arv_gc_get_node(m_gc, "PixelFormat")), &n, nullptr);
        QMap<QString, qint64> expected;
        for (guint i = 0; i < n; ++i)
            expected.insert(QString::fromLatin1(names[i]), values[i]);
        // Only the two arrays are freed; the strings in the second one stay with Aravis.
        g_free(values);
        g_free(names);
        QVERIFY(expected.contains("Mono8"));

        uint32_t count = 0;
        QCOMPARE(vuvoEnumEntryCount(m_cam, format, &count), VUVO_OK);
        QMap<QString, qint64> shown;
        for (uint32_t i = 0; i < count; ++i) {
            VuvoNode entry = 0;
            QCOMPARE(vuvoEnumEntryByIndex(m_cam, format, i, &entry), VUVO_OK);
            char name[VUVO_ENTRY_NAME_SIZE];
            // The capacity goes in by pointer, so it is set anew for each entry and carries
            // nothing over from the one before.
            uint32_t capacity = sizeof name;
            int64_t value = 0;
            QCOMPARE(vuvoEntrySymbolic(m_cam, entry, name, &capacity), VUVO_OK);
            QCOMPARE(vuvoEntryIntValue(m_cam, entry, &value), VUVO_OK);
            shown.insert(QString::fromLatin1(name), value);
        }
        QCOMPARE(shown, expected);
        // Valid indexes run from 0 to count - 1, so count itself is the first that must fail.
        VuvoNode past = 0;
        QVERIFY(vuvoEnumEntryByIndex(m_cam, format, count, &past) != VUVO_OK);

        int64_t current = 0;
        QCOMPARE(vuvoEnumReadInt(m_cam, format, &current, 0, 0), VUVO_OK);
        QVERIFY(expected.values().contains(current));
        // The value is taken from the reference map, and the read after it shows that the write
        // reached the camera.
        QCOMPARE(vuvoEnumWriteInt(m_cam, format, expected.value("Mono16"), 1), VUVO_OK);
        QCOMPARE(vuvoEnumReadInt(m_cam, format, &current, 0, 0), VUVO_OK);
        QCOMPARE(current, expected.value("Mono16"));
    }

    // A command reports write-only access: it can be executed but has no value to read. Executing
    // Width must fail on the type even though Width is writable.
    void acquisitionStartIsACommand()
    {
        const VuvoNode start = node("AcquisitionStart");
        int32_t type = -1, access = -1;
        QCOMPARE(vuvoNodeType(m_cam, start, &type), VUVO_OK);
        QCOMPARE(type, int32_t(VUVO_NODE_COMMAND));
        QCOMPARE(vuvoNodeAccess(m_cam, start, &access), VUVO_OK);
        QCOMPARE(access, int32_t(VUVO_ACCESS_WO));
        QCOMPARE(vuvoCommandExecute(m_cam, start, 1), VUVO_OK);
        QCOMPARE(vuvoCommandExecute(m_cam, node("Width"), 1), int32_t(VUVO_ERR_TYPE));
    }

    // All values travel as text in one column, and kind picks the conversion and the SDK call. The
    // expected codes keep three refusals apart: out of range, no access and wrong type.
    void writesAsTheCameraAllows_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("result");
        QTest::newRow("width in range") << QByteArray("Width") << int(VUVO_NODE_INTEGER) << QByteArray("640") << int(VUVO_OK);
        QTest::newRow("width 0") << QByteArray("Width") << int(VUVO_NODE_INTEGER) << QByteArray("0") << int(VUVO_ERR_RANGE);
        QTest::newRow("width above the maximum") << QByteArray("Width") << int(VUVO_NODE_INTEGER) << QByteArray("100000") << int(VUVO_ERR_RANGE);
        QTest::newRow("read-only integer") << QByteArray("PayloadSize") << int(VUVO_NODE_INTEGER) << QByteArray("16") << int(VUVO_ERR_ACCESS);
        QTest::newRow("read-only string") << QByteArray("DeviceVendorName") << int(VUVO_NODE_STRING) << QByteArray("x") << int(VUVO_ERR_ACCESS);
        QTest::newRow("enumeration value of no entry") << QByteArray("PixelFormat") << int(VUVO_NODE_ENUMERATION) << QByteArray("12345") << int(VUVO_ERR_RANGE);
        QTest::newRow("float in range") << QByteArray("ExposureTimeAbs") << int(VUVO_NODE_FLOAT) << QByteArray("2000") << int(VUVO_OK);
        QTest::newRow("float below the minimum") << QByteArray("ExposureTimeAbs") << int(VUVO_NODE_FLOAT) << QByteArray("-1") << int(VUVO_ERR_RANGE);
        // NaN compares false with both limits, so a test of the form "below min or above max"
        // would let it through.
        QTest::newRow("float not a number") << QByteArray("ExposureTimeAbs") << int(VUVO_NODE_FLOAT) << QByteArray("nan") << int(VUVO_ERR_RANGE);
        // Here kind names the call to make, not the node's own type: a float write goes to an
        // integer node.
        QTest::newRow("float write to an integer") << QByteArray("Width") << int(VUVO_NODE_FLOAT) << QByteArray("5") << int(VUVO_ERR_TYPE);
    }

    void writesAsTheCameraAllows()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, kind);
        QFETCH(QByteArray, value);
        QFETCH(int, result);
        const VuvoNode n = node(name.constData());
        QVERIFY(n);
        // Stays at -1 if a row has a kind without a case below.
        int32_t r = -1;
        switch (kind) {
        case VUVO_NODE_INTEGER: r = vuvoIntWrite(m_cam, n, value.toLongLong(), 1); break;
        case VUVO_NODE_ENUMERATION: r = vuvoEnumWriteInt(m_cam, n, value.toLongLong(), 1); break;
        case VUVO_NODE_FLOAT: r = vuvoFloatWrite(m_cam, n, value == "nan" ? std::nan("") : value.toDouble(), 1); break;
        case VUVO_NODE_STRING: r = vuvoStringWrite(m_cam, n, value.constData(), 1); break;
        }
        QCOMPARE(r, int32_t(result));
        if (result != VUVO_OK)
            return;
        // Integers and floats are read back after an accepted write; the float comparison is
        // QCOMPARE's fuzzy one, so 2000 need not return bit for bit.
        if (kind == VUVO_NODE_INTEGER) {
            int64_t back = 0;
            QCOMPARE(vuvoIntRead(m_cam, n, &back, 0, 0), VUVO_OK);
            QCOMPARE(back, value.toLongLong());
        } else if (kind == VUVO_NODE_FLOAT) {
            double back = 0;
            QCOMPARE(vuvoFloatRead(m_cam, n, &back, 1, 1), VUVO_OK);
            QCOMPARE(back, value.toDouble());
        }
    }

    // The same id is opened twice at once, and a node handle from the first camera must not work
    // on the second.
    void handlesStayWithTheirCamera()
    {
        const VuvoNode width = node("Width");
        CameraRecord other{};
        QCOMPARE(vuvoOpen("arv:Fake_1", &other), VUVO_OK);
        int64_t value = 0;
        // A node handle this camera never handed out, from a second one or forged.
        QCOMPARE(vuvoIntRead(other.handle, width, &value, 0, 0), int32_t(VUVO_ERR_HANDLE));
        QCOMPARE(vuvoIntRead(m_cam, width + 1000, &value, 0, 0), int32_t(VUVO_ERR_HANDLE));
        QCOMPARE(vuvoIntRead(m_cam, 0, &value, 0, 0), int32_t(VUVO_ERR_HANDLE));
        // The test API reaches simulated cameras only.
        QVERIFY(!vuvosim::injectFault(m_cam, vuvosim::Fault::Read));
        QVERIFY(!vuvosim::setValue(m_cam, "Width", "8"));
        // Closed here because cleanup knows only m_cam. After this the camera handle is stale, and
        // a second close must report that too.
        QCOMPARE(vuvoClose(other.handle), VUVO_OK);
        QCOMPARE(vuvoIntRead(other.handle, width, &value, 0, 0), int32_t(VUVO_ERR_HANDLE));
        QCOMPARE(vuvoClose(other.handle), int32_t(VUVO_ERR_HANDLE));
    }

    // The record is checked against strings that Aravis reads from the reference device. The
    // driver text depends on what is open: with an Aravis camera it names Aravis, and after the
    // close it names the simulated driver.
    void recordAndSystemInformation()
    {
        QCOMPARE(QByteArray(m_record.manufacturer),
                 QByteArray(arv_device_get_string_feature_value(m_reference, "DeviceVendorName", nullptr)));
        QCOMPARE(QByteArray(m_record.model), QByteArray(arv_device_get_string_feature_value(m_reference, "DeviceModelName", nullptr)));
        QCOMPARE(m_record.adapterMaxPacketSize, 0u);
        VuvoSystemInfo info;
        QCOMPARE(vuvoSystemInfo(&info), VUVO_OK);
        QCOMPARE(QString::fromLatin1(info.driver), aravisVersion() + " (Fake)");
        vuvoClose(m_cam);
        // Keeps cleanup from passing on a handle that is already closed.
        m_cam = 0;
        QCOMPARE(vuvoSystemInfo(&info), VUVO_OK);
        QCOMPARE(QByteArray(info.driver), QByteArray("Optrix simulated camera driver 1.0"));
    }

    void idsThatOpenNothing_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::newRow("empty") << QByteArray("arv:");
        QTest::newRow("unknown name") << QByteArray("arv:NoSuchCamera");
        QTest::newRow("fake camera number") << QByteArray("arv:Fake_2");
    }

    // The error must be "not found" and the handle must be 0, so a caller cannot take a failed
    // open for a camera.
    void idsThatOpenNothing()
    {
        QFETCH(QByteArray, id);
        CameraRecord record{};
        QCOMPARE(vuvoOpen(id.constData(), &record), int32_t(VUVO_ERR_NOT_FOUND));
        QCOMPARE(record.handle, uint64_t(0));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The include below brings in
// moc's output, needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAravis)
#include "tst_aravis.moc"
