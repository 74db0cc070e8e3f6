/*
 * Drives the main window as an operator would, through its buttons, sliders, menus and actions,
 * and compares the frames the camera logged with the window's status text, its record and its
 * controls. openWindow() sets the camera's answers and constructs the window, which shakes hands
 * and loads the state at once; this takes 17 frames, so most tests wait for these first and then
 * look only at what follows. Warnings go to s_warnings through a static hook, and splash screens
 * are counted by an event filter. The window is local to each test and is therefore gone before
 * cleanup() drops the rig.
 */
#include "cameraexchange.h"
#include "clippedtexts.h"
#include "widgora/ctkpopupwidget.h"
#include "fakecamerarig.h"
#include "zentracom.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QSplashScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

// The window against a socat pty pair with the scripted camera on the other end: what went over
// the wire is what the camera logged.

namespace {

// Shared by the tests because the hook is a plain function without an object; init() empties it
// before each test.
QStringList s_warnings;

void recordWarning(QWidget *, const QString &title, const QString &text)
{
    // Title and text are joined, so an entry reads like "WARNING: RFOCUS_POS Failed !".
    s_warnings << title + QStringLiteral(": ") + text;
}

// Sends the text without padding, so a read that asks for more bytes ends at the gap after the
// last one.
QJsonArray reply(const QString &text)
{
    return QJsonArray{QJsonObject{{"text", text}}};
}

// The reply padded to the count the program asks for, so no read waits for the gap after the
// last byte.
QJsonArray fullReply(const QString &text, int count = 16)
{
    QByteArray bytes = text.toLatin1();
    // "1" becomes one byte and 15 NULs, while "xx ALIVE" with a count of 8 needs none. The text
    // must not be longer than the count.
    bytes.append(QByteArray(count - bytes.size(), '\0'));
    return QJsonArray{QJsonObject{{"hex", QString::fromLatin1(bytes.toHex())}}};
}

// A NUL first: the read fails at once instead of timing out.
QJsonArray emptyReply()
{
    return QJsonArray{QJsonObject{{"hex", "00"}}};
}

// Splash screens the window shows: their messages and how often they closed.
class SplashWatcher : public QObject
{
public:
    // Installed on the application, the filter sees the events of splash screens it has no pointer
    // to. It must therefore exist before the action that shows one.
    SplashWatcher() { qApp->installEventFilter(this); }
    ~SplashWatcher() override { qApp->removeEventFilter(this); }

    int shown = 0;
    int closed = 0;
    QStringList messages;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *splash = qobject_cast<QSplashScreen *>(watched);
        if (!splash)
            return false;
        if (event->type() == QEvent::Show) {
            ++shown;
            // Connected when the splash is shown, so a message set earlier is not recorded, and a
            // splash shown twice would have its messages recorded twice.
            connect(splash, &QSplashScreen::messageChanged, this,
                    [this](const QString &m) { messages << m; });
        } else if (event->type() == QEvent::Close) {
            ++closed;
        }
        // Returning false passes the event on, so watching changes nothing for the splash.
        return false;
    }
};

// Where /proc/self/fd says the program has the pty open.
bool holdsDevice(const QString &device)
{
    // Linux lists a process's open descriptors here as symbolic links. The System filter is needed
    // because links to device files would otherwise be left out.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        // The comparison is with the resolved device, so callers pass the target of the rig's port
        // link and not the link itself.
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == device)
            return true;
    }
    return false;
}

} // namespace

class tst_Zentracom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensAndLoadsState_data();
    void opensAndLoadsState();
    void withoutLinkControlsAreDisabled_data();
    void withoutLinkControlsAreDisabled();
    void zoomPressAndRelease();
    void onePushFocus_data();
    void onePushFocus();
    void focusSteps_data();
    void focusSteps();
    void crossMenu();
    void crossMenuColours();
    void slidersSendOnlyOnRelease_data();
    void slidersSendOnlyOnRelease();
    void zoomSpeedWriteFailureWarnsAndKeepsLink();
    void portVanishingDuringReadLosesLink();
    void reloadWithNoAnswerKeepsRecord();
    void resetSendsDefaults();
    void resetStopsAtFirstFailedWrite();
    void textsShowWhole();

