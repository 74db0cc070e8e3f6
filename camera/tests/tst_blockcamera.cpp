// The camera window driving a block camera: the scripted camera behind a pty pair, the window
// loaded as the main program loads it.
#include "calibration.h"
#include "fakevisca.h"
#include "capture/simulatedcamera.h"
#include "videointerface.h"
#include "zoomelle.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Replaces the operator's message boxes with a list, so no test waits for a click. Texts come in
// through recordWarning() and recordBox(), which initTestCase() installs as hooks. init() empties
// the list before a test, and openWith() empties it again after connecting, so a later exact
// comparison does not see the two messages of the connect itself.
QStringList s_warnings;
void recordWarning(QWidget *, const QString &, const QString &text) { s_warnings << text; }
// Keeps the title in front, which recordWarning() drops, so a box from Zoomelle reads "title:
// text" and cannot pass for a message of the window.
void recordBox(const QString &title, const QString &text) { s_warnings << title + QLatin1String(": ") + text; }

// Path that askPort() hands out. Empty plays the operator closing the port choice without picking
// one. init() sets it back to the scripted camera's port, because some tests empty or redirect it.
QString s_port;
// On false, name and number are left untouched. The number is 255 for whatever path is handed out,
// so a different number in the camera record must come from the window's own reading of the file
// name.
bool askPort(QWidget *, QString &name, int &number)
{
    if (s_port.isEmpty())
        return false;
    name = s_port;
    number = 255;
    return true;
}

QStringList s_dialogs;
// The dialog is noted by class name and not run, so the action that opens it returns at once and
// the test can go on.
void recordDialog(QDialog *dialog) { s_dialogs << QString::fromLatin1(dialog->metaObject()->className()); }

// The window's delayed read-backs, on a clock the test moves by hand.
struct Pending
{
    // A moment on the s_now clock, not a delay: scheduling 1000 ms when s_now is 500 stores 1500.
    int due;
    // Turns null when the window is deleted, and advance() then drops the action instead of
    // calling into a dead object.
    QPointer<QObject> context;
    std::function<void()> action;
};
// Runs on through all tests without a reset. That does no harm, since due times are counted from
// its current value and init() empties the list.
int s_now = 0;
QList<Pending> s_pending;
// The function is copied out of the pointer, so the caller's object need not live until the action
// runs.
void schedule(int ms, QObject *context, std::function<void()> *action) { s_pending.append({s_now + ms, context, *action}); }
// Moves the clock and runs what has come due, in the order it was scheduled and not by due time.
// With an action scheduled for 1000 ms, advance(999) keeps it and a following advance(1) runs it,
// because 1000 is no longer greater than s_now.
void advance(int ms)
{
    s_now += ms;
    // The list is taken over and emptied first, because an action may call schedule() and append
    // to s_pending during the loop. Such a new entry waits for the next advance(), even with a
    // delay of 0.
    const QList<Pending> due = s_pending;
    s_pending.clear();
    for (const Pending &p : due) {
        if (p.due > s_now)
            s_pending.append(p);
        else if (p.context)
            p.action();
    }
}

// Gives null for a name the library does not export. The cast checks nothing, so F has to match
// the exported function's signature exactly.
template<class F> F resolve(QLibrary &library, const char *name) { return reinterpret_cast<F>(library.resolve(name)); }

} // namespace

// Each test drives a fresh window against one scripted camera that lives for the whole run. init()
// resets the camera's settings, its log and the recorded messages, openWith() connects, the test
// compares the logged packets, and cleanup() deletes the window. What the camera itself has stored
// can outlast a test.
class tst_BlockCamera : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void connectNamesTheModel_data();
    void connectNamesTheModel();
    void comPortByTheNamingRule();
    void idsDeviceCommands();
    void silentPortIsGivenBackAndRetried();
    void zoomInTwiceSendsOnce();
    void stopReadsTheZoomBackAfterASecond();
    void onePushReadsTheFocusBackAfterTenSeconds();
    void setZoomSendsAndReports();
    void modesStoreOnlyOnSuccess_data();
    void modesStoreOnlyOnSuccess();
    void mirrorPairs_data();
    void mirrorPairs();
    void focusCommandsStayInRange_data();
    void focusCommandsStayInRange();
    void cameraFallingSilentMidZoom();
    void applyCameraSettings_data();
    void applyCameraSettings();
    void refusedSettingsAreReported();
    void closingTurnsAutofocusBackOn();
    void noCameraNoLink();

