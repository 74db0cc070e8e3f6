/*
 * Drives a MainWindow through its device menu, through signals emitted on behalf of a video
 * plug-in, through the recorder and through system notices, then checks the settings, the scene
 * and the status bar. makeWindow() reloads the plug-ins before it logs in, and choose() then plays
 * the operator. The test plug-ins report their calls in an application property, which log()
 * reads, and the fake recorder engine reports in m_recorderLog. Questions are answered from
 * m_answers, filled before the step that asks, and recorded in m_questions. The loader and
 * globalCalibration are shared by the whole process, so init() and cleanup() put the loader, the
 * log and the engine factory back between tests.
 */
#include "boxitem.h"
#include "fakerecorderengine.h"
#include "scene/grouplayer.h"
#include "calibration.h"
#include "config/settings.h"
#include "results/tableview.h"
#include "menuentries.h"
#include "receivercount.h"
#include "tabletranslator.h"
#include "windowfixture.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "system/systemnotifier.h"
#include "video/recorderclass.h"
#include "video/videopluginloader.h"
#include "views/graphicsview.h"
#include "videointerface.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QPointer>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>
#include <thread>

// The action with the text; the last one when several have it, null when none has.
static QAction *withText(const QList<QAction *> &actions, QLatin1String text)
{
    QAction *found = nullptr;
    for (QAction *action : actions)
        if (action->text() == text)
            found = action;
    return found;
}

// Closes each modal window that shows, or only those with the given title, and keeps the titles
// of those it closed.
class ModalCloser
{
public:
    // A modal dialog runs its own event loop, which still delivers timers. That lets this poll
    // close a dialog opened inside the very call the test is waiting for. An empty title matches
    // any modal window.
    explicit ModalCloser(const QString &title = QString())
    {
        // The timer is also the context of the connection, so the lambda, which uses this, is cut
        // off when the timer member is destroyed.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, title] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && (title.isEmpty() || modal->windowTitle() == title)) {
                // Noted before the close, while the window surely exists. A window that refuses to
                // close is noted again at the next tick, so the size of the list counts attempts.
                closed << modal->windowTitle();
                modal->close();
            }
        });
        m_timer.start(20);
    }
    // The titles collected so far stay readable afterwards.
    void stop() { m_timer.stop(); }

    QStringList closed;

private:
    QTimer m_timer;
};

// QObject has to be the first base for moc. QTest runs init() before and cleanup() after each test
// row, and a function ending in _data supplies the rows for the test of the same name.
class tst_VideoCommands : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void videoAction_data();
    void videoAction();
    void choosingTheSamePluginAgainRefitsOnItsFirstFrame();
    void snapshotNumbersReachOnlyAnOpenPluginWithTheSlot();
    void framesReplaceTheUnderlay();
    void nullSenderStoresASnapshot();
    void snapshotOverItemsAsks_data();
    void snapshotOverItemsAsks();
    void statusSlots_data();
    void statusSlots();
    void commandMenuRunsOnTheActivePlugin();
    void pluginNamedAsACommand_data();
    void pluginNamedAsACommand();
    void eachReceiverWiredOnceAndAgainAfterARebuild();
    void lastFrameOutlivesThePlugin();
    void queuedFrameOfAnUnloadedPluginIsIgnored();
    void cleanUpCutsThePluginsFirst();
    void virtualWorkshopRefitsTheNextFrame();
    void camvexOnTheSimulatedCamera();
    void keyOfTheCameraBarNamedInTheShortcuts();
    void unattendedStartAfterTheCameraAsksNothing();
    void f5RunsOneCommandBesideTheCameraBar_data();
    void f5RunsOneCommandBesideTheCameraBar();
    void recorderHidesTheWindowUntilExit_data();
    void recorderHidesTheWindowUntilExit();
    void recorderOpenAtTheCleanUpIsStopped();
    void deviceRemoval_data();
    void deviceRemoval();
    void powerReportsReachTheTitle();
    void keptAwakeUntilTheCleanUp();

private:
    // The window over a loader holding the test plug-in "TestCam" (one copy) or the program
    // folder's own plug-ins.
    std::unique_ptr<MainWindow> makeWindow(bool camvex = false, const QString &excluded = QStringLiteral("TestCamB.so"));
    // Looked up again on each call, under the name makeWindow() chose last. A test that needs the
    // pointer across an unload takes it beforehand.
    VideoInterface *plugin() const { return VideoPluginLoader::instance()->findPlugin(m_pluginName); }
    QAction *deviceEntry(MainWindow *window, const QString &text) const;
    void choose(MainWindow *window, const QString &text);
    // One line per call, headed by the letter of the plug-in copy that made it, such as "A:stop".
    // The application object is reachable from both the test and the plug-in library, so no other
    // link between them is needed.
    static QStringList log() { return qApp->property("testcam.log").toStringList(); }
    // Needs the label to exist in the window under this object name, since the result of the
    // search is used directly.
    static QString status(MainWindow *window) { return window->findChild<QLabel *>(QStringLiteral("statusMessageLabel"))->text(); }

    QString m_pluginName = QStringLiteral("TestCam");
    // Shared with each engine the factory makes, so the calls, including the engine's own
    // deletion, can still be read once the engine is gone.
    std::shared_ptr<FakeRecorderLog> m_recorderLog;
};

void tst_VideoCommands::initTestCase()
{
    // Set once, before the first window or plug-in exists. The Camvex tests count on it: they
    // expect a camera called "Simulated Camera".
    qputenv("OPTRIX_CAPTURE", "simulated");
}

void tst_VideoCommands::init()
{
    // Comes first, because the path of the event source below lies in the home directory it makes.
    setUpHome();
    // The system's own sources stay out of these tests.
    qputenv("OPTRIX_DEVICE_EVENTS", (m_home->path() + QStringLiteral("/events")).toUtf8());
    // Emptied for each row, so the positions given to log().mid() count from the first call of the
    // current test.
    qApp->setProperty("testcam.log", QStringList());
    // Wiring to a plug-in that lacks a slot or signal must be avoided, not attempted.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("No such (slot|signal)")));
    // The factory reads the member when an engine is made, not when the factory is set, so an
    // engine reports to the log of the running test.
    m_recorderLog = std::make_shared<FakeRecorderLog>();
    recorderClass::setEngineFactory([this] { return std::make_unique<FakeRecorderEngine>(m_recorderLog); });
}