private:
    // The window on the rig's port, answered by `table` over the defaults below.
    std::unique_ptr<Zentracom> openWindow(const QJsonObject &table = {}, int portNumber = 7);
    QStringList framesAfter(const QStringList &before, int more);
    static QWidget *control(Zentracom &w, const char *name);
    static QString statusText(Zentracom &w);

    std::unique_ptr<FakeCameraRig> rig;
};

void tst_Zentracom::initTestCase()
{
    // The hook is static and holds for windows created later, so setting it once is enough.
    Zentracom::setAskOperator(recordWarning);
}

void tst_Zentracom::init()
{
    // Cleared ahead of the rig's start, so that warnings from the previous test cannot be counted
    // here.
    s_warnings.clear();
    rig = std::make_unique<FakeCameraRig>();
    const QString why = rig->start();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
}

void tst_Zentracom::cleanup()
{
    rig.reset();
}

std::unique_ptr<Zentracom> tst_Zentracom::openWindow(const QJsonObject &table, int portNumber)
{
    // A complete set of answers for opening. They are padded to the length that is read, which
    // spares each query the wait for the gap. The sliders and boxes are later compared with these
    // numbers.
    QJsonObject answers{
        {"ISALIVE", fullReply("xx ALIVE", 8)}, {"BEEP", fullReply("BEEP OK", 32)},
        {"RFOCUS_MODE", fullReply("1")},       {"REXPOSURE_MODE", fullReply("0")},
        {"RBRIGHT_LEVEL", fullReply("9")},     {"RGAIN_LEVEL", fullReply("4")},
        {"RIRIS_LEVEL", fullReply("6")},       {"RHICONTRAST_MODE", fullReply("5")},
        {"ROVERVIEW", fullReply("0")},         {"RFOCUS_POS", fullReply("1000")},
        {"RZOOM_POS", fullReply("2000")},      {"RCROSS_ON_OFF", fullReply("0")},
        {"RZOOM_SPEED", fullReply("3")},       {"RLIGHT_ON_OFF", fullReply("1")},
        {"RLIGHT_LEVEL", fullReply("40")},     {"*", reply("OK")},
        // nothing reads these at opening: an answer would only race the next query
        {"FOCUS_M", QJsonArray()},             {"EXPOSURE_A", QJsonArray()},
    };
    // Inserting an existing key replaces its value, so a test's own entry overrides the default
    // one.
    for (auto it = table.begin(); it != table.end(); ++it)
        answers.insert(it.key(), it.value());
    // Must precede the construction below, since the constructor already sends ISALIVE and needs
    // the answer.
    rig->setAnswers(answers);
    PortChoice choice;
    choice.portName = QStringLiteral("ttyS6");
    choice.portNumber = portNumber;
    choice.location = rig->hostPort();
    choice.confirmed = true;
    auto w = std::make_unique<Zentracom>(choice);
    w->setDelays(50, 100);
    return w;
}

QStringList tst_Zentracom::framesAfter(const QStringList &before, int more)
{
    // With 17 frames before and more = 2 this waits for 19 in total and returns the part from the
    // 18th on.
    return rig->waitFrames(int(before.size()) + more).mid(before.size());
}

QWidget *tst_Zentracom::control(Zentracom &w, const char *name)
{
    // Found by object name, so renaming a control in the window breaks the tests that use it.
    return w.findChild<QWidget *>(QLatin1String(name));
}

QString tst_Zentracom::statusText(Zentracom &w)
{
    return w.findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
}

void tst_Zentracom::opensAndLoadsState_data()
{
    QTest::addColumn<int>("portNumber");
    // the first serial port (ttyS0) carries a camera like any other
    QTest::newRow("COM1") << 1;
    QTest::newRow("COM7") << 7;
}