private:
    // QPluginLoader creates the root object on demand. After cleanup() has deleted it, the next
    // call makes a new window, so a pointer kept from before is dead.
    VideoInterface *plugin() { return qobject_cast<VideoInterface *>(m_loader.instance()); }
    // Looks up by object name and type, and gives null when either does not match.
    template<class T> T *child(const char *name) { return plugin()->findChild<T *>(QLatin1String(name)); }
    // Reaches slots by name, public or not. The window lives in the calling thread, so the slot
    // has finished on return. True means that the slot exists and was called, not that it did
    // anything.
    bool call(const char *slot) { return QMetaObject::invokeMethod(plugin(), slot); }
    bool openWith(int model);
    // The second fixed packet is only written, its answer not awaited: it may reach the camera's
    // log a moment after the connect returned.
    void waitForShuttle()
    {
        // Gives up after 30 s without failing by itself; a missing packet then shows in the
        // caller's own comparisons.
        QElapsedTimer clock;
        clock.start();
        while (!m_cam.packets().contains(QStringLiteral("81 01 01 EE 03 FF")) && clock.elapsed() < 30000)
            QThread::msleep(5);
        QThread::msleep(20);
    }
    // The window's own record as a fresh calibration receives it (getCameraInfos would first
    // refresh it from the capture device's properties).
    cameraInfos windowRecord()
    {
        Calibration fresh;
        // The true is skipLens. As the "skip lens" row of applyCameraSettings_data() shows, no
        // packet goes out then, so reading the record leaves the camera's log as it was.
        plugin()->applyCameraSettings(&fresh, true);
        return fresh.cameraState;
    }
    // Picks packets by the start of their hex text, in the order sent. "81 09 04 47" thus counts
    // how often the zoom position was asked for.
    QStringList matching(const QString &prefix) const
    {
        QStringList out;
        for (const QString &p : m_cam.packets())
            if (p.startsWith(prefix))
                out << p;
        return out;
    }

    // Stays loaded for the whole run, so the hooks installed in initTestCase() also serve the
    // windows created later.
    QPluginLoader m_loader{QStringLiteral(CAMVEX_PATH)};
    FakeVisca m_cam;
    // Stays false when the scripted camera could not start; init() then skips the test.
    bool m_haveCamera = false;
};

void tst_BlockCamera::initTestCase()
{
    // Has to be set before the plugin is loaded and a device opened, so that the simulated capture
    // devices are used and not real ones.
    qputenv("OPTRIX_CAPTURE", "simulated");
    QVERIFY2(m_loader.load(), qPrintable(m_loader.errorString()));
    // A second handle on the library m_loader has just loaded. Both refer to the same copy in
    // memory, so hooks set through this one act on the plugin's windows. No window exists yet,
    // because load() does not create the root object.
    QLibrary library(QStringLiteral(CAMVEX_PATH));
    using Ask = void (*)(QWidget *, const QString &, const QString &);
    auto setAsk = resolve<void (*)(Ask)>(library, "camvex_setAskOperator");
    auto setAskPort = resolve<void (*)(bool (*)(QWidget *, QString &, int &))>(library, "camvex_setAskPort");
    auto setRunDialog = resolve<void (*)(void (*)(QDialog *))>(library, "camvex_setRunDialog");
    auto setSchedule = resolve<void (*)(void (*)(int, QObject *, std::function<void()> *))>(library, "camvex_setSchedule");
    auto setSplash = resolve<void (*)(int)>(library, "camvex_setSplashTime");
    // A null here means that an export was renamed or dropped; calling it would crash.
    QVERIFY(setAsk && setAskPort && setRunDialog && setSchedule && setSplash);
    setAsk(recordWarning);
    setAskPort(askPort);
    setRunDialog(recordDialog);
    setSchedule(schedule);
    setSplash(20);
    Zoomelle::setAskOperator(recordBox);
    // start() answers with the reason it failed, or an empty text on success. A machine that
    // cannot run the scripted camera skips the tests instead of failing them.
    if (const QString why = m_cam.start(); !why.isEmpty())
        QSKIP(qPrintable(why));
    m_haveCamera = true;
}

void tst_BlockCamera::cleanupTestCase() { m_cam.stop(); }

