// Picture controls of a simulated device copied into the camera record and back.
#include "camerainfos.h"
#include "camerapropertytable.h"
#include "grabdex.h"
#include "capture/simulatedcamera.h"

#include <linux/videodev2.h>

#include <QTest>

namespace {

// Gives the engine a device name as the 16-bit text it takes. The pointer leads into the string's
// own buffer, so it is good only while that string lives; in open() the temporary lasts until
// setDevice() has returned.
const unsigned short *w(const QString &s) { return reinterpret_cast<const unsigned short *>(s.utf16()); }

CaptureControl control(uint32_t id, int32_t minimum, int32_t maximum, int32_t value)
{
    CaptureControl c;
    c.id = id;
    c.name = "control";
    c.minimum = minimum;
    c.maximum = maximum;
    // The value is also the default, so a freshly opened device starts with the number the test
    // names.
    c.value = c.defaultValue = value;
    return c;
}

// A device with the given controls, opened in the engine.
bool open(Grabdex &engine, std::vector<CaptureControl> controls)
{
    SimulatedCameraSetup cameraSetup;
    cameraSetup.name = "Props";
    cameraSetup.controls = std::move(controls);
    // The device has to be registered before the engine starts and looks it up by the name
    // "Props".
    SimulatedCamera::setCameras({cameraSetup});
    int format = 0;
    return engine.OnInitGrabdex(nullptr, nullptr, nullptr) && engine.setDevice(w("Props"), &format, false) >= 0;
}

} // namespace

class tst_CameraPropertyTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("OPTRIX_CAPTURE", "simulated"); }
    // The device list is shared by the whole program, so the default device is put back after each
    // test.
    void cleanup() { SimulatedCamera::setCameras({SimulatedCameraSetup{}}); }
    void readsIntoTheirSlots();
    void whiteBalanceWithoutRange();
    void unsupportedSlotsKeepTheirValues();
    void noGroupsLeaveTheCount();
    void roundTrip();
};

void tst_CameraPropertyTable::readsIntoTheirSlots()
{
    Grabdex engine;
    // Value and mode sit in separate slots: brightness in 0 with its mode in 11, gain in 9 with
    // 20, exposure in 21 with 25. A mode reads 1 for automatic and 2 for manual, so
    // V4L2_EXPOSURE_MANUAL, which is 1 in V4L2, arrives as 2.
    QVERIFY(open(engine, {control(V4L2_CID_BRIGHTNESS, -64, 64, 12), control(V4L2_CID_GAIN, 0, 100, 40),
                          control(V4L2_CID_AUTOGAIN, 0, 1, 1), control(V4L2_CID_ZOOM_ABSOLUTE, 100, 500, 250),
                          control(V4L2_CID_EXPOSURE_ABSOLUTE, 1, 5000, 333),
                          control(V4L2_CID_EXPOSURE_AUTO, 0, 3, V4L2_EXPOSURE_MANUAL), control(V4L2_CID_VFLIP, 0, 1, 1)}));
    cameraInfos record;
    CameraPropertyTable::settingsFromCamera(engine, record);
    // The full 32 slots are counted although the device has just seven controls.
    QCOMPARE(record.count, 32);
    QCOMPARE(record.values[0], 12);
    QCOMPARE(record.values[11], 2);   // manual
    QCOMPARE(record.values[9], 40);
    QCOMPARE(record.values[20], 1);   // automatic gain
    QCOMPARE(record.values[21], 333);
    QCOMPARE(record.values[25], 2);
    QCOMPARE(record.values[24], 250);
    // Vertical flip only: the horizontal pair stays 0.
    QCOMPARE(record.values[28], 0);
    QCOMPARE(record.values[29], 0);
    QCOMPARE(record.values[30], 1);
    QCOMPARE(record.values[31], 1);
}

void tst_CameraPropertyTable::whiteBalanceWithoutRange()
{
    Grabdex engine;
    // Minimum and maximum are equal, so there is nothing to set. The value then reads as -1
    // instead of 4600, while the mode still works and 0 arrives as 2, manual.
    QVERIFY(open(engine, {control(V4L2_CID_WHITE_BALANCE_TEMPERATURE, 4600, 4600, 4600),
                          control(V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, 0)}));
    cameraInfos record;
    CameraPropertyTable::settingsFromCamera(engine, record);
    QCOMPARE(record.values[7], -1);
    QCOMPARE(record.values[18], 2);
    // Back: only the mode is written.
    record.values[18] = 1;
    CameraPropertyTable::settingsToCamera(engine, record, false);
    CameraPropertyTable::settingsFromCamera(engine, record);
    QCOMPARE(record.values[7], -1);
    QCOMPARE(record.values[18], 1);
}

void tst_CameraPropertyTable::unsupportedSlotsKeepTheirValues()
{
    Grabdex engine;
    QVERIFY(open(engine, {control(V4L2_CID_BRIGHTNESS, -64, 64, 3)}));
    cameraInfos record;
    // Marks that no control of this device could have produced, so finding them again proves that
    // the slots were not written.
    record.values[1] = 77;   // contrast: not on this device
    record.values[10] = 5;   // unused slot
    CameraPropertyTable::settingsFromCamera(engine, record);
    QCOMPARE(record.values[0], 3);
    QCOMPARE(record.values[1], 77);
    QCOMPARE(record.values[10], 5);
}

void tst_CameraPropertyTable::noGroupsLeaveTheCount()
{
    Grabdex engine;
    QVERIFY(open(engine, {}));
    cameraInfos record;
    // 27 differs from the 32 that a device with controls reports, so an overwritten count would
    // show.
    record.count = 27;
    CameraPropertyTable::settingsFromCamera(engine, record);
    QCOMPARE(record.count, 27);
}

void tst_CameraPropertyTable::roundTrip()
{
    Grabdex engine;
    QVERIFY(open(engine, SimulatedCameraSetup::defaultControls()));
    cameraInfos saved;
    CameraPropertyTable::settingsFromCamera(engine, saved);
    cameraInfos changed = saved;
    changed.values[0] = 20;   // brightness
    changed.values[1] = 150;  // contrast
    changed.values[31] = 1;   // vertical flip on
    CameraPropertyTable::settingsToCamera(engine, changed, false);
    // Starts empty, so the changed values can come only from the device and not from the record
    // that was written.
    cameraInfos read;
    CameraPropertyTable::settingsFromCamera(engine, read);
    QCOMPARE(read.values[0], 20);
    QCOMPARE(read.values[1], 150);
    QCOMPARE(read.values[31], 1);
    CameraPropertyTable::settingsToCamera(engine, saved, false);
    CameraPropertyTable::settingsFromCamera(engine, read);
    // Compares the whole record, so a setting that writing back had altered on the side would show
    // as well as the three changed ones.
    QCOMPARE(read, saved);
}

QTEST_APPLESS_MAIN(tst_CameraPropertyTable)
#include "tst_camerapropertytable.moc"