void tst_Zentracom::opensAndLoadsState()
{
    QFETCH(int, portNumber);
    // Created ahead of the window, because the splash appears while the window is being
    // constructed.
    SplashWatcher splash;
    auto w = openWindow({}, portNumber);
    QVERIFY(w->isLinkUp());
    // Four commands and 13 queries make the 17 frames that the other tests wait for before they
    // act.
    QStringList expected{"ISALIVE", "FOCUS_M", "EXPOSURE_A", "BEEP"};
    int n = 0;
    const CameraExchange::Query *qs = CameraExchange::queries(n);
    for (int i = 0; i < n; ++i)
        expected << QLatin1String(qs[i].keyword);
    QCOMPARE(rig->waitFrames(int(expected.size())), expected);

    const cameraInfos &r = w->record();
    // The number comes from the port choice and not from the camera.
    QCOMPARE(r.comPort, portNumber);
    QCOMPARE(r.cameraModel, QStringLiteral("ZENTRA"));
    QCOMPARE(r.cameraSerial, QStringLiteral("10549"));
    QCOMPARE(r.count, 24);
    QCOMPARE(r.values[cameraInfos::BrightLevel], 9);
    QCOMPARE(r.focus, 1000.0);
    QCOMPARE(r.zoom, 2000.0);
    QCOMPARE(w->findChild<QSlider *>("brightSlider")->value(), 9);
    QCOMPARE(w->findChild<QSlider *>("gainSlider")->value(), 4);
    QCOMPARE(w->findChild<QSlider *>("irisSlider")->value(), 6);
    QCOMPARE(w->findChild<QSlider *>("lightSlider")->value(), 40);
    QCOMPARE(w->findChild<QSpinBox *>("speedBox")->value(), 3);
    // exposure automatic: iris and gain are the camera's
    QVERIFY(!w->findChild<QSlider *>("irisSlider")->isEnabled());
    QVERIFY(!w->findChild<QSlider *>("gainSlider")->isEnabled());
    QVERIFY(w->findChild<QSlider *>("brightSlider")->isEnabled());
    QVERIFY(control(*w, "zoomInButton")->isEnabled());
    QVERIFY(w->findChild<ctkPopupWidget *>("contrastPopup")->isActive());
    QCOMPARE(splash.shown, 1);
    QCOMPARE(splash.closed, 1);
    QCOMPARE(splash.messages, QStringList{"Loading Camera Settings : please wait..."});
    QVERIFY(s_warnings.isEmpty());
}

void tst_Zentracom::withoutLinkControlsAreDisabled_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("alive");
    QTest::addColumn<bool>("errorShown");
    // The camera would answer properly here; it is the missing OK alone that keeps the link down.
    QTest::newRow("selector left without OK") << false << "ALIVE" << false;
    // Only eight bytes of this are read, "ISALIVE ", which leaves nothing after the blank.
    QTest::newRow("handshake refused") << true << "ISALIVE ALIVE" << true;
    QTest::newRow("handshake not answered") << true << QString() << true;
}

void tst_Zentracom::withoutLinkControlsAreDisabled()
{
    QFETCH(bool, confirmed);
    QFETCH(QString, alive);
    QFETCH(bool, errorShown);
    rig->setAnswers(alive.isEmpty() ? QJsonObject{{"ISALIVE", emptyReply()}}
                                    : QJsonObject{{"ISALIVE", reply(alive)}});
    PortChoice choice;
    choice.location = rig->hostPort();
    choice.confirmed = confirmed;
    // Resolved while the rig is running, because the link's target is what /proc/self/fd shows.
    const QString device = QFileInfo(rig->hostPort()).symLinkTarget();
    SplashWatcher splash;
    Zentracom w(choice);
    QVERIFY(!w.isLinkUp());
    for (const char *name : {"miscCombo", "zoomInButton", "zoomOutButton", "focusSlider", "crossButton",
                             "lightButton", "contrastButton", "speedBox"})
        QVERIFY2(!control(w, name)->isEnabled(), name);
    // Actions are not widgets, so control() cannot find them. The pop-ups below are judged by
    // isActive(), which says whether they can open.
    for (const char *name : {"onePushAction", "speedAction", "overviewAction"})
        QVERIFY2(!w.findChild<QAction *>(QLatin1String(name))->isEnabled(), name);
    for (const char *name : {"lightPopup", "contrastPopup"})
        QVERIFY2(!w.findChild<ctkPopupWidget *>(QLatin1String(name))->isActive(), name);
    // The error text belongs to a failed handshake; leaving the selector without OK is no error
    // and leaves the status empty.
    QCOMPARE(statusText(w), errorShown ? QStringLiteral("ERROR:Try to Restart Application") : QString());
    // a failed handshake lets the port go
    QVERIFY(!holdsDevice(device));
    // The port is exclusive, so a second link can open it only if the window no longer holds it.
    SerialLink other;
    QCOMPARE(other.openLink(rig->hostPort()), SerialLink::Ok);
    other.closeLink();

    const double focus = w.record().focus;
    // The button is disabled or has no link behind it, so the press must change neither the record
    // nor the wire.
    QTest::mousePress(control(w, "focusMinusButton"), Qt::LeftButton);
    QCOMPARE(w.record().focus, focus);
    // Starts as true, so the false checked below must have come from the call.
    bool answered = true;
    cameraInfos elsewhere;
    // invokeMethod's own result says only that the method was found and called; the outcome of the
    // reading arrives in answered.
    QVERIFY(QMetaObject::invokeMethod(&w, "get_infosZEB", Q_RETURN_ARG(bool, answered),
                                      Q_ARG(cameraInfos *, &elsewhere)));
    QVERIFY(!answered);
    QCOMPARE(splash.shown, 0);
    // Without confirmation not even the handshake may go out; with it, ISALIVE must remain the
    // only frame.
    const QStringList sent = confirmed ? QStringList{"ISALIVE"} : QStringList();
    rig->waitFrames(int(sent.size()));
    QThread::msleep(100); // and nothing follows
    QCOMPARE(rig->frames(), sent);
}