void tst_VideoCommands::cleanup()
{
    tearDownHome();
    // The factory captures this test object, so it is taken back before the object can go.
    recorderClass::setEngineFactory({});
    // The window was a local of the test function and is already destroyed here, so the plug-ins
    // go after what was wired to them.
    VideoPluginLoader::destroy();
}

std::unique_ptr<MainWindow> tst_VideoCommands::makeWindow(bool camvex, const QString &excluded)
{
    // Has to match the plug-in loaded below, because plugin() searches by this name.
    m_pluginName = camvex ? QStringLiteral("Camvex") : QStringLiteral("TestCam");
    // The previous loader goes first, so the exclusion list is given to a new one. Both copies of
    // the test plug-in answer to the name "TestCam"; leaving out one library file decides whether
    // copy A or copy B is loaded.
    VideoPluginLoader::destroy();
    VideoPluginLoader *loader = VideoPluginLoader::instance({excluded});
    // Loading precedes the login, so the plug-ins are there when the window is built, fills its
    // device menu and connects to them.
    loader->loadPlugins(camvex ? QFileInfo(QStringLiteral(CAMVEX_PATH)).absolutePath()
                               : QStringLiteral(OPTRIX_TEST_PLUGIN_DIR));
    return logIn(QStringLiteral("Vera"));
}

QAction *tst_VideoCommands::deviceEntry(MainWindow *window, const QString &text) const
{
    // Returns the first visible match. A hidden entry counts as absent, which sends choose() to
    // its other routes.
    for (QAction *menuAction : window->menuBar()->actions())
        if (menuAction->text() == QLatin1String("Video Device"))
            for (QAction *action : menuAction->menu()->actions())
                if (action->text() == text && action->isVisible())
                    return action;
    return nullptr;
}

// Through the menu when it offers the entry; "TerminateError" as the device-removal question
// answered Yes brings it; any other text as a plug-in's name, as the start-up brings one back.
void tst_VideoCommands::choose(MainWindow *window, const QString &text)
{
    if (QAction *entry = deviceEntry(window, text)) {
        entry->trigger();
        return;
    }
    if (text == QLatin1String("TerminateError")) {
        // The question is asked inside the call below, so its answer has to be waiting already.
        m_answers << QMessageBox::Yes;
        // A failed QVERIFY returns from this helper alone. The calling test is marked as failed
        // but runs on to its next statement.
        QVERIFY(QMetaObject::invokeMethod(window, "deviceRemoved", Q_ARG(QString, QStringLiteral("CAPTURE")),
                                          Q_ARG(QString, QStringLiteral("dev0"))));
        return;
    }
    // An action on the stack is enough: the slot runs in this thread, before invokeMethod()
    // returns. "Nikon", which is in no menu, arrives this way.
    QAction action(text);
    QVERIFY(QMetaObject::invokeMethod(window, "videoAction", Q_ARG(QAction *, &action)));
}

void tst_VideoCommands::videoAction_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QString>("statusText");
    // The %1 in a call stands for the image path, which lies beyond the reach of this function and
    // is filled in by the test. Between "open" and the path comes the camera model, empty at a
    // first opening, hence the two blanks.
    QTest::addColumn<QStringList>("calls");
    const QString model = QStringLiteral("TestModel A");
    QTest::newRow("open") << QStringList{"TestCam"} << false << true << "TestCam" << model << "Help"
                          << QStringList{"A:open  %1"};
    // A failed opening still records the plug-in's name in VIDEO, while CAMERA stays empty.
    QTest::newRow("open fails") << QStringList{"TestCam"} << true << false << "TestCam" << "" << "Device init failed: TestCam"
                                << QStringList{"A:open  %1"};
    QTest::newRow("unknown name") << QStringList{"Nikon"} << false << false << "" << ""
                                  << "Device VideoInterface failed :Nikon" << QStringList();
    // Close stops the plug-in and keeps both names; Terminate, in the next row, closes it and
    // empties them. The log tells the two apart by "stop" and "close".
    QTest::newRow("close keeps the names") << QStringList{"TestCam", "Close"} << false << false << "TestCam" << model
                                           << "Help" << QStringList{"A:open  %1", "A:stop"};
    QTest::newRow("terminate empties them") << QStringList{"TestCam", "Terminate"} << false << false << "" << ""
                                            << "Help" << QStringList{"A:open  %1", "A:close"};
    QTest::newRow("terminate after an error") << QStringList{"TestCam", "TerminateError"} << false << false << "" << ""
                                              << "Help" << QStringList{"A:open  %1", "A:close"};
    QTest::newRow("close without a camera") << QStringList{"Close"} << false << false << "" << "" << "Help"
                                            << QStringList();
    // The recorder ends the camera as Terminate does, names included.
    QTest::newRow("recorder closes the camera") << QStringList{"TestCam", "Recorder"} << false << false << "" << ""
                                                << "Help" << QStringList{"A:open  %1", "A:close"};
    // The first session is stopped, not closed, so CAMERA still holds "TestModel A" and is handed
    // to the second opening.
    QTest::newRow("reopen hands over the model") << QStringList{"TestCam", "TestCam"} << false << true << "TestCam"
                                                 << model << "Help"
                                                 << QStringList{"A:open  %1", "A:stop", "A:open TestModel A %1"};
}