void tst_BlockCamera::init()
{
    if (!m_haveCamera)
        QSKIP("no scripted camera");
    SimulatedCamera::setCameras({SimulatedCameraSetup{}});
    m_cam.setSettings(QJsonObject());
    m_cam.clearLog();
    s_port = m_cam.hostPort();
    s_warnings.clear();
    s_dialogs.clear();
    // Entries left here belong to the window of an earlier test, which is deleted by now.
    s_pending.clear();
}

// Runs after each test, and some tests also call it by hand to go on with a second window. The
// automatic run then finds that second window, or a new one that plugin() has just made, and
// closing a window that never opened anything has to work.
void tst_BlockCamera::cleanup()
{
    if (VideoInterface *p = plugin()) {
        p->stopAcquisition();
        // Gives the serial port back before the window goes, so the next window can open it.
        p->closeDevice();
        delete p;
    }
}

// Connects to a camera of the given model and then clears the log and the messages, so tests can
// compare the full packet list with what they caused themselves.
bool tst_BlockCamera::openWith(int model)
{
    m_cam.setSettings({{"model", model}});
    QString path;
    const bool opened = plugin()->openDevice(nullptr, path, QString());
    // The wait has to come before clearLog(). Otherwise the late shuttle packet could land in the
    // emptied log and spoil an exact comparison.
    waitForShuttle();
    m_cam.clearLog();
    s_warnings.clear();
    // openDevice() also answers true when no block camera is linked, as noCameraNoLink() shows, so
    // the enabled zoom button is what proves the link.
    return opened && child<QToolButton>("zoomInButton")->isEnabled();
}

void tst_BlockCamera::connectNamesTheModel_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("name");
    // True for the models whose settings are read at connect. They report 27 values, the others
    // the 32 of the capture device. An empty dialog name means that the block camera action opens
    // none.
    QTest::addColumn<bool>("settings");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("1801") << 1801 << "FCB-ER-8530" << true << "Zoomara";
    QTest::newRow("1802") << 1802 << "FCB-ER-8550" << true << "Zoomara";
    QTest::newRow("1127") << 1127 << "FCB-EV-7500" << true << "Zoomelle";
    QTest::newRow("1135") << 1135 << "FCB-EV-7520" << true << "Zoomelle";
    QTest::newRow("1098") << 1098 << "FCB-H10" << false << "";
    QTest::newRow("1119") << 1119 << "FCB-EV-6300" << false << "";
    QTest::newRow("other") << 4242 << "Unknown" << false << "";
}

void tst_BlockCamera::connectNamesTheModel()
{
    QFETCH(int, model);
    QFETCH(QString, name);
    QFETCH(bool, settings);
    QFETCH(QString, dialog);
    m_cam.setSettings({{"model", model}});
    QString path;
    VideoInterface *p = plugin();
    QVERIFY(p->openDevice(nullptr, path, QString()));
    waitForShuttle();
    const cameraInfos infos = windowRecord();
    QCOMPARE(infos.cameraModel, name);
    // Without a settings inquiry the count stays the capture device's.
    QCOMPARE(infos.count, settings ? 27 : 32);
    const QStringList packets = m_cam.packets();
    // The first three packets are fixed in order for all models. The second is the inquiry that
    // makes the camera name itself.
    QCOMPARE(packets.mid(0, 3), QStringList({"81 01 00 01 FF", "81 09 00 02 FF", "81 01 04 06 03 FF"}));
    // The settings inquiry: white balance first, gamma offset last.
    QCOMPARE(packets.contains(QStringLiteral("81 09 04 35 FF")), settings);
    QCOMPARE(packets.contains(QStringLiteral("81 09 04 1E FF")), settings);
    QVERIFY(packets.contains(QStringLiteral("81 01 04 74 3F FF")));
    // indexOf() gives -1 for a missing packet, which would count as earlier, so the check above
    // that the first packet is there is needed for this one to mean anything.
    QVERIFY(packets.indexOf(QStringLiteral("81 01 04 74 3F FF")) < packets.indexOf(QStringLiteral("81 01 01 EE 03 FF")));
    QCOMPARE(s_warnings, QStringList({"OSD OFF", "Shuttle OFF"}));
    for (const char *w : {"zoomInButton", "zoomOutButton"})
        QVERIFY2(child<QToolButton>(w)->isEnabled(), w);
    for (const char *a : {"flipAction", "mirrorAction", "binaryAction", "focusOnePushAction", "blockCameraAction"})
        QVERIFY2(child<QAction>(a)->isEnabled(), a);
    QVERIFY(child<QSpinBox>("zoomSpeedSpinBox")->isEnabled());

    // With a camera linked the action opens the settings dialog of the model. Without a link the
    // same action tries to connect, as in silentPortIsGivenBackAndRetried().
    child<QAction>("blockCameraAction")->trigger();
    QCOMPARE(s_dialogs, dialog.isEmpty() ? QStringList() : QStringList({dialog}));

    // What the host is told: a settings model's values stay the block camera's (the capture
    // device's properties would land in the same slots); other models report the device's.
    cameraInfos reported;
    QVERIFY(p->getCameraInfos(&reported));
    QCOMPARE(reported.count, settings ? 27 : 32);
    if (settings)
        QCOMPARE(reported.values[15], 0xC0); // the camera's blue gain
}