void tst_Zentracom::zoomPressAndRelease()
{
    auto w = openWindow({{"RZOOM_POS", reply("RZOOM_POS 30000")}});
    const QStringList before = rig->waitFrames(17);
    QTest::mousePress(control(*w, "zoomInButton"), Qt::LeftButton);
    // a second start while the zoom runs is ignored
    QTest::mousePress(control(*w, "zoomOutButton"), Qt::LeftButton);
    QTest::mouseRelease(control(*w, "zoomInButton"), Qt::LeftButton);
    QCOMPARE(framesAfter(before, 2), (QStringList{"ZOOM_TELE", "ZOOM_STOP"}));
    QCOMPARE(statusText(*w), QStringLiteral("ZOOM_STOP"));
    // The position is read some time after the stop, so the event loop has to run until the status
    // changes.
    QTRY_COMPARE(statusText(*w), QStringLiteral("RZOOM_POS"));
    QCOMPARE(framesAfter(before, 3), (QStringList{"ZOOM_TELE", "ZOOM_STOP", "RZOOM_POS"}));
    // The camera reported 30000, but the window caps the position at 24576.
    // CameraExchange::readState on its own stores it uncapped.
    QCOMPARE(w->record().zoom, 24576.0);
    QVERIFY(s_warnings.isEmpty());
}

void tst_Zentracom::onePushFocus_data()
{
    QTest::addColumn<QJsonArray>("focusM");
    QTest::addColumn<QJsonArray>("focusPos");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<double>("focus");
    QTest::addColumn<int>("slider");
    const QStringList all{"FOCUS_A", "FOCUS_M", "RFOCUS_POS"};
    QTest::newRow("finished") << reply("OK") << reply("RFOCUS_POS 1234") << all << "RFOCUS_POS"
                              << QStringList() << 1234.0 << 1234;
    // The reported 60000 is capped at 53248, both in the record and on the slider.
    QTest::newRow("position above the range") << reply("OK") << reply("60000") << all << "RFOCUS_POS"
                                              << QStringList() << 53248.0 << 53248;
    // The record keeps the 1000 loaded at opening while the slider stands at 53248, so a failed
    // read must not bring the two together.
    QTest::newRow("position not read") << reply("OK") << emptyReply() << all << "FocusOnePush finishing"
                                       << QStringList{"WARNING: RFOCUS_POS Failed !"} << 1000.0 << 53248;
    // The answer NO to FOCUS_M ends the sequence: RFOCUS_POS is not sent, and the 1234 prepared
    // for it must not show up anywhere.
    QTest::newRow("camera says no") << reply("NO") << reply("1234") << QStringList{"FOCUS_A", "FOCUS_M"}
                                    << "FocusOnePush : please wait..."
                                    << QStringList{"WARNING: FOCUS_M Failed !"} << 1000.0 << 53248;
}