void tst_VideoCommands::videoAction()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, openFails);
    auto window = makeWindow();
    // Set between loading and choosing: the plug-in does not exist before makeWindow(), and
    // choosing it opens it.
    if (openFails)
        plugin()->setProperty("openResult", false);
    // Opening a camera fills cameraState with what the plug-in reports, yet zoom and focus have to
    // survive. They are noted here and compared after the opening.
    const double zoom = globalCalibration->cameraState.zoom;
    const double focus = globalCalibration->cameraState.focus;
    const QString imagePath = window->userSettings().imagePath;
    for (const QString &entry : std::as_const(entries))
        choose(window.get(), entry);

    QFETCH(bool, active);
    QCOMPARE(window->activeVideo() != nullptr, active);
    QTEST(window->userSettings().VIDEO, "video");
    QTEST(window->userSettings().CAMERA, "camera");
    QTEST(status(window.get()), "statusText");
    QFETCH(QStringList, calls);
    for (QString &call : calls)
        call = call.arg(imagePath);
    // Compares the whole list, so a superfluous call or a changed order fails as well as an absent
    // one.
    QCOMPARE(log(), calls);

    auto *bar = window->findChild<QToolBar *>(QStringLiteral("A-bar"));
    if (active) {
        // isVisibleTo() tells whether the bar would show if the window did, so it also holds while
        // the window itself is not on screen.
        QVERIFY(bar && bar->isVisibleTo(window.get()));
        QCOMPARE(window->toolBarArea(bar), Qt::TopToolBarArea);
        QVERIFY(!bar->isFloatable());
        const cameraInfos &state = globalCalibration->cameraState;
        QCOMPARE(state.cameraModel, QStringLiteral("TestModel A"));
        QCOMPARE(state.imageWidth, 320);
        QCOMPARE(state.values[1], 12);
        QCOMPARE(state.zoom, zoom);
        QCOMPARE(state.focus, focus);
        QCOMPARE(window->userSettings().comPort, 3);
        QVERIFY(window->windowTitle().contains(globalCalibration->operationName));
    } else {
        // Without an active camera the bar may be gone, hidden or out of the window's tool bar
        // areas; each of the three is accepted.
        QVERIFY(!bar || !bar->isVisibleTo(window.get()) || window->toolBarArea(bar) == Qt::NoToolBarArea);
    }
    // Opening a camera does not count as running video. That takes a "started" report or a first
    // frame, as other tests here show.
    QCOMPARE(window->scene()->videoRunning(), false);
}

void tst_VideoCommands::choosingTheSamePluginAgainRefitsOnItsFirstFrame()
{
    auto window = makeWindow();
    const QRectF before = window->mainView()->sceneRect();
    choose(window.get(), QStringLiteral("TestCam"));
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(Qt::red);
    // Emitted in the window's own thread, so the slot has finished when the next line looks at the
    // result.
    emit plugin()->streamimage(plugin(), &frame);
    // Opening while none was open leaves the scene rectangle alone.
    QCOMPARE(window->mainView()->sceneRect(), before);
    QVERIFY(window->scene()->videoRunning());

    choose(window.get(), QStringLiteral("TestCam"));
    // Choosing the open plug-in again resets the running flag. The view keeps its rectangle until
    // a frame arrives to fit it to.
    QVERIFY(!window->scene()->videoRunning());
    QCOMPARE(window->mainView()->sceneRect(), before);
    emit plugin()->streamimage(plugin(), &frame);
    QCOMPARE(window->mainView()->sceneRect(), QRectF(0, 0, 320, 240));
    // Only the first frame refits.
    QImage larger(400, 300, QImage::Format_RGB32);
    larger.fill(Qt::green);
    emit plugin()->streamimage(plugin(), &larger);
    // The 400 by 300 frame reaches the underlay, while the rectangle stays at the 320 by 240 of
    // the first frame.
    QCOMPARE(window->mainView()->sceneRect(), QRectF(0, 0, 320, 240));
    QCOMPARE(window->scene()->getUnderlayImage().size(), QSize(400, 300));
}

void tst_VideoCommands::snapshotNumbersReachOnlyAnOpenPluginWithTheSlot()
{
    // Leaves copy A out, so copy B is loaded, the one that logs snapshot numbers. The other tests
    // run on copy A, where init() turns a connection to an absent slot into a failure.
    auto window = makeWindow(false, QStringLiteral("TestCamA.so"));
    // The plug-in is loaded but not open, so the number must not reach it.
    emit window->snapshotSaved(1, QStringLiteral("/s/snap1.png"));
    QCOMPARE(log(), QStringList());
    choose(window.get(), QStringLiteral("TestCam"));
    emit window->snapshotSaved(2, QStringLiteral("/s/snap2.png"));
    // mid(1) skips the line written by the opening.
    QCOMPARE(log().mid(1), (QStringList{"B:snapshot 2 /s/snap2.png"}));
    choose(window.get(), QStringLiteral("Close"));
    emit window->snapshotSaved(3, QStringLiteral("/s/snap3.png"));
    QCOMPARE(log().mid(1), (QStringList{"B:snapshot 2 /s/snap2.png", "B:stop"}));
    // Opened again, it hears each number once.
    choose(window.get(), QStringLiteral("TestCam"));
    // Choosing the open plug-in a second time is where a connection made twice would show.
    choose(window.get(), QStringLiteral("TestCam"));
    emit window->snapshotSaved(4, QStringLiteral("/s/snap4.png"));
    // The first three lines are the opening, snapshot 2 and the stop. The filter then drops the
    // lines of both later openings, so a doubled connection would leave two entries here instead
    // of one.
    QCOMPARE(log().mid(3).filter(QStringLiteral("snapshot")), (QStringList{"B:snapshot 4 /s/snap4.png"}));
}

void tst_VideoCommands::framesReplaceTheUnderlay()
{
    auto window = makeWindow();
    choose(window.get(), QStringLiteral("TestCam"));
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(qRgb(10, 20, 30));
    // One odd pixel off the centre, so a mirrored or shifted picture would not compare equal to a
    // plain one.
    frame.setPixel(5, 7, qRgb(200, 100, 50));
    emit plugin()->streamimage(plugin(), &frame);
    // QImage compares the format along with the pixels, so the underlay is first brought to the
    // format of the frame.
    QCOMPARE(window->scene()->getUnderlayImage().convertToFormat(QImage::Format_RGB32), frame);

    // A null image, or none, changes nothing.
    QImage empty;
    emit plugin()->streamimage(plugin(), &empty);
    emit plugin()->streamimage(plugin(), nullptr);
    QCOMPARE(window->scene()->getUnderlayImage().convertToFormat(QImage::Format_RGB32), frame);
    // Live frames are shown without being saved; a frame without a sender, in the next test, is
    // stored.
    QCOMPARE(QDir(window->snapshotFolder()).entryList(QDir::Files), QStringList());
}