// An IDS device offers the block camera's picture commands once one is connected, and nothing
// without it.
void tst_BlockCamera::idsDeviceCommands()
{
    SimulatedCameraSetup ids;
    // The capture device's name is what differs here from the default setup, and it has to be in
    // place before openWith() opens the device.
    ids.name = "UI-3240CP";
    SimulatedCamera::setCameras({ids});
    QVERIFY(openWith(1098));
    VideoInterface *p = plugin();
    QCOMPARE(p->commandList(), QStringList({"Flip", "Mirror", "GrayLevel"}));
    // On and off again: the scripted camera keeps its picture effect for the next test.
    QVERIFY(p->runCommand(QStringLiteral("GrayLevel")));
    QVERIFY(p->runCommand(QStringLiteral("GrayLevel")));
    const QStringList packets = m_cam.packets();
    // Checked by itself, because a missing packet gives -1 and would pass the order check that
    // follows.
    QVERIFY(packets.indexOf(QStringLiteral("81 01 04 63 04 FF")) >= 0);
    QVERIFY(packets.indexOf(QStringLiteral("81 01 04 63 04 FF")) < packets.indexOf(QStringLiteral("81 01 04 63 00 FF")));
    // The first window has to go before the second part. With s_port empty the new window opens
    // the same capture device without a block camera, and the command list must then be empty.
    cleanup();
    s_port.clear();
    QString path;
    QVERIFY(plugin()->openDevice(nullptr, path, QString()));
    QCOMPARE(plugin()->commandList(), QStringList());
}

void tst_BlockCamera::comPortByTheNamingRule()
{
    // The port's file name decides its number, wherever the device lives.
    QTemporaryDir dir;
    const QString usb = dir.filePath(QStringLiteral("ttyUSB3"));
    // The link leads to the same pty under another name. askPort() says 255 both times, so 36 can
    // come only from the name ttyUSB3.
    QVERIFY(QFile::link(m_cam.hostPort(), usb));
    for (const auto &[port, number] : {std::pair{usb, 36}, std::pair{m_cam.hostPort(), 255}}) {
        s_port = port;
        QVERIFY(openWith(1098));
        cameraInfos infos;
        QVERIFY(plugin()->getCameraInfos(&infos));
        QCOMPARE(infos.comPort, number);
        // Both names lead to one device, so the port has to be released before the next round
        // opens it.
        cleanup();
    }
}

void tst_BlockCamera::silentPortIsGivenBackAndRetried()
{
    // The camera clears but never names itself: ten tries, then the port is given back.
    m_cam.setSettings({{"mode", "clearonly"}});
    QString path;
    // The result is not checked here; the ten inquiries, the message and the disabled controls are
    // what count.
    plugin()->openDevice(nullptr, path, QString());
    QCOMPARE(matching(QStringLiteral("81 09 00 02")).size(), 10);
    QCOMPARE(s_warnings, QStringList({QStringLiteral("no camera answered on %1").arg(m_cam.hostPort())}));
    QVERIFY(!child<QToolButton>("zoomInButton")->isEnabled());
    QVERIFY(!child<QAction>("flipAction")->isEnabled());
    // The port is free again: another program could open it now.
    QSerialPort other(m_cam.hostPort());
    // QSerialPort opens with exclusive access, so this succeeds only if the window has let go of
    // the port. It is closed again below so that the retry can have it.
    QVERIFY(other.open(QIODevice::ReadWrite));
    other.close();

    // A camera answering now connects on the next try.
    s_warnings.clear();
    // These settings name no mode, and the connect below must work, so they replace the earlier
    // "clearonly" rather than add to it.
    m_cam.setSettings({{"model", 1098}});
    child<QAction>("blockCameraAction")->trigger();
    QVERIFY(child<QToolButton>("zoomInButton")->isEnabled());
    QCOMPARE(s_warnings, QStringList({"OSD OFF", "Shuttle OFF"}));
    waitForShuttle();
}