void tst_Zentracom::onePushFocus()
{
    QFETCH(QJsonArray, focusM);
    QFETCH(QJsonArray, focusPos);
    QFETCH(QStringList, frames);
    QFETCH(QString, status);
    QFETCH(QStringList, warnings);
    QFETCH(double, focus);
    QFETCH(int, slider);
    auto w = openWindow();
    const QStringList before = rig->waitFrames(17);
    // Set only after opening, which sends FOCUS_M too and would otherwise meet this test's answer.
    rig->setAnswers({{"FOCUS_A", reply("OK")}, {"FOCUS_M", focusM}, {"RFOCUS_POS", focusPos}});
    auto *focusSlider = w->findChild<QSlider *>("focusSlider");
    w->findChild<QAction *>("onePushAction")->trigger();
    QCOMPARE(statusText(*w), QStringLiteral("FocusOnePush : please wait..."));
    // The disabled slider marks the running sequence. That it is enabled again is what the wait
    // further down takes as the end, in the failing rows as well.
    QVERIFY(!focusSlider->isEnabled());
    // the focus steps rest while the camera focuses
    QTest::mousePress(control(*w, "focusPlusButton"), Qt::LeftButton);
    QTRY_VERIFY(focusSlider->isEnabled());
    QCOMPARE(framesAfter(before, int(frames.size())), frames);
    QCOMPARE(statusText(*w), status);
    // A refusal or a missing position gives one warning and no more.
    QCOMPARE(s_warnings, warnings);
    QCOMPARE(w->record().focus, focus);
    // the slider follows a position that was read, and only then
    QCOMPARE(focusSlider->value(), slider);
    QVERIFY(w->isLinkUp());
}

void tst_Zentracom::focusSteps_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<double>("focus");
    // A step is 10 and stays within 0 to 53248: 4 - 10 is raised to 0, and 53248 + 10 is lowered
    // to 53248. At a limit the command is still sent, with the unchanged value.
    QTest::newRow("minus at 0") << "0" << QByteArray("focusMinusButton") << "FOCUS 0" << 0.0;
    QTest::newRow("minus near 0") << "4" << QByteArray("focusMinusButton") << "FOCUS 0" << 0.0;
    QTest::newRow("minus") << "500" << QByteArray("focusMinusButton") << "FOCUS 490" << 490.0;
    QTest::newRow("plus at the top") << "53248" << QByteArray("focusPlusButton") << "FOCUS 53248" << 53248.0;
    QTest::newRow("plus") << "500" << QByteArray("focusPlusButton") << "FOCUS 510" << 510.0;
}

void tst_Zentracom::focusSteps()
{
    QFETCH(QString, position);
    QFETCH(QByteArray, button);
    QFETCH(QString, sent);
    QFETCH(double, focus);
    // The starting position is loaded at opening, through the same query the camera answers in
    // normal use.
    auto w = openWindow({{"RFOCUS_POS", reply(position)}});
    const QStringList before = rig->waitFrames(17);
    QTest::mousePress(control(*w, button.constData()), Qt::LeftButton);
    QCOMPARE(framesAfter(before, 1), QStringList{sent});
    QCOMPARE(w->record().focus, focus);
    QCOMPARE(w->findChild<QSlider *>("focusSlider")->value(), int(focus));
    QCOMPARE(statusText(*w), sent);
}

void tst_Zentracom::crossMenu()
{
    QMenu menu;
    // Filling the menu is static, so its entries can be checked without a window or a link.
    Zentracom::fillCrossMenu(&menu);
    QStringList texts;
    QList<int> choices;
    for (QAction *a : menu.actions()) {
        if (a->isSeparator())
            continue;
        texts << a->text();
        // The action's data is the choice number that applyCrossChoice() takes, so text and number
        // must stay in step.
        choices << a->data().toInt();
        QVERIFY(!a->isCheckable());
    }
    QCOMPARE(texts, (QStringList{"OFF", "ON", "Long", "Short", "White", "Green", "Blue", "Red", "Yellow",
                                 "Purple", "Cyan"}));
    QCOMPARE(choices, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // the real menu, opened by the cross button's context menu and answered with "Cyan"
    auto w = openWindow();
    const QStringList before = rig->waitFrames(17);
    // Armed ahead of the signal, so that it can answer the menu from whatever event loop runs
    // while the menu is open.
    QTimer::singleShot(100, [] {
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : popup->actions()) {
                if (a->text() == QLatin1String("Cyan"))
                    popup->setActiveAction(a);
            }
            QTest::keyClick(popup, Qt::Key_Return);
        }
    });
    auto *cross = control(*w, "crossButton");
    // The signal is emitted directly, which spares the test a real right click on the button.
    emit cross->customContextMenuRequested(QPoint(2, 2));
    // Cyan is choice 10, and the colours start at choice 4 with number 1, so the command carries
    // 10 - 3 = 7.
    QCOMPARE(framesAfter(before, 1), QStringList{"CROSS_COLOR 7"});
    QCOMPARE(w->record().values[cameraInfos::CrossColor], 7);
}