void tst_VideoCommands::nullSenderStoresASnapshot()
{
    auto window = makeWindow();
    QSignalSpy saved(window.get(), &MainWindow::fileSaved);
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(qRgb(0, 128, 255));
    // The first argument is the sender the slot is told about. Null means that no plug-in stands
    // behind the frame, and the window then writes it to the snapshot folder as well as showing
    // it.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "videoStreamImage", Q_ARG(void *, nullptr), Q_ARG(QImage *, &frame)));
    QCOMPARE(window->scene()->getUnderlayImage().convertToFormat(QImage::Format_RGB32), frame);
    QCOMPARE(saved.size(), 1);
    const QString path = saved.first().first().toString();
    QVERIFY(path.startsWith(window->snapshotFolder()));
    // The frame has a single colour, so one pixel read back from the file stands for the picture.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32).pixel(3, 3), frame.pixel(3, 3));
}

void tst_VideoCommands::snapshotOverItemsAsks_data()
{
    QTest::addColumn<bool>("withItems");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("itemsLeft");
    QTest::newRow("no items: no question") << false << QMessageBox::Yes << 0 << false;
    QTest::newRow("clear the items") << true << QMessageBox::Yes << 1 << false;
    QTest::newRow("update the image only") << true << QMessageBox::No << 1 << true;
    // Closing the box has the same effect as No: the items stay.
    QTest::newRow("box closed") << true << QMessageBox::Escape << 1 << true;
}

void tst_VideoCommands::snapshotOverItemsAsks()
{
    QFETCH(bool, withItems);
    QFETCH(QMessageBox::StandardButton, answer);
    auto window = makeWindow();
    choose(window.get(), QStringLiteral("TestCam"));
    // The layer owns the item from here on, so nothing in the test deletes it.
    if (withItems)
        (new BoxItem(QRectF(0, 0, 10, 10), Qt::blue))->setParentItem(window->scene()->itemsLayer());
    // Also queued in the row without items, where it stays unused.
    m_answers << answer;
    QImage shot(80, 60, QImage::Format_RGB32);
    shot.fill(Qt::yellow);
    emit plugin()->qimage(plugin(), &shot);
    // QTEST compares with the type of the column, which is int, so the size is converted.
    QTEST(int(m_questions.size()), "questions");
    if (!m_questions.isEmpty())
        QCOMPARE(m_questions.first().text, QStringLiteral("There are existing mesure items, what do you want to do?"));
    QTEST(window->scene()->hasItems(), "itemsLeft");
    // Checked in each row: the answer decides about the items, while the new picture is shown in
    // any case.
    QCOMPARE(window->scene()->getUnderlayImage().convertToFormat(QImage::Format_RGB32), shot);
}

void tst_VideoCommands::statusSlots_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("withSender");
    QTest::addColumn<QString>("statusText");
    // The value expected after the signal. It has to be read with the starting state: the
    // "started" rows begin with the video not running, the others with it running.
    QTest::addColumn<bool>("running");
    QTest::newRow("started") << "started" << true << "Video Module Started" << true;
    // Without a sender the report is dropped whole: the text stays at "Help" and the flag stays
    // off.
    QTest::newRow("started without sender") << "started" << false << "Help" << false;
    QTest::newRow("stopped") << "stopped" << true << "Video Module Stopped" << false;
    // Here the two effects part: the text is shown without a sender, but the running flag is left
    // as it was.
    QTest::newRow("stopped without sender") << "stopped" << false << "Video Module Stopped" << true;
    QTest::newRow("suspended") << "suspended" << true << "Video Module Suspended" << false;
    QTest::newRow("quitting") << "quitting" << true << "Video Module quitting" << true;
    QTest::newRow("error") << "errored" << true << "Video Module Error" << true;
    QTest::newRow("error without sender") << "errored" << false << "Help" << true;
    QTest::newRow("internal change") << "availableChanged" << true << "Video Module internal change" << true;
    QTest::newRow("file") << "simage" << true << "/img/a.png" << true;
    QTest::newRow("file without sender") << "simage" << false << "Help" << true;
}

void tst_VideoCommands::statusSlots()
{
    QFETCH(QString, slot);
    QFETCH(bool, withSender);
    auto window = makeWindow();
    VideoInterface *p = plugin();
    // Starting from true makes a slot that clears the flag visible, and one that leaves it alone
    // as well.
    if (slot != QLatin1String("started"))
        window->scene()->setVideoRunning(true);
    // The sender is an ordinary argument of the signal. Even with null here, the signal itself
    // still comes from the real plug-in.
    void *sender = withSender ? p : nullptr;
    cameraInfos infos;
    QString path = QStringLiteral("/img/a.png");
    QSignalSpy saved(window.get(), &MainWindow::fileSaved);
    if (slot == QLatin1String("started"))
        emit p->started(sender, &infos);
    else if (slot == QLatin1String("stopped"))
        emit p->stopped(sender);
    else if (slot == QLatin1String("suspended"))
        emit p->suspended(sender);
    else if (slot == QLatin1String("quitting"))
        emit p->quitting(sender);
    else if (slot == QLatin1String("errored"))
        emit p->errored(sender, 255);
    else if (slot == QLatin1String("availableChanged"))
        emit p->availableChanged(sender, &infos, true);
    else if (slot == QLatin1String("simage"))
        emit p->simage(sender, path);
    QTEST(status(window.get()), "statusText");
    QTEST(window->scene()->videoRunning(), "running");
    // A saved file is announced with or without a sender.
    QCOMPARE(saved.size(), slot == QLatin1String("simage") ? 1 : 0);
}