void tst_BlockCamera::zoomInTwiceSendsOnce()
{
    QVERIFY(openWith(1098));
    // The speed becomes the low digit of the zoom byte: with 6, zooming in sends 26 and zooming
    // out 36.
    child<QSpinBox>("zoomSpeedSpinBox")->setValue(6);
    QVERIFY(call("sonyZoomIn"));
    QVERIFY(call("sonyZoomIn"));
    // While a zoom runs, another start in either direction sends nothing. Only a stop, which sends
    // 00, lets the next start through.
    QVERIFY(call("sonyZoomOut"));
    QCOMPARE(m_cam.packets(), QStringList({"81 01 04 07 26 FF"}));
    QVERIFY(call("sonyZoomStop"));
    QVERIFY(call("sonyZoomOut"));
    QCOMPARE(m_cam.packets(), QStringList({"81 01 04 07 26 FF", "81 01 04 07 00 FF", "81 01 04 07 36 FF"}));
    // The tool buttons: press zooms, release stops.
    QVERIFY(call("sonyZoomStop"));
    m_cam.clearLog();
    QTest::mousePress(child<QToolButton>("zoomInButton"), Qt::LeftButton);
    QTest::mouseRelease(child<QToolButton>("zoomInButton"), Qt::LeftButton);
    QCOMPARE(m_cam.packets(), QStringList({"81 01 04 07 26 FF", "81 01 04 07 00 FF"}));
}

void tst_BlockCamera::stopReadsTheZoomBackAfterASecond()
{
    QVERIFY(openWith(1098));
    QSignalSpy zooms(plugin(), &VideoInterface::zoomchange);
    // Sets the answer to the 04 47 inquiry. The position comes as four bytes with one hex digit
    // each, so 01 02 03 04 reads as 0x1234, which is 4660.
    m_cam.setSettings({{"values", QJsonObject{{"47", "01 02 03 04"}}}});
    QVERIFY(call("sonyZoomStop"));
    advance(999);
    QCOMPARE(matching(QStringLiteral("81 09 04 47")).size(), 0);
    advance(1);
    // One read-back asks twice but reports once, so two inquiries go with a single zoomchange.
    QCOMPARE(matching(QStringLiteral("81 09 04 47")).size(), 2);
    QCOMPARE(zooms.size(), 1);
    QCOMPARE(zooms.at(0).at(1).toDouble(), double(0x1234));
}

void tst_BlockCamera::onePushReadsTheFocusBackAfterTenSeconds()
{
    QVERIFY(openWith(1098));
    QSignalSpy focuses(plugin(), &VideoInterface::focuschange);
    // Read digit by digit as with the zoom: 0A 00 00 00 is 0xA000, which is 40960.
    m_cam.setSettings({{"values", QJsonObject{{"48", "0A 00 00 00"}}}});
    child<QAction>("focusOnePushAction")->trigger();
    QCOMPARE(m_cam.packets(), QStringList({"81 01 04 18 01 FF"}));
    // While the one-push runs, a focus position is only kept.
    QVERIFY(QMetaObject::invokeMethod(plugin(), "setFocus", Q_ARG(int, 30000)));
    // Still the one-push packet alone. A focus position sent now would disturb the camera's own
    // focusing.
    QCOMPARE(m_cam.packets().size(), 1);
    advance(9999);
    QCOMPARE(matching(QStringLiteral("81 09 04 48")).size(), 0);
    advance(1);
    QCOMPARE(matching(QStringLiteral("81 09 04 48")).size(), 2);
    QCOMPARE(focuses.size(), 1);
    QCOMPARE(focuses.at(0).at(1).toDouble(), 40960.0);
    QCOMPARE(child<QSlider>("focusSlider")->value(), 40960);
    // Afterwards the slider's focus goes out again.
    QVERIFY(QMetaObject::invokeMethod(plugin(), "setFocus", Q_ARG(int, 30000)));
    // 30000 is 0x7530, sent as the digits 07 05 03 00.
    QCOMPARE(m_cam.packets().last(), QStringLiteral("81 01 04 48 07 05 03 00 FF"));
}