void tst_Zentracom::crossMenuColours()
{
    auto w = openWindow();
    const QStringList before = rig->waitFrames(17);
    // Choices 0 to 3 switch the cross and set its length; 4 to 10 send colours 1 to 7. Colour 0 is
    // not in the menu, only a reset sends it.
    for (int choice = 0; choice <= 10; ++choice)
        w->applyCrossChoice(choice);
    QCOMPARE(framesAfter(before, 11),
             (QStringList{"CROSS_OFF", "CROSS_ON", "CROSS_LONG", "CROSS_SHORT", "CROSS_COLOR 1",
                          "CROSS_COLOR 2", "CROSS_COLOR 3", "CROSS_COLOR 4", "CROSS_COLOR 5",
                          "CROSS_COLOR 6", "CROSS_COLOR 7"}));
    const cameraInfos &r = w->record();
    // The record shows the last choice of each kind: ON came after OFF, Short after Long, and
    // colour 7 came last.
    QCOMPARE(r.values[cameraInfos::CrossOn], 1);
    QCOMPARE(r.values[cameraInfos::CrossLength], 1);
    QCOMPARE(r.values[cameraInfos::CrossColor], 7);
    // the length and colour entries leave the status as it was
    QCOMPARE(statusText(*w), QStringLiteral("CROSS_ON"));
}

void tst_Zentracom::slidersSendOnlyOnRelease_data()
{
    QTest::addColumn<QByteArray>("slider");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("sent");
    QTest::newRow("focus") << QByteArray("focusSlider") << 30000 << "FOCUS 30000";
    QTest::newRow("light") << QByteArray("lightSlider") << 55 << "LIGHT_SET 55";
    QTest::newRow("bright") << QByteArray("brightSlider") << 12 << "BRIGHT_SET 12";
    QTest::newRow("gain") << QByteArray("gainSlider") << 2 << "GAIN_SET 2";
    QTest::newRow("iris") << QByteArray("irisSlider") << 7 << "IRIS_SET 7";
}

void tst_Zentracom::slidersSendOnlyOnRelease()
{
    QFETCH(QByteArray, slider);
    QFETCH(int, value);
    QFETCH(QString, sent);
    // manual exposure, so iris and gain are the operator's
    auto w = openWindow({{"REXPOSURE_MODE", reply("1")}});
    const QStringList before = rig->waitFrames(17);
    auto *s = w->findChild<QSlider *>(QLatin1String(slider));
    // A disabled slider ignores keys, and the silence checked below would then prove nothing.
    s->setEnabled(true);
    // Keys and page steps change the value without a release, so none of these three may reach the
    // camera.
    QTest::keyClick(s, Qt::Key_End);
    QTest::keyClick(s, Qt::Key_Home);
    s->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Gives a frame sent by mistake time to be logged before the count is compared.
    QThread::msleep(150);
    QCOMPARE(rig->frames().size(), before.size());
    // Pressing, moving and releasing by these calls emits the same signals as a drag; the command
    // goes out on the last one.
    s->setSliderDown(true);
    s->setValue(value);
    s->setSliderDown(false);
    QCOMPARE(framesAfter(before, 1), QStringList{sent});
    QCOMPARE(statusText(*w), sent);
}

void tst_Zentracom::zoomSpeedWriteFailureWarnsAndKeepsLink()
{
    auto w = openWindow();
    rig->waitFrames(17);
    // With the rig stopped the next write fails, while no read is under way.
    rig->stop();
    // The value has to differ from the 3 loaded at opening, or the box would not report a change.
    w->findChild<QSpinBox *>("speedBox")->setValue(6);
    QCOMPARE(s_warnings, QStringList{"WARNING: ZOOM_SPEED Failed !"});
    // A failed write of this command costs a warning only. The link is given up when the port
    // vanishes during a read, as the next test shows.
    QVERIFY(w->isLinkUp());
    QVERIFY(control(*w, "zoomInButton")->isEnabled());
    QVERIFY(statusText(*w) != QStringLiteral("ERROR:Try to Restart Application"));
}