void tst_VideoCommands::commandMenuRunsOnTheActivePlugin()
{
    auto window = makeWindow();
    QMenu *commands = nullptr;
    for (QAction *menuAction : window->menuBar()->actions())
        if (menuAction->text() == QLatin1String("Video Command"))
            commands = menuAction->menu();
    QVERIFY(commands);
    // Given before the opening, because the menu is filled from this list when the plug-in becomes
    // active. "SEPARATOR" turns into a separator line instead of an entry.
    plugin()->setProperty("commands", QStringList{"Flip", "SEPARATOR", "Mirror"});
    choose(window.get(), QStringLiteral("TestCam"));
    QStringList texts;
    for (QAction *action : commands->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    QCOMPARE(texts, (QStringList{"Flip", "|", "Mirror"}));
    // The last entry is Mirror. It has to run under its own name, with the separator before it not
    // shifting the choice.
    commands->actions().last()->trigger();
    QCOMPARE(log().last(), QStringLiteral("A:run Mirror"));

    // After Close the menu is back to "none" and nothing reaches the plug-in.
    choose(window.get(), QStringLiteral("Close"));
    QCOMPARE(commands->actions().size(), 1);
    // Counted after Close, so the line logged by the stop is already included and any further line
    // comes from the trigger.
    const int calls = int(log().size());
    commands->actions().first()->trigger();
    QCOMPARE(log().size(), calls);
}

void tst_VideoCommands::pluginNamedAsACommand_data()
{
    // The key joins the translation context and the source text with a bar.
    QTest::addColumn<QString>("command");
    QTest::newRow("Close") << "MainWindow|Close";
    QTest::newRow("Terminate") << "MainWindow|Terminate";
}

// A command translated as the plug-in's name leaves the plug-in's entry to the plug-in: each entry,
// clicked in the menu bar's menu, does its own.
void tst_VideoCommands::pluginNamedAsACommand()
{
    QFETCH(QString, command);
    // Installed while the window lives: it goes with its destructor.
    TableTranslator translator({{command, QStringLiteral("TestCam")}});
    // Installed before the window is built, so the command's entry gets the translated text. The
    // translator is declared before the window and is therefore destroyed after it.
    QCoreApplication::installTranslator(&translator);
    // The entries are clicked with the mouse, so the window has to be on the screen.
    auto window = shown(makeWindow());
    QVERIFY(window);
    QMenu *devices = nullptr;
    for (QAction *menuAction : window->menuBar()->actions())
        if (menuAction->text() == QLatin1String("Video Device"))
            devices = menuAction->menu();
    QVERIFY(devices);

    // The plug-ins come after the commands.
    QAction *plugin = nthEntry(devices, QStringLiteral("TestCam"), 1);
    QVERIFY(plugin);
    QVERIFY(clickInMenuBar(window->menuBar(), devices, plugin));
    QVERIFY(window->activeVideo());
    QCOMPARE(log().size(), 1);
    QVERIFY2(log().first().startsWith(QLatin1String("A:open")), qPrintable(log().first()));
    // Positions count from 0 among the entries with this text: 0 is the translated command, 1 was
    // the plug-in.
    QAction *commandEntry = nthEntry(devices, QStringLiteral("TestCam"), 0);
    QVERIFY(commandEntry);
    QVERIFY(clickInMenuBar(window->menuBar(), devices, commandEntry));
    QVERIFY(!window->activeVideo());
    // The opening and one more line. Close logs "stop" and Terminate logs "close", so the count is
    // 2 for both rows.
    QCOMPARE(log().size(), 2);
}

void tst_VideoCommands::eachReceiverWiredOnceAndAgainAfterARebuild()
{
    auto window = makeWindow();
    VideoInterface *p = plugin();
    // Default settings: the image library and focus stacking pages exist.
    auto counts = [p] {
        // Counts the connections on the plug-in's side, so it needs no knowledge of who is
        // listening. The order here is the order of the expected numbers below.
        return QList<int>{ReceiverCount::of(p, SIGNAL(started(void *, cameraInfos *))),
                          ReceiverCount::of(p, SIGNAL(stopped(void *))),
                          ReceiverCount::of(p, SIGNAL(valuechange(void *, QString, QVariant))),
                          ReceiverCount::of(p, SIGNAL(streamimage(void *, QImage *))),
                          ReceiverCount::of(p, SIGNAL(zoomchange(void *, double))),
                          ReceiverCount::of(p, SIGNAL(qimage(void *, QImage *)))};
    };
    // started/stopped: window, tools page, second view, image library, focus stacking.
    const QList<int> expected{5, 5, 2, 1, 1, 1};
    QCOMPARE(counts(), expected);
    // The rebuild replaces optional pages that listen to the plug-in. A page connected again
    // beside its predecessor would raise the 5, and one left unconnected would lower it.
    window->rebuildOptionalToolBars();
    QCOMPARE(counts(), expected);
    // Done twice, so that the new pages of the first rebuild are themselves replaced once.
    window->rebuildOptionalToolBars();
    QCOMPARE(counts(), expected);
}

void tst_VideoCommands::lastFrameOutlivesThePlugin()
{
    auto window = makeWindow();
    choose(window.get(), QStringLiteral("TestCam"));
    // On the heap, so the test can free the picture while the window still shows it.
    auto frame = std::make_unique<QImage>(32, 32, QImage::Format_RGB32);
    frame->fill(qRgb(1, 2, 3));
    // copy() is deep, so the reference does not depend on the buffer rewritten and freed below.
    const QImage copy = frame->copy();
    emit plugin()->streamimage(plugin(), frame.get());
    // The plug-in's buffer is rewritten, then the plug-in goes.
    frame->fill(qRgb(9, 9, 9));
    frame.reset();
    choose(window.get(), QStringLiteral("Terminate"));
    // With the library unloaded, a picture still tied to the plug-in's memory could not be shown;
    // the underlay has to be the scene's own.
    VideoPluginLoader::instance()->unloadAll();
    QCOMPARE(window->scene()->getUnderlayImage().convertToFormat(QImage::Format_RGB32), copy);
    window->mainView()->viewport()->repaint();
}

void tst_VideoCommands::queuedFrameOfAnUnloadedPluginIsIgnored()
{
    auto window = makeWindow();
    choose(window.get(), QStringLiteral("TestCam"));
    const QImage before = window->scene()->getUnderlayImage();
    // Taken before the thread starts, which leaves the loader to this thread.
    VideoInterface *p = plugin();
    // Deleted below before the queue is processed, so the waiting call carries a pointer that must
    // no longer be read.
    auto *frame = new QImage(16, 16, QImage::Format_RGB32);
    frame->fill(Qt::black);
    // Emitted off the GUI thread: the call waits in the window's queue.
    std::thread([p, frame] { emit p->streamimage(p, frame); }).join();
    // The camera is ended while the call still waits, so whatever ignores the frame has to work at
    // delivery time, not when the signal is emitted.
    choose(window.get(), QStringLiteral("Terminate"));
    VideoPluginLoader::instance()->unloadAll();
    delete frame;
    // The turn of the queue in which the waiting call would arrive.
    QCoreApplication::processEvents();
    QCOMPARE(window->scene()->getUnderlayImage(), before);
}

void tst_VideoCommands::cleanUpCutsThePluginsFirst()
{
    auto window = makeWindow();
    choose(window.get(), QStringLiteral("TestCam"));
    // Becomes null when the plug-in is deleted, which the check after the clean-up relies on.
    QPointer<QObject> p = plugin();
    // The plug-in reports "quitting" while it goes: the window must not hear it.
    window->CleanUP();
    QVERIFY(p.isNull());
    // Stopped, closed and then deleted, in this order; mid(1) skips the opening.
    QCOMPARE(log().mid(1), (QStringList{"A:stop", "A:close", "A:delete"}));
    // A "quitting" report that came through would have left "Video Module quitting" on the status
    // bar.
    QVERIFY(!status(window.get()).startsWith(QLatin1String("Video Module")));
    QVERIFY(!window->activeVideo());
}

void tst_VideoCommands::virtualWorkshopRefitsTheNextFrame()
{
    auto window = makeWindow();
    QAction *workshop = window->shortcutAction(QStringLiteral("V-Workshop"));
    QVERIFY(workshop->isVisible());
    choose(window.get(), QStringLiteral("TestCam"));
    // The same action switches the mode on and, triggered again below, off; the setting follows as
    // 1 and 0.
    workshop->trigger();
    QVERIFY(window->mainView()->workshopMode());
    QCOMPARE(window->userSettings().VWorkshop, 1);
    QImage frame(100, 50, QImage::Format_RGB32);
    frame.fill(Qt::white);
    emit plugin()->streamimage(plugin(), &frame);
    // Factor 1: a frame's width and height of margin on each side.
    QCOMPARE(window->mainView()->sceneRect(), QRectF(-100, -50, 300, 150));
    // Switching back asks for a refit too, although the frame size is unchanged: the rectangle
    // shrinks from 300 by 150 to the bare 100 by 50.
    workshop->trigger();
    QCOMPARE(window->userSettings().VWorkshop, 0);
    emit plugin()->streamimage(plugin(), &frame);
    QCOMPARE(window->mainView()->sceneRect(), QRectF(0, 0, 100, 50));
}

void tst_VideoCommands::camvexOnTheSimulatedCamera()
{
    auto window = makeWindow(true);
    QVERIFY(deviceEntry(window.get(), QStringLiteral("Camvex")));
    QVERIFY(deviceEntry(window.get(), QStringLiteral("Recorder")));
    // Set before the opening, since the bar is placed in this area then. The search further down
    // finds the bar by this same area.
    window->userSettings().videoBarArea = Qt::BottomToolBarArea;
    const double zoom = globalCalibration->cameraState.zoom;
    const double focus = globalCalibration->cameraState.focus;
    // The block camera's port question comes first; the operator closes it: no block camera.
    ModalCloser closer(QStringLiteral("Visca Config"));
    // Returns after the port question has been closed by the timer, since the dialog blocks inside
    // this call.
    choose(window.get(), QStringLiteral("Camvex"));
    closer.stop();
    // Exactly one: the question was asked, and it was not repeated once closed.
    QCOMPARE(closer.closed.size(), 1);
    QVERIFY(window->activeVideo());
    QCOMPARE(window->userSettings().VIDEO, QStringLiteral("Camvex"));
    QCOMPARE(window->userSettings().CAMERA, QStringLiteral("Simulated Camera"));
    QCOMPARE(globalCalibration->cameraState.cameraModel, QStringLiteral("Simulated Camera"));
    QCOMPARE(globalCalibration->cameraState.moduleName, QStringLiteral("Camvex"));
    QCOMPARE(globalCalibration->cameraState.zoom, zoom);
    QCOMPARE(globalCalibration->cameraState.focus, focus);
    QToolBar *bar = nullptr;
    for (QToolBar *candidate : window->findChildren<QToolBar *>())
        if (window->toolBarArea(candidate) == Qt::BottomToolBarArea)
            bar = candidate;
    QVERIFY(bar);
    QAction *start = withText(bar->actions(), QLatin1String("&Start"));
    QVERIFY(start);
    start->trigger();
    // Frames come in their own time. The macro keeps the event loop turning while it waits, and 30
    // seconds is the limit, not the usual duration.
    QTRY_VERIFY_WITH_TIMEOUT(window->scene()->videoRunning(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(window->scene()->getUnderlayImage().size(), QSize(640, 480), 30000);
    choose(window.get(), QStringLiteral("Terminate"));
    QVERIFY(!window->activeVideo());
    QCOMPARE(window->userSettings().VIDEO, QString());
    QVERIFY(!bar->isVisibleTo(window.get()));
}

// F6 given to About while the camera's tool bar holds it for Stop: the dialog names Stop as the
// key is typed, keeps what was typed, and the message after OK names the key both now hold.
void tst_VideoCommands::keyOfTheCameraBarNamedInTheShortcuts()
{
    auto window = makeWindow(true);
    ModalCloser closer(QStringLiteral("Visca Config"));
    choose(window.get(), QStringLiteral("Camvex"));
    closer.stop();
    QVERIFY(window->activeVideo());
    // Drops whatever was asked during the opening, so the count below covers the shortcuts alone.
    m_questions.clear();
    QStringList notes;
    runCommand<settings>(window.get(), QStringLiteral("Shortcuts"), [&notes](settings *dialog) {
        auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        auto *note = dialog->findChild<QLabel *>(QStringLiteral("labelHeldBy"));
        QVERIFY(tree && field && note);
        // The rows sit below group rows, so the search has to be recursive.
        const auto rows = tree->findItems(QStringLiteral("About"), Qt::MatchExactly | Qt::MatchRecursive, 0);
        QCOMPARE(rows.size(), 1);
        tree->setCurrentItem(rows.first());
        QVERIFY(note->text().isEmpty());
        QTest::keyClicks(field, QStringLiteral("F6"));
        notes << note->text();
        // Leaves "F" in the field, which is no key of any action, so the note is emptied. Typing
        // "6" afterwards gives F6 again, provided the field kept the "F".
        QTest::keyClick(field, Qt::Key_Backspace);
        notes << note->text();
        QTest::keyClicks(field, QStringLiteral("6"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK")), Qt::LeftButton);
    });
    QCOMPARE(notes, (QStringList{QStringLiteral("F6 is already held by: Stop"), QString()}));
    // The conflict is reported, not prevented: About receives F6 although Stop holds it.
    QCOMPARE(window->shortcutAction(QStringLiteral("About"))->shortcut(), QKeySequence(Qt::Key_F6));
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().text,
             QStringLiteral("Shortcuts Updated\nThese keys belong to several actions and do nothing: F6 (About, Stop)"));
}

// Closed with the camera open, the next start without the login dialog opens the camera again
// and asks nothing: the camera's questions become notes on the status bar.
void tst_VideoCommands::unattendedStartAfterTheCameraAsksNothing()
{
    // Without a title it closes any modal window, so an unexpected question is listed as a failure
    // instead of blocking the run.
    ModalCloser closer;
    QStringList &modals = closer.closed;
    {
        auto window = makeWindow(true);
        choose(window.get(), QStringLiteral("Camvex"));
        QVERIFY(window->activeVideo());
        // Closed without Terminate, so the settings still name Camvex as the camera to bring back.
        // The block then ends and destroys the window before its plug-ins are unloaded.
        QVERIFY(window->close());
    }
    // With someone there, the port question is asked.
    QCOMPARE(modals, QStringList{"Visca Config"});
    modals.clear();

    // Loads the plug-ins afresh, as a new start of the program would. makeWindow() is not used
    // here because it goes through the login.
    VideoPluginLoader::destroy();
    VideoPluginLoader::instance({QStringLiteral("TestCamB.so")})
        ->loadPlugins(QFileInfo(QStringLiteral(CAMVEX_PATH)).absolutePath());
    MainWindow::setLoginScript({});
    // Names the user, so the constructor gets by without the dialog. It is removed right after the
    // window is built, which keeps later tests on the ordinary login.
    qputenv("OPTRIX_LOGIN_USER", "Vera");
    auto window = std::make_unique<MainWindow>(QStringLiteral("en"), QString());
    qunsetenv("OPTRIX_LOGIN_USER");
    closer.stop();
    QCOMPARE(modals, QStringList());
    QVERIFY(window->activeVideo());
    QCOMPARE(window->userSettings().VIDEO, QStringLiteral("Camvex"));
    // The title of the question that would have been asked now appears in the status text.
    QVERIFY2(status(window.get()).contains(QStringLiteral("Visca Config")), qPrintable(status(window.get())));
}

void tst_VideoCommands::f5RunsOneCommandBesideTheCameraBar_data()
{
    QTest::addColumn<bool>("focusInTheBar");
    QTest::newRow("focus on the view") << false;
    QTest::newRow("focus in the camera bar") << true;
}

// "MM-Fullscreen" and the camera's Start both come with F5: with the camera's tool bar in the
// main window, F5 runs exactly one command, whatever has the focus.
void tst_VideoCommands::f5RunsOneCommandBesideTheCameraBar()
{
    QFETCH(bool, focusInTheBar);
    ModalCloser closer;
    auto window = makeWindow(true);
    choose(window.get(), QStringLiteral("Camvex"));
    closer.stop();
    QVERIFY(window->activeVideo());
    window->show();
    // Focus and shortcuts belong to the active window, so the test waits until this one is active
    // before it presses a key.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    // The camera's bar is recognised by a spin box it contains, independent of the area it is
    // docked in.
    QToolBar *bar = nullptr;
    for (QToolBar *candidate : window->findChildren<QToolBar *>())
        if (candidate->findChild<QSpinBox *>(QStringLiteral("frequencySpinBox")))
            bar = candidate;
    QVERIFY(bar);
    QAction *start = withText(bar->actions(), QLatin1String("&Start"));
    QAction *fullscreen = withText(window->findChildren<QAction *>(), QLatin1String("MM-Fullscreen"));
    QVERIFY(start && fullscreen);
    QCOMPARE(fullscreen->shortcut(), QKeySequence(Qt::Key_F5));

    QWidget *target = window->mainView()->viewport();
    // The spin box takes keys itself, which makes it the harder case for a shortcut of the main
    // window.
    if (focusInTheBar)
        target = bar->findChild<QSpinBox *>(QStringLiteral("frequencySpinBox"));
    target->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(target->hasFocus());

    // The spies watch the two actions directly, so it does not matter what each command does when
    // it runs.
    QSignalSpy started(start, &QAction::triggered);
    QSignalSpy shown(fullscreen, &QAction::triggered);
    QTest::keyClick(target, Qt::Key_F5);
    // Two shortcuts on one key would both be refused as ambiguous: none would run.
    QCOMPARE(started.count() + shown.count(), 1);
    // With the sum at 1, this settles that the full-screen command ran and the camera's Start did
    // not.
    QCOMPARE(shown.count(), 1);
}

void tst_VideoCommands::recorderHidesTheWindowUntilExit_data()
{
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("Exit") << false;
    QTest::newRow("closed by the window manager while recording") << true;
}

// The main window steps aside for the recorder and comes back when it ends; the recorder goes
// at the next turn of the event loop, not inside its own signal.
void tst_VideoCommands::recorderHidesTheWindowUntilExit()
{
    QFETCH(bool, byClosing);
    auto window = makeWindow();
    // The window has to be really visible first, or its hiding would prove nothing.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Brings up the results table, so that its hiding along with the window can be checked.
    window->tableView();
    choose(window.get(), QStringLiteral("TestCam"));
    choose(window.get(), QStringLiteral("Recorder"));
    // Turns null once the recorder is deleted, which lets the test tell "closed" from "gone".
    QPointer<recorderClass> recorder = window->recorderWindow();
    QVERIFY(recorder);
    QCOMPARE(recorder->parentWidget(), window.get());
    QVERIFY(recorder->isVisible());
    QVERIFY(!window->isVisible());
    QVERIFY(!resultsTable()->isVisible());
    QVERIFY(!window->activeVideo());

    if (byClosing) {
        recorder->run();
        QVERIFY(recorder->isRecording());
        QVERIFY(recorder->close());
        // The first two entries date from before run(). Closing while recording has to add a
        // "stop" of its own accord.
        QCOMPARE(m_recorderLog->calls.mid(2), (QStringList{"run", "stop"}));
    } else {
        // Exit is taken by position: the last entry of the first menu.
        QMenu *file = recorder->menuBar()->actions().value(0)->menu();
        file->actions().constLast()->trigger();
    }
    QVERIFY(window->isVisible());
    // The window has let go of the recorder already, although the object still exists for the
    // moment.
    QVERIFY(!window->recorderWindow());
    QVERIFY(recorder); // still delivering its signal
    // Runs the deferred deletions by themselves. They would otherwise wait for an event loop, and
    // a test function has none running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!recorder);
    QVERIFY(!m_recorderLog->engineAlive);

    // A second recorder starts afresh.
    choose(window.get(), QStringLiteral("Recorder"));
    QVERIFY(window->recorderWindow());
    QVERIFY(!window->isVisible());
}

void tst_VideoCommands::recorderOpenAtTheCleanUpIsStopped()
{
    auto window = makeWindow();
    choose(window.get(), QStringLiteral("Recorder"));
    window->recorderWindow()->run();
    window->CleanUP();
    // Three entries are skipped: the two from the start and the "run". The engine has to be
    // stopped before it is deleted, and the shared log outlives it to show this.
    QCOMPARE(m_recorderLog->calls.mid(3), (QStringList{"stop", "delete"}));
}

void tst_VideoCommands::deviceRemoval_data()
{
    QTest::addColumn<bool>("cameraOpen");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    // Title and text of the question joined by a bar; an empty string means that nothing is asked.
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("capture, terminate") << true << "CAPTURE" << QMessageBox::Yes
                                        << "DEVICEREMOVE|CAPTURE\nTerminate Acquisition ?" << false;
    QTest::newRow("capture, go on") << true << "CAPTURE" << QMessageBox::No
                                    << "DEVICEREMOVE|CAPTURE\nTerminate Acquisition ?" << true;
    QTest::newRow("network, terminate") << true << "NETWORK" << QMessageBox::Yes
                                        << "DEVICEREMOVE|NETWORK\nTerminate Acquisition ?" << false;
    // Without an open camera there is nothing to terminate, so the text is the bare word and the
    // box offers Ok alone.
    QTest::newRow("serial port, no camera") << false << "COM" << QMessageBox::Ok << "DEVICEREMOVE|COM" << false;
    // This kind of device raises no question, so the queued Yes stays unused and the camera stays
    // open.
    QTest::newRow("usb device") << true << "USB" << QMessageBox::Yes << "" << true;
}

void tst_VideoCommands::deviceRemoval()
{
    QFETCH(bool, cameraOpen);
    QFETCH(QString, word);
    QFETCH(QMessageBox::StandardButton, answer);
    auto window = makeWindow();
    if (cameraOpen)
        choose(window.get(), QStringLiteral("TestCam"));
    (new BoxItem(QRectF(0, 0, 10, 10), Qt::blue))->setParentItem(window->scene()->itemsLayer());
    QImage frame(48, 32, QImage::Format_RGB32);
    frame.fill(qRgb(40, 50, 60));
    // Sent with the plug-in as sender, so the frame is shown as a live one, also in the row where
    // no camera is open.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "videoStreamImage", Q_ARG(void *, plugin()), Q_ARG(QImage *, &frame)));
    // Read before the removal, as the value to expect when the camera is not ended.
    const QString video = window->userSettings().VIDEO;
    m_answers << answer;
    emit window->systemNotifier()->deviceRemoved(word, QStringLiteral("dev0"));

    QStringList asked;
    for (const OperatorQuestion &q : std::as_const(m_questions))
        asked << q.title + QLatin1Char('|') + q.text;
    QFETCH(QString, question);
    QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});
    if (!m_questions.isEmpty())
        QCOMPARE(m_questions.first().buttons, cameraOpen ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
    QFETCH(bool, stillOpen);
    QCOMPARE(window->activeVideo() != nullptr, stillOpen);
    // VIDEO is emptied when a camera was open and the answer ended it. In the other rows it keeps
    // the earlier text.
    QCOMPARE(window->userSettings().VIDEO, cameraOpen && !stillOpen ? QString() : video);
    // Items, their rows and the last frame stay whatever the answer.
    QVERIFY(window->scene()->hasItems());
    QCOMPARE(window->scene()->getUnderlayImage().convertToFormat(QImage::Format_RGB32), frame);
}

void tst_VideoCommands::powerReportsReachTheTitle()
{
    auto window = makeWindow();
    SystemNotifier *notifier = window->systemNotifier();
    QCOMPARE(window->powerStatusText(), QStringLiteral(" ACDC_POWER"));
    // The power text starts with a blank of its own, hence the two after the dash. "[*]" is Qt's
    // placeholder for the mark of unsaved changes, and windowTitle() returns it as it stands.
    QVERIFY(window->windowTitle().endsWith(QLatin1String(" -  ACDC_POWER[*]")));
    // A percentage that arrives while on mains power reads as charging.
    emit notifier->batteryPercentChanged(95);
    QVERIFY2(window->windowTitle().endsWith(QLatin1String(" -  BATTERY charging % 95[*]")), qPrintable(window->windowTitle()));
    // Carries no percentage: the 95 of the previous report has to be remembered, and "charging"
    // goes.
    emit notifier->powerSourceChanged(false);
    QCOMPARE(window->powerStatusText(), QStringLiteral(" BATTERY % 95"));
    emit notifier->batteryPercentChanged(94);
    QVERIFY(window->windowTitle().endsWith(QLatin1String(" -  BATTERY % 94[*]")));
}

void tst_VideoCommands::keptAwakeUntilTheCleanUp()
{
    auto window = makeWindow();
    // Guarded, because the clean-up deletes the notifier while the test still refers to it.
    QPointer<SystemNotifier> notifier = window->systemNotifier();
    QVERIFY(notifier && notifier->keepingAwake());
    window->CleanUP();
    QVERIFY(notifier.isNull());
    // After the clean-up the window hands out null, so a caller has to check the pointer.
    QVERIFY(!window->systemNotifier());
}

QTEST_MAIN(tst_VideoCommands)
#include "tst_videocommands.moc"