void tst_BlockCamera::setZoomSendsAndReports()
{
    QVERIFY(openWith(1098));
    QSignalSpy zooms(plugin(), &VideoInterface::zoomchange);
    QVERIFY(QMetaObject::invokeMethod(plugin(), "setZoom", Q_ARG(int, 1000)));
    // 1000 is 0x03E8, sent as 00 03 0E 08. The new zoom is reported at once, without a read-back
    // and without moving the clock.
    QCOMPARE(m_cam.packets(), QStringList({"81 01 04 47 00 03 0E 08 FF"}));
    QCOMPARE(zooms.size(), 1);
    QCOMPARE(zooms.at(0).at(1).toDouble(), 1000.0);
}

void tst_BlockCamera::modesStoreOnlyOnSuccess_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("command");
    // Slot of the mode in the record's values. The two entries of packets and values belong to the
    // first and the second toggle.
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("packets");
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("flip") << "flipAction" << "Flip" << 7 << QStringList({"81 01 04 66 02 FF", "81 01 04 66 03 FF"})
                          << QList<int>({2, 3});
    QTest::newRow("mirror") << "mirrorAction" << "Mirror" << 8
                            << QStringList({"81 01 04 61 02 FF", "81 01 04 61 03 FF"}) << QList<int>({2, 3});
    QTest::newRow("binary") << "binaryAction" << "GrayLevel" << 9
                            << QStringList({"81 01 04 63 04 FF", "81 01 04 63 00 FF"}) << QList<int>({4, 0});
}

void tst_BlockCamera::modesStoreOnlyOnSuccess()
{
    QFETCH(QString, action);
    QFETCH(QString, command);
    QFETCH(int, index);
    QFETCH(QStringList, packets);
    QFETCH(QList<int>, values);
    QVERIFY(openWith(1098));
    VideoInterface *p = plugin();
    child<QAction>(qPrintable(action))->trigger();
    QCOMPARE(windowRecord().values[index], values[0]);
    // The menu action and the host's command switch the same state: for flip, the action sends 02
    // and stores 2, then the command sends 03 and stores 3.
    QVERIFY(p->runCommand(command));
    QCOMPARE(windowRecord().values[index], values[1]);
    // The first 11 characters, such as "81 01 04 66", name the command without its value, so this
    // finds both toggles and would show a surplus one.
    QCOMPARE(matching(packets[0].left(11)), packets);

    // Refused: the value stays, and the link is taken as lost.
    QSignalSpy errors(p, &VideoInterface::errored);
    // Cuts the command out of the packet: "81 01 04 66 02 FF" gives "01 04 66", and without blanks
    // 010466. The value is not part of it, so the command is refused whatever it sets.
    m_cam.setSettings({{"refuse", QJsonArray{packets[0].mid(3, 8).remove(QLatin1Char(' '))}}});
    child<QAction>(qPrintable(action))->trigger();
    QCOMPARE(windowRecord().values[index], values[1]);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(1).value<long>(), 255L);
    QVERIFY(!child<QAction>(qPrintable(action))->isEnabled());
}

// A combo index stands for a pair of flip and mirror values. Packet 66 carries the flip, kept in
// slot 7, and packet 61 the mirror, kept in slot 8. The order of the two differs between rows and
// is compared too: index 0 sends flip first, index 1 mirror first.
void tst_BlockCamera::mirrorPairs_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("packets");
    QTest::addColumn<int>("flip");
    QTest::addColumn<int>("mirror");
    QTest::newRow("none") << 0 << QStringList({"81 01 04 66 03 FF", "81 01 04 61 03 FF"}) << 3 << 3;
    QTest::newRow("Horizontal") << 1 << QStringList({"81 01 04 61 02 FF", "81 01 04 66 02 FF"}) << 2 << 2;
    QTest::newRow("Vertical") << 2 << QStringList({"81 01 04 61 02 FF", "81 01 04 66 03 FF"}) << 3 << 2;
    QTest::newRow("Both") << 3 << QStringList({"81 01 04 66 02 FF", "81 01 04 61 03 FF"}) << 2 << 3;
}

void tst_BlockCamera::mirrorPairs()
{
    QFETCH(int, index);
    QFETCH(QStringList, packets);
    QFETCH(int, flip);
    QFETCH(int, mirror);
    QVERIFY(openWith(1098));
    QVERIFY(QMetaObject::invokeMethod(plugin(), "setMirror", Q_ARG(int, index)));
    QCOMPARE(m_cam.packets(), packets);
    const cameraInfos infos = windowRecord();
    QCOMPARE(infos.values[7], flip);
    QCOMPARE(infos.values[8], mirror);
}