void tst_Zentracom::portVanishingDuringReadLosesLink()
{
    auto w = openWindow();
    rig->waitFrames(17);
    // Resolved before the kill, since the link to the device may not outlive the process behind
    // it.
    const QString device = QFileInfo(rig->hostPort()).symLinkTarget();
    // Shows that the check recognises the open port; without this the later check that it is
    // released could pass for the wrong reason.
    QVERIFY(holdsDevice(device));
    // The delay lets the command be written and the wait for its reply begin before the port
    // disappears.
    rig->setAnswers({{"LIGHT_SET", QJsonArray{QJsonObject{{"delay", 200}},
                                               QJsonObject{{"kill", rig->socatPid()}}}}});
    // The window must be visible and active for the Ctrl+Q at the end to reach it.
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto *light = w->findChild<QSlider *>("lightSlider");
    QElapsedTimer clock;
    clock.start();
    light->setSliderDown(true);
    light->setValue(80);
    light->setSliderDown(false);
    // Before the read's own timeout (2000 ms and more): the port's loss ended it.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!w->isLinkUp());
    QCOMPARE(statusText(*w), QStringLiteral("ERROR:Try to Restart Application"));
    QVERIFY(!control(*w, "zoomInButton")->isEnabled());
    QVERIFY(!w->findChild<QAction *>("overviewAction")->isEnabled());
    QVERIFY(!w->findChild<ctkPopupWidget *>("contrastPopup")->isActive());
    QVERIFY(!holdsDevice(device));
    // The loss is reported in the status line alone, without a warning on top.
    QVERIFY(s_warnings.isEmpty());
    QVERIFY(w->isVisible());
    // A window without its link must still obey the keyboard and close.
    QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!w->isVisible());
}

void tst_Zentracom::reloadWithNoAnswerKeepsRecord()
{
    auto w = openWindow();
    const QStringList before = rig->waitFrames(17);
    // A copy and not a reference, because the reload below works on the window's own record.
    const cameraInfos kept = w->record();
    QJsonObject silentAnswers{{"BEEP", emptyReply()}};
    int n = 0;
    const CameraExchange::Query *qs = CameraExchange::queries(n);
    QStringList expected;
    for (int i = 0; i < n; ++i) {
        silentAnswers.insert(QLatin1String(qs[i].keyword), emptyReply());
        // One splash message is expected for each query, in query order. The unanswered BEEP gets
        // none.
        expected << QLatin1String(qs[i].keyword) + QStringLiteral(" failed!");
    }
    rig->setAnswers(silentAnswers);
    // Created after the opening, so the splash shown there is not counted.
    SplashWatcher splash;
    cameraInfos fresh;
    bool answered = true;
    QVERIFY(QMetaObject::invokeMethod(w.get(), "get_infosZEB", Q_RETURN_ARG(bool, answered),
                                      Q_ARG(cameraInfos *, &fresh)));
    QVERIFY(!answered);
    QCOMPARE(fresh.count, 0);
    QCOMPARE(fresh.values, cameraInfos().values);
    // The first message announces the loading; the failures follow it.
    QCOMPARE(splash.messages.mid(1), expected);
    QCOMPARE(splash.closed, 1);

    // through the misc entry, on the window's own record
    qobject_cast<QComboBox *>(control(*w, "miscCombo"))->setCurrentIndex(2);
    // The values loaded at opening must survive a reload in which nothing is answered.
    QCOMPARE(w->record().values, kept.values);
    QCOMPARE(w->record().focus, kept.focus);
    QVERIFY(w->isLinkUp());
    // Two reloads of 14 frames each, one by the direct call and one through the combo box.
    QCOMPARE(framesAfter(before, 28).size(), 28);
}

void tst_Zentracom::resetSendsDefaults()
{
    auto w = openWindow();
    const QStringList before = rig->waitFrames(17);
    rig->setAnswers({{"*", reply("OK")}});
    SplashWatcher splash;
    // Entry 1 of the box resets the camera; entry 2 reloads its state.
    qobject_cast<QComboBox *>(control(*w, "miscCombo"))->setCurrentIndex(1);
    QCOMPARE(framesAfter(before, 14),
             (QStringList{"FOCUS_M", "FOCUS_A", "ZOOM_SPEED 7", "FOCUS 53248", "ZOOM_DIRECT 0",
                          "BRIGHT_SET 7", "GAIN_SET 3", "IRIS_SET 9", "CROSS_ON", "CROSS_LONG",
                          "CROSS_COLOR 0", "LIGHT_ON", "LIGHT_SET 70", "SCURVE_TYPE 6"}));
    QCOMPARE(splash.messages, QStringList{"CAMERA RESET : PLEASE WAIT..."});
    QCOMPARE(splash.closed, 1);
    const cameraInfos &r = w->record();
    QCOMPARE(r.values[cameraInfos::CrossOn], 1);
    QCOMPARE(r.values[cameraInfos::LightOn], 1);
    // Focus and zoom take the values just sent with FOCUS 53248 and ZOOM_DIRECT 0.
    QCOMPARE(r.focus, 53248.0);
    QCOMPARE(r.zoom, 0.0);
    // the iris slider ends at 7; the record keeps what was sent
    QCOMPARE(w->findChild<QSlider *>("irisSlider")->value(), 7);
    QCOMPARE(r.values[cameraInfos::IrisLevel], 9);
    QCOMPARE(w->findChild<QSlider *>("lightSlider")->value(), 70);
    QVERIFY(w->findChild<QSlider *>("lightSlider")->isEnabled());
    QCOMPARE(w->findChild<QSpinBox *>("speedBox")->value(), 7);
    // the record says on, so the next presses switch off
    QTest::mousePress(control(*w, "crossButton"), Qt::LeftButton);
    QTest::mousePress(w->findChild<QToolButton *>("lightSwitch"), Qt::LeftButton);
    // Waits for 16 frames and drops the 14 of the reset, which leaves the two presses.
    QCOMPARE(framesAfter(before, 16).mid(14), (QStringList{"CROSS_OFF", "LIGHT_OFF"}));
    QVERIFY(w->isLinkUp());
}

void tst_Zentracom::resetStopsAtFirstFailedWrite()
{
    auto w = openWindow();
    const QStringList before = rig->waitFrames(17);
    // the camera's end vanishes while the fourth command's reply is awaited: the fifth cannot go
    rig->setAnswers({{"*", reply("OK")}, {"FOCUS", QJsonArray{QJsonObject{{"kill", rig->socatPid()}}}}});
    SplashWatcher splash;
    qobject_cast<QComboBox *>(control(*w, "miscCombo"))->setCurrentIndex(1);
    const QStringList sent{"FOCUS_M", "FOCUS_A", "ZOOM_SPEED 7", "FOCUS 53248"};
    // Only waits for the four frames; they are compared after the pause, together with anything
    // that might have followed.
    framesAfter(before, int(sent.size()));
    QThread::msleep(200); // and nothing follows
    QCOMPARE(rig->frames().mid(before.size()), sent);
    QCOMPARE(splash.shown, 1);
    // The splash has to close on the failing path too, or it would stay over the window.
    QCOMPARE(splash.closed, 1);
    QVERIFY(!w->isLinkUp());
    QCOMPARE(statusText(*w), QStringLiteral("ERROR:Try to Restart Application"));
    QVERIFY(s_warnings.isEmpty());
    QVERIFY(!control(*w, "miscCombo")->isEnabled());
}

// The tool's window, its link up, and its light and contrast pop-ups show every text whole at the
// default font.
void tst_Zentracom::textsShowWhole()
{
    auto w = openWindow();
    QVERIFY(w->isLinkUp());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QStringList clipped = clippedTexts(w.get());
    for (const char *name : {"lightPopup", "contrastPopup"}) {
        auto *popup = w->findChild<ctkPopupWidget *>(QLatin1String(name));
        // The pointer is checked first, so a missing pop-up fails the test by name instead of
        // crashing it. An inactive one would not open.
        QVERIFY2(popup && popup->isActive(), name);
        popup->showPopup();
        // The pop-up may need the event loop to finish opening, and its texts are measured only
        // after that.
        QTRY_VERIFY(popup->isOpen());
        clipped << clippedTexts(popup);
        popup->hidePopup();
    }
    // The findings are collected first, so one failure names the clipped texts of the window and
    // both pop-ups together.
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

// Widgets need a full QApplication, which this main function creates.
QTEST_MAIN(tst_Zentracom)
#include "tst_zentracom.moc"