// The slider has to stay between 4096 and 61440. LEFT at 53248 moves it by 256 to 52992, while the
// other two rows start so close to an end that the step is cut short there.
void tst_BlockCamera::focusCommandsStayInRange_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("slider");
    QTest::newRow("LEFT at 4200") << 4200 << "LEFT" << 4096;
    QTest::newRow("RIGHT at 61400") << 61400 << "RIGHT" << 61440;
    QTest::newRow("LEFT at 53248") << 53248 << "LEFT" << 52992;
}

void tst_BlockCamera::focusCommandsStayInRange()
{
    QFETCH(int, focus);
    QFETCH(QString, command);
    QFETCH(int, slider);
    QVERIFY(openWith(1098));
    QVERIFY(QMetaObject::invokeMethod(plugin(), "setFocus", Q_ARG(int, focus)));
    // Drops the packet that setFocus() has just sent, so the empty log below speaks for the
    // command alone.
    m_cam.clearLog();
    QVERIFY(plugin()->runCommand(command));
    QCOMPARE(child<QSlider>("focusSlider")->value(), slider);
    // Only the slider moves; the camera follows when the operator takes it.
    QCOMPARE(m_cam.packets(), QStringList());
}

void tst_BlockCamera::cameraFallingSilentMidZoom()
{
    QVERIFY(openWith(1098));
    VideoInterface *p = plugin();
    QVERIFY(call("startVideo"));
    QSignalSpy stopped(p, &VideoInterface::stopped);
    QSignalSpy errors(p, &VideoInterface::errored);
    QVERIFY(call("sonyZoomIn"));
    // The camera goes silent only after the zoom has started, so the stop is the first command
    // left without an answer.
    m_cam.setMode(QStringLiteral("silent"));
    QVERIFY(call("sonyZoomStop"));
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(1).value<long>(), 255L);
    QCOMPARE(s_warnings, QStringList({"COM LAYER OR CAMERA IS LOST : TERMINATE MODULE NOW !"}));
    // A camera lost in use also disables the connect action, unlike a port that stayed silent at
    // the first connect, where the action remains for another try.
    QVERIFY(!child<QAction>("blockCameraAction")->isEnabled());
    QVERIFY(!child<QToolButton>("zoomInButton")->isEnabled());
    // The port was given back, and no read-back was left waiting.
    QSerialPort other(m_cam.hostPort());
    QVERIFY(other.open(QIODevice::ReadWrite));
    other.close();
    // A stop normally schedules the zoom read-back after a second; after a lost link none may be
    // waiting.
    QCOMPARE(s_pending.size(), 0);
    QVERIFY(!p->runCommand(QStringLiteral("UP")));
}

void tst_BlockCamera::applyCameraSettings_data()
{
    QTest::addColumn<bool>("skipLens");
    // Goes into values[0]. With 0 the record counts as a block camera's and its settings are sent;
    // with 100 only zoom and focus go out.
    QTest::addColumn<int>("exposure");
    QTest::addColumn<QStringList>("packets");
    // The combo is expected at 2 where no settings are sent, and at 3 where flip 2 and mirror 3 go
    // out, which is the pair of "Both" in mirrorPairs_data().
    QTest::addColumn<int>("mirrorIndex");
    QTest::newRow("skip lens") << true << 0 << QStringList() << 2;
    QTest::newRow("not a block camera's values")
        << false << 100 << QStringList({"81 01 04 47 00 03 0E 08 FF", "81 01 04 48 01 00 00 00 FF"}) << 2;
    // Zoom, focus, the settings (flip 2, mirror 3), then the combo's pair for "Both".
    QTest::newRow("block camera")
        << false << 0
        << QStringList({"81 01 04 47 00 03 0E 08 FF", "81 01 04 48 01 00 00 00 FF", "81 01 04 50 03 FF",
                        "81 01 04 39 00 FF", "81 01 04 35 00 FF", "81 01 04 3E 03 FF", "81 01 04 33 03 FF",
                        "81 01 04 42 00 00 00 00 FF", "81 01 04 49 00 00 00 00 FF", "81 01 04 4F 00 00 00 00 FF",
                        "81 01 04 5B 00 FF", "81 01 04 63 00 FF", "81 01 04 61 03 FF", "81 01 04 66 02 FF",
                        "81 01 04 66 02 FF", "81 01 04 61 03 FF"})
        << 3;
}

void tst_BlockCamera::applyCameraSettings()
{
    QFETCH(bool, skipLens);
    QFETCH(int, exposure);
    QFETCH(QStringList, packets);
    QFETCH(int, mirrorIndex);
    QVERIFY(openWith(1801));
    Calibration calibration;
    cameraInfos &state = calibration.cameraState;
    state.cameraModel = QStringLiteral("FCB-ER-8530");
    // The fraction is cut off, not rounded: the expected packet carries 03E8, which is 1000, and
    // not 1001.
    state.zoom = 1000.9;
    state.focus = 4096.0;
    state.count = 27;
    state.values[0] = exposure;
    state.values[2] = 3;
    state.values[4] = 3;
    state.values[7] = 2;
    state.values[8] = 3;
    VideoInterface *p = plugin();
    QVERIFY(p->applyCameraSettings(&calibration, skipLens));
    QCOMPARE(m_cam.packets(), packets);
    QCOMPARE(child<QComboBox>("mirrorCombo")->currentIndex(), mirrorIndex);
    // The texts and values go between the records in every case.
    QCOMPARE(state.moduleName, QStringLiteral("Camvex"));
    QCOMPARE(state.cameraModel, QStringLiteral("FCB-ER-8530"));
    // Shows the direction of the copy: the calibration's values have arrived in the window's own
    // record.
    QCOMPARE(windowRecord().values[0], exposure);
    QCOMPARE(s_warnings, QStringList());
    QVERIFY(child<QAction>("blockCameraAction")->isEnabled());
}

void tst_BlockCamera::refusedSettingsAreReported()
{
    // Zoomelle's settings function is the one bound: a refused picture effect still lets mirror
    // and flip go out, and the answer is false.
    QVERIFY(openWith(1801));
    Calibration calibration;
    calibration.cameraState.cameraModel = QStringLiteral("FCB-ER-8530");
    calibration.cameraState.count = 27;
    calibration.cameraState.values[7] = 3;
    calibration.cameraState.values[8] = 3;
    m_cam.setSettings({{"refuse", QJsonArray{"010463"}}});
    // The call as a whole still answers true; the refused setting shows only in the message.
    QVERIFY(plugin()->applyCameraSettings(&calibration, false));
    QCOMPARE(s_warnings, QStringList({"Some camera settings not applied"}));
    const QStringList packets = m_cam.packets();
    const int effect = packets.indexOf(QStringLiteral("81 01 04 63 00 FF"));
    // Greater than 0, since the zoom and focus packets go out before the settings.
    QVERIFY(effect > 0);
    QCOMPARE(packets.mid(effect + 1, 2), QStringList({"81 01 04 61 03 FF", "81 01 04 66 03 FF"}));
}

void tst_BlockCamera::closingTurnsAutofocusBackOn()
{
    QVERIFY(openWith(1098));
    plugin()->closeDevice();
    // The whole traffic of closing, because openWith() has emptied the log. cleanup() closes the
    // same window once more, so a second closeDevice() has to be harmless.
    QCOMPARE(m_cam.packets(), QStringList({"81 01 04 38 02 FF"}));
    QSerialPort other(m_cam.hostPort());
    QVERIFY(other.open(QIODevice::ReadWrite));
}

void tst_BlockCamera::noCameraNoLink()
{
    // The port choice closed without a port: nothing is opened, the controls stay off.
    s_port.clear();
    QString path;
    VideoInterface *p = plugin();
    // True although no port was chosen: the capture device works without a block camera.
    QVERIFY(p->openDevice(nullptr, path, QString()));
    QVERIFY(!child<QToolButton>("zoomInButton")->isEnabled());
    QVERIFY(!p->runCommand(QStringLiteral("Flip")));
    QVERIFY(QMetaObject::invokeMethod(p, "setMirror", Q_ARG(int, 3)));
    QVERIFY(call("sonyFlip"));
    // Gives a packet sent by mistake time to reach the log before it is found empty.
    QTest::qWait(50);
    QCOMPARE(m_cam.packets(), QStringList());
    QCOMPARE(s_warnings, QStringList());
}

QTEST_MAIN(tst_BlockCamera)
#include "tst_blockcamera.moc"
