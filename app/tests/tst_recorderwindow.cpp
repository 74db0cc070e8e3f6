/*
 * Drives a recorder window through its menus, its timer slot and its ways of closing, and compares
 * what it shows with what its engine was told. Before each test a new home folder, call log, clock
 * value and question handler are put in place, so a window built afterwards meets the scripted
 * engine. A test scripts results through the log, moves the clock, ticks, and then reads the log,
 * the title, the menu and the questions put to the operator. Three tests swap the scripted engine
 * for the capture engine on the simulated camera.
 */
#include "asfpreview.h"
#include "menuentries.h"
#include "fakerecorderengine.h"
#include "config/asfsettingsdialog.h"
#include "questionlog.h"
#include "video/recorderclass.h"
#include "dsutils.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>

// The recorder window over a scripted engine and a hand-moved clock.
class tst_RecorderWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void builtIdle();
    void runAndStop();
    void eachRunOffersTheFormatPage();
    void recordingLimit_data();
    void recordingLimit();
    void failedSetUpSaysWhy();
    void sizeTheEncoderRefusesStaysInTheDialog_data();
    void sizeTheEncoderRefusesStaysInTheDialog();
    void moviesAreNumberedPastExistingFiles();
    void devicesChosenWhileIdle();
    void settingsReachTheNextRun();
    void endedByTheEngineTellsTheOperator();
    void closingWhileRecordingStopsAndExits();
    void windowDestroyedByAnotherClientStopsAndExits();
    void destructionStopsTheEngine();
    void resizeMovesThePreview();
    void realEngineOffersTheFormatPageAtEachRun();
    void overLongMoviePathFailsTheSetUp();

private:
    std::unique_ptr<recorderClass> makeWindow();
    QAction *fileEntry(recorderClass *window, const QString &text) const;
    // One 2 s tick of the window's timer at the clock's current time.
    void tick(recorderClass *window) { QMetaObject::invokeMethod(window, "OnTimer"); }

    // Replacing it in init deletes the folder of the test before, with all it holds.
    std::unique_ptr<QTemporaryDir> m_home;
    // Shared with the engines the factory makes, so the calls can still be read after a window has
    // deleted its engine.
    std::shared_ptr<FakeRecorderLog> m_log;
    // The window reads it through the lambda set in init, so scripted time passes only when a test
    // changes it.
    DurationAlarmClass::Ticks m_now = 0;
    QList<OperatorQuestion> m_questions;
};

constexpr DurationAlarmClass::Ticks second = DurationAlarmClass::ticksPerSecond;

// Both paths are set before a window exists, since the standard locations are worked out from
// them. The engine and clock lambdas hold this object and read m_log and m_now when called, so
// moving the clock takes effect without setting it again.
void tst_RecorderWindow::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", m_home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/config")).toUtf8());
    m_log = std::make_shared<FakeRecorderLog>();
    m_now = 1000 * second;
    recorderClass::setEngineFactory([this] { return std::make_unique<FakeRecorderEngine>(m_log); });
    recorderClass::setClock([this] { return std::optional<DurationAlarmClass::Ticks>(m_now); });
    recordQuestions(m_questions);
}

// The lambdas hold this object and the handler records into m_questions, so all three are taken
// out after each test. The test's window is a local and is already gone by then.
void tst_RecorderWindow::cleanup()
{
    recorderClass::setEngineFactory({});
    recorderClass::setClock({});
    setAskOperatorHandler({});
}

std::unique_ptr<recorderClass> tst_RecorderWindow::makeWindow()
{
    return std::make_unique<recorderClass>();
}

QAction *tst_RecorderWindow::fileEntry(recorderClass *window, const QString &text) const
{
    return entry(window->menuBar()->actions().value(0)->menu(), text);
}

namespace {

// Separators become "-", so one comparison covers the entries, their order and their grouping.
QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Which of Run, Stop, Settings, Properties, Devices, Audio, Exit the operator can reach.
QString enabled(const recorderClass *window)
{
    // Separators are passed over, so the File menu gives seven marks in menu order: with only Run
    // and Exit reachable the result would be 1000001.
    QString s;
    const QMenu *file = window->menuBar()->actions().value(0)->menu();
    for (const QAction *action : file->actions())
        if (!action->isSeparator())
            s += action->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Read by position, 1010111 leaves Stop and Properties out of reach. The recording string is its
// exact complement: only those two can be reached.
const QString idleControls = QStringLiteral("1010111");      // Run Stop Settings Properties Devices Audio Exit
const QString recordingControls = QStringLiteral("0101000");

} // namespace

void tst_RecorderWindow::builtIdle()
{
    auto window = makeWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Tool QtGrabdex_ASF : CamA"));
    QCOMPARE(window->size(), QSize(960, 540));
    QVERIFY(window->isWindow());
    // Without this hint Qt adds the usual title bar buttons itself, so the absent hints below mean
    // something only together with it.
    QVERIFY(window->windowFlags() & Qt::CustomizeWindowHint);
    for (Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint})
        QVERIFY(!(window->windowFlags() & hint));

    QCOMPARE(window->menuBar()->actions().size(), 1);
    QMenu *file = window->menuBar()->actions().value(0)->menu();
    QCOMPARE(file->title(), QStringLiteral("File"));
    QCOMPARE(entries(file), (QStringList{"Run", "Stop", "-", "Settings", "Properties", "-", "Devices", "Audio", "-", "Exit"}));
    QCOMPARE(entries(fileEntry(window.get(), QStringLiteral("Devices"))->menu()), (QStringList{"CamA", "CamB"}));
    QCOMPARE(entries(fileEntry(window.get(), QStringLiteral("Audio"))->menu()), (QStringList{"MicA", "MicB"}));
    // The entry carries the device's position in the list as its data: CamB, the second, has 1.
    QCOMPARE(fileEntry(window.get(), QStringLiteral("Devices"))->menu()->actions().at(1)->data().toInt(), 1);
    QCOMPARE(fileEntry(window.get(), QStringLiteral("Exit"))->statusTip(), QStringLiteral("Exit the application"));
    QCOMPARE(fileEntry(window.get(), QStringLiteral("Run"))->statusTip(), QStringLiteral("Start ASF recording"));
    QCOMPARE(fileEntry(window.get(), QStringLiteral("Settings"))->statusTip(), QStringLiteral("Settings"));
    QCOMPARE(fileEntry(window.get(), QStringLiteral("Properties"))->statusTip(), QStringLiteral("Properties"));
    QCOMPARE(enabled(window.get()), idleControls);

    // Attached after construction, so the one signal counted comes from showRecorder.
    QSignalSpy started(window.get(), &recorderClass::recorderStarted);
    window->showRecorder();
    QVERIFY(window->isVisible());
    QCOMPARE(started.count(), 1);
    // Building and showing the window makes none of the logged engine calls; they begin with a
    // run.
    QVERIFY(m_log->calls.isEmpty());
}

void tst_RecorderWindow::runAndStop()
{
    auto window = makeWindow();
    fileEntry(window.get(), QStringLiteral("Run"))->trigger();
    // A run makes three calls in this order. failedSetUpSaysWhy relies on it too: a refusal at
    // init keeps run from being called.
    QCOMPARE(m_log->calls, (QStringList{"set", "init", "run"}));
    QVERIFY(window->isRecording());
    QCOMPARE(window->windowTitle(), QStringLiteral("ASF generation : CamA"));
    QCOMPARE(enabled(window.get()), recordingControls);
    // The right and bottom edges are inclusive: a 960 x 540 window gives 960 - 1 = 959 and 540 - 1
    // = 539.
    const RecorderEngine::Setup setup = m_log->setups.value(0);
    QCOMPARE(setup.videoDevice, QStringLiteral("CamA"));
    QCOMPARE(setup.audioDevice, QStringLiteral("MicA"));
    // The window's frame at construction, below a band for the menu bar.
    QCOMPARE((QList<int>{setup.left, setup.top, setup.right, setup.bottom}), (QList<int>{0, 32, 959, 539}));
    QCOMPARE(setup.previewMode, 1);
    QCOMPARE(m_log->lastParameters.recordingLimit, 1u);
    QCOMPARE(m_log->lastParameters.width, 1920u);

    // A disabled action ignores trigger, so this has to come between Run and Stop, while
    // Properties is enabled.
    fileEntry(window.get(), QStringLiteral("Properties"))->trigger();
    QCOMPARE(m_log->calls.last(), QStringLiteral("filter page"));

    fileEntry(window.get(), QStringLiteral("Stop"))->trigger();
    QCOMPARE(m_log->calls.last(), QStringLiteral("stop"));
    QVERIFY(!window->isRecording());
    QCOMPARE(window->windowTitle(), QStringLiteral("Tool QtGrabdex_ASF : CamA"));
    QCOMPARE(enabled(window.get()), idleControls);
    QVERIFY(m_log->engineAlive); // kept for the next run
}

// The engine shows the capture format page when it is given the window: at every run.
void tst_RecorderWindow::eachRunOffersTheFormatPage()
{
    auto window = makeWindow();
    for (int i = 0; i < 3; ++i) {
        window->run();
        window->stop();
    }
    // There is one owner per run although no delete is logged: the kept engine is given the window
    // again each time, not just when it is made.
    QCOMPARE(m_log->owners.size(), 3);
    for (const QPointer<QWidget> &owner : std::as_const(m_log->owners))
        QCOMPARE(owner.data(), static_cast<QWidget *>(window.get()));
    QCOMPARE(m_log->calls.count(QStringLiteral("delete")), 0);
}

void tst_RecorderWindow::recordingLimit_data()
{
    QTest::addColumn<uint>("limit");
    QTest::addColumn<int>("seconds");
    // The index is the stored limit: 2 stands for 10 minutes, which the row turns into 10 * 60 =
    // 600 s.
    const int minutes[] = {1, 5, 10, 15, 20, 30, 45, 60};
    for (uint i = 0; i < 8; ++i)
        QTest::addRow("%u: %d min", i, minutes[i]) << i << minutes[i] * 60;
    // Values outside the table, here 8 and 0xffffffff, are expected to act as one minute.
    QTest::newRow("8 after an edited record") << 8u << 60;
    QTest::newRow("none chosen in the dialog") << 0xffffffffu << 60;
}

// The 2 s ticks see the alarm at the first tick at or after it.
void tst_RecorderWindow::recordingLimit()
{
    QFETCH(uint, limit);
    QFETCH(int, seconds);
    // The engine's record is the window's starting point.
    m_log->defaults.recordingLimit = limit;
    auto window = makeWindow();
    const DurationAlarmClass::Ticks start = m_now;
    window->run();
    QCOMPARE(m_log->lastParameters.recordingLimit, limit);
    // No tick before the limit may stop the recording. For 60 s these are t = 2 to 58, 29 ticks; a
    // stop at any of them fails with its time.
    for (int t = 2; t < seconds; t += 2) {
        m_now = start + t * second;
        tick(window.get());
        if (!window->isRecording())
            QFAIL(qPrintable(QStringLiteral("stopped after %1 s").arg(t)));
    }
    // The clock now stands exactly at the limit, start + 60 s in the first row, and this one tick
    // has to end the run.
    m_now = start + DurationAlarmClass::Ticks(seconds) * second;
    tick(window.get());
    QVERIFY(!window->isRecording());
    QCOMPARE(m_log->calls.last(), QStringLiteral("stop"));
}

// A set-up the engine refuses tells the operator why; the window stays idle with every entry,
// and the next run may start.
void tst_RecorderWindow::failedSetUpSaysWhy()
{
    auto window = makeWindow();
    m_log->initResult = -1;
    m_log->initFailure = QStringLiteral("no camera is named \"CamA\"");
    fileEntry(window.get(), QStringLiteral("Run"))->trigger();
    QCOMPARE(window->windowTitle(), QStringLiteral("Tool QtGrabdex_ASF : CamA"));
    QVERIFY(m_log->engineAlive);
    QVERIFY(!window->isRecording());
    QCOMPARE(m_log->calls, (QStringList{"set", "init"}));
    QCOMPARE(enabled(window.get()), idleControls);
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.value(0).icon, QMessageBox::Warning);
    // The window puts its own opening before the engine's reason and a full stop after it.
    QCOMPARE(m_questions.value(0).text, QStringLiteral("The recording could not be started: no camera is named \"CamA\"."));
    // Showing the window and ticking after the failure must neither change the controls nor ask
    // the operator again.
    window->showRecorder();
    QCOMPARE(enabled(window.get()), idleControls);
    tick(window.get());
    QCOMPARE(m_questions.size(), 1);

    m_log->initResult = 0;
    fileEntry(window.get(), QStringLiteral("Run"))->trigger();
    QVERIFY(window->isRecording());
    QCOMPARE(enabled(window.get()), recordingControls);
}

void tst_RecorderWindow::moviesAreNumberedPastExistingFiles()
{
    // The location follows HOME and XDG_CONFIG_HOME as set in init. The check ends the test before
    // it could write in a folder outside the temporary home.
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    QVERIFY(movies.startsWith(m_home->path()));
    QVERIFY(!QDir(movies).exists());
    {
        // The block ends with this window still recording; its destructor stops the engine before
        // the files below are laid out.
        auto window = makeWindow();
        window->run();
        QCOMPARE(m_log->setups.value(0).outputFile, movies + QStringLiteral("/movie0.asf"));
        QVERIFY(QDir(movies).exists()); // made for the engine
    }
    QFile earlier(movies + QStringLiteral("/movie0.asf"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("kept");
    earlier.close();
    // A temporary is enough: opening creates the file and the destructor closes it. Even an empty
    // movie2.asf counts as taken.
    QFile(movies + QStringLiteral("/movie2.asf")).open(QIODevice::WriteOnly);

    auto window = makeWindow();
    for (int i = 0; i < 2; ++i) {
        window->run();
        window->stop();
    }
    // Index 0 belongs to the first window, as the log outlives it. The new window takes the free
    // numbers in turn: 0 exists, so 1; 2 exists, so 3.
    QCOMPARE(m_log->setups.value(1).outputFile, movies + QStringLiteral("/movie1.asf"));
    QCOMPARE(m_log->setups.value(2).outputFile, movies + QStringLiteral("/movie3.asf"));
    QCOMPARE(window->currentFile(), movies + QStringLiteral("/movie3.asf"));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("kept"));
}

void tst_RecorderWindow::devicesChosenWhileIdle()
{
    auto window = makeWindow();
    QMenu *devices = fileEntry(window.get(), QStringLiteral("Devices"))->menu();
    QMenu *audio = fileEntry(window.get(), QStringLiteral("Audio"))->menu();
    devices->actions().at(1)->trigger();
    // The title follows the chosen camera at once; the engine gets both choices with the set-up of
    // the next run.
    QCOMPARE(window->windowTitle(), QStringLiteral("Tool QtGrabdex_ASF : CamB"));
    audio->actions().at(1)->trigger();
    window->run();
    QCOMPARE(window->windowTitle(), QStringLiteral("ASF generation : CamB"));
    QCOMPARE(m_log->setups.value(0).videoDevice, QStringLiteral("CamB"));
    QCOMPARE(m_log->setups.value(0).audioDevice, QStringLiteral("MicB"));
    QVERIFY(!devices->isEnabled());
    QVERIFY(!audio->isEnabled());
}

void tst_RecorderWindow::settingsReachTheNextRun()
{
    auto window = makeWindow();
    // Queued before the menu entry is triggered, because that call does not return until the
    // dialog closes. The event loop running meanwhile calls the lambda, which fills in the dialog
    // and presses OK.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = window->findChild<asfSettingsDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isModal());
        dialog->findChild<QComboBox *>(QStringLiteral("comboBoxRenderer"))->setCurrentIndex(0);
        dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxSound"))->setChecked(true);
        dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK"))->click();
    });
    fileEntry(window.get(), QStringLiteral("Settings"))->trigger();
    QVERIFY(!window->findChild<asfSettingsDialog *>()); // gone after use
    window->run();
    QCOMPARE(m_log->setups.value(0).previewMode, 0);
    QCOMPARE(m_log->lastParameters.recordSound, 1u);
}

void tst_RecorderWindow::sizeTheEncoderRefusesStaysInTheDialog_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("refusal");
    // In the refused rows the width is odd and one more gives the size named: 65 becomes 66, 4095
    // becomes 4096. An empty refusal marks a size taken as typed; its odd height of 65 is no
    // obstacle.
    QTest::newRow("65 x 65") << 65 << 65
                             << "The recorder's encoder cannot record 65 x 65 pixels. The nearest size it takes is 66 x 65.";
    QTest::newRow("4095 x 100") << 4095 << 100
                                << "The recorder's encoder cannot record 4095 x 100 pixels. The nearest size it takes is 4096 x 100.";
    QTest::newRow("66 x 65") << 66 << 65 << QString();
}

// File > Settings on the capture engine: a size its encoder cannot take, with the camera's size
// not used, is refused in the dialog with the reason; the size it takes is recorded as set.
void tst_RecorderWindow::sizeTheEncoderRefusesStaysInTheDialog()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, refusal);
    // init has put the scripted engine and clock in place. Empty ones take them out again, and the
    // variable selects the simulated camera, so this has to precede makeWindow.
    qputenv("OPTRIX_CAPTURE", "simulated");
    recorderClass::setEngineFactory({});
    recorderClass::setClock({});
    // Answers for the operator: a dialog handed to the runner counts as accepted without waiting
    // for anyone.
    CDSUtils::setDialogRunner([](QDialog &) { return int(QDialog::Accepted); });
    auto window = makeWindow();
    window->show();
    bool refusedShown = false;
    QString shownText;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = window->findChild<asfSettingsDialog *>();
        QVERIFY(dialog);
        QLabel *why = dialog->findChild<QLabel *>(QStringLiteral("labelRefusal"));
        // The label starts hidden, so seeing it later shows that the refused OK brought it up.
        QVERIFY(why && !why->isVisible());
        auto *widthBox = dialog->findChild<QSpinBox *>(QStringLiteral("spinBoxWidth"));
        auto *heightBox = dialog->findChild<QSpinBox *>(QStringLiteral("spinBoxHeight"));
        for (auto [box, value] : {std::pair{widthBox, width}, std::pair{heightBox, height}}) {
            // Selecting the old number first makes the typed keys replace it instead of adding
            // digits to it.
            box->selectAll();
            QTest::keyClicks(box, QString::number(value));
            QCOMPARE(box->value(), value);
        }
        auto *adjust = dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxAdjust"));
        // The click goes to the left edge, where the indicator is. The default, the widget's
        // centre, can miss the part that reacts when the box is wider than its label.
        if (adjust->isChecked())
            QTest::mouseClick(adjust, Qt::LeftButton, {}, QPoint(2, adjust->height() / 2));
        QVERIFY(!adjust->isChecked());
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK"));
        QTest::mouseClick(ok, Qt::LeftButton);
        // A refused OK leaves the dialog open with its reason. The second click has to close it,
        // or the trigger that opened it would not return.
        if (!refusal.isEmpty()) {
            QVERIFY(dialog->isVisible());
            refusedShown = why->isVisible();
            shownText = why->text();
            // The nearest size it takes is then accepted.
            widthBox->setValue(width + 1);
            QTest::mouseClick(ok, Qt::LeftButton);
        }
    });
    fileEntry(window.get(), QStringLiteral("Settings"))->trigger();
    CDSUtils::setDialogRunner({});
    QVERIFY(!window->findChild<asfSettingsDialog *>());
    // For the accepted row the two variables keep their first values, an empty text and false,
    // which is just what that row expects.
    QCOMPARE(shownText, refusal);
    QCOMPARE(refusedShown, !refusal.isEmpty());
    // From here on width is the accepted one, 66 or 4096, for the comparison with the recorded
    // file.
    if (!refusal.isEmpty())
        ++width;

    // The run needs an answer as well: the capture engine offers its format page each time it
    // starts.
    CDSUtils::setDialogRunner([](QDialog &) { return int(QDialog::Accepted); });
    fileEntry(window.get(), QStringLiteral("Run"))->trigger();
    CDSUtils::setDialogRunner({});
    QVERIFY2(window->isRecording(), qPrintable(m_questions.isEmpty() ? QString() : m_questions.value(0).text));
    const auto *preview = window->findChild<AsfPreview *>(QStringLiteral("asfPreview"));
    QVERIFY(preview);
    // Keeps the event loop running until the preview holds a picture, for 30 s at most, so the
    // movie is not stopped before the camera delivers.
    QTRY_VERIFY_WITH_TIMEOUT(!preview->picture().isNull(), 30000);
    window->stop();
    QVERIFY(m_questions.isEmpty());
    // Only the look into the file is skipped; the dialog, the run and the absence of questions
    // have been checked by now.
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QSKIP("ffprobe is not installed (scripts/setup.sh installs it)");
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                           "stream=codec_name,width,height", "-of", "csv=p=0", window->currentFile()});
    QVERIFY(probe.waitForFinished(60000));
    // ffprobe prints the three values on one line, such as wmv2,66,65.
    QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
             QStringLiteral("wmv2,%1,%2").arg(width).arg(height));
}

// A recording that the engine ended (full disk, failed write) returns the window to idle at the
// next tick, and the operator learns which file holds how much.
void tst_RecorderWindow::endedByTheEngineTellsTheOperator()
{
    auto window = makeWindow();
    window->run();
    // A tick with no end pending leaves the recording alone and asks nothing.
    tick(window.get());
    QVERIFY(window->isRecording());
    QVERIFY(m_questions.isEmpty());
    // The scripted end holds the reason and the seconds recorded, which the message shows as "12.5
    // s". Setting it changes nothing in the window until a tick picks it up.
    m_log->end = {QStringLiteral("No space left on device"), 12.5};
    m_log->endPending = true;
    m_now += 2 * second;
    tick(window.get());
    QVERIFY(!window->isRecording());
    QCOMPARE(window->windowTitle(), QStringLiteral("Tool QtGrabdex_ASF : CamA"));
    QCOMPARE(enabled(window.get()), idleControls);
    QCOMPARE(m_questions.size(), 1);
    const QString text = m_questions.value(0).text;
    QVERIFY2(text.contains(QStringLiteral("No space left on device")), qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(window->currentFile())), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("12.5 s")), qPrintable(text));
    QVERIFY(!m_log->calls.contains(QStringLiteral("stop"))); // the engine closed the file itself
    // The end is reported once: a further tick must not ask again.
    tick(window.get());
    QCOMPARE(m_questions.size(), 1);
}

// Window managers offer to close the window all the same.
void tst_RecorderWindow::closingWhileRecordingStopsAndExits()
{
    auto window = makeWindow();
    window->showRecorder();
    window->run();
    QSignalSpy stopped(window.get(), &recorderClass::recorderStopped);
    // close returns true only when the window accepts it, so a running recording does not hold it
    // open. The engine has been stopped by the time the call returns.
    QVERIFY(window->close());
    QCOMPARE(m_log->calls.last(), QStringLiteral("stop"));
    QVERIFY(!window->isRecording());
    QCOMPARE(stopped.count(), 1);
}

void tst_RecorderWindow::windowDestroyedByAnotherClientStopsAndExits()
{
    auto window = makeWindow();
    window->showRecorder();
    window->run();
    QSignalSpy stopped(window.get(), &recorderClass::recorderStopped);
    // The display's notice, as the X server words it: another window's first, then ours.
    auto notice = [](quint32 destroyed) {
        // An X11 event is 32 bytes long. Its first byte holds the type, 17 for DestroyNotify, and
        // the id of the destroyed window starts at byte 8, in the machine's own byte order.
        QByteArray event(32, '\0');
        event[0] = char(17);
        std::memcpy(event.data() + 8, &destroyed, sizeof destroyed);
        return event;
    };
    qintptr result = 0;
    // An id one above the window's own stands for somebody else's window, whose end must not touch
    // the recording.
    QByteArray other = notice(quint32(window->winId()) + 1);
    // Hands the bytes to the application's native event filters, the way the platform plug-in
    // passes on real events.
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", other.data(), &result);
    // Lets a reaction that was only queued run now; without this the two checks below could pass
    // too early.
    QCoreApplication::processEvents();
    QVERIFY(window->isRecording());
    QCOMPARE(stopped.count(), 0);

    QByteArray ours = notice(quint32(window->winId()));
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", ours.data(), &result);
    // Waits with the event loop running, so the stop may come after the filter call has returned.
    QTRY_COMPARE(stopped.count(), 1);
    QCOMPARE(m_log->calls.last(), QStringLiteral("stop"));
    QVERIFY(!window->isRecording());
}

void tst_RecorderWindow::destructionStopsTheEngine()
{
    auto window = makeWindow();
    window->run();
    window.reset();
    // The first three calls are the run's set, init and run. Stop has to come before delete, while
    // there is still an engine to stop.
    QCOMPARE(m_log->calls.mid(3), (QStringList{"stop", "delete"}));
}

void tst_RecorderWindow::resizeMovesThePreview()
{
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Positions reported while the window was being shown are dropped, so whatever arrives next
    // comes from the resize.
    m_log->positions.clear();
    window->resize(800, 600);
    QTRY_VERIFY(!m_log->positions.isEmpty());
    // The last two numbers are the full 800 and 600, unlike the inclusive 959 and 539 in a run's
    // set-up. The top stays at 32, below the menu bar.
    QCOMPARE(m_log->positions.last(), (QList<int>{0, 32, 800, 600}));
}

// The capture engine on the simulated camera: the format page comes at every run, and each run
// writes its own movie.
void tst_RecorderWindow::realEngineOffersTheFormatPageAtEachRun()
{
    qputenv("OPTRIX_CAPTURE", "simulated");
    recorderClass::setEngineFactory({});
    recorderClass::setClock({});
    // The runner holds a reference to this local, so it is taken out below before the test
    // returns; cleanup leaves the runner as it is.
    int pages = 0;
    CDSUtils::setDialogRunner([&pages](QDialog &) {
        ++pages;
        return int(QDialog::Accepted);
    });
    auto window = makeWindow();
    QVERIFY2(window->windowTitle().startsWith(QStringLiteral("Tool QtGrabdex_ASF : ")), qPrintable(window->windowTitle()));
    window->show();
    for (int i = 0; i < 2; ++i) {
        window->run();
        QVERIFY2(window->isRecording(), qPrintable(window->windowTitle()));
        // Stopped once the camera's pictures flow, however long a loaded machine takes to start it.
        const auto *preview = window->findChild<AsfPreview *>(QStringLiteral("asfPreview"));
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->picture().isNull(), 30000);
        window->stop();
    }
    CDSUtils::setDialogRunner({});
    QCOMPARE(pages, 2);
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // The home folder is new, so numbering starts at 0 and the two runs leave these two names.
    for (const char *name : {"/movie0.asf", "/movie1.asf"}) {
        const QString path = movies + QLatin1String(name);
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            QSKIP("ffprobe is not installed (scripts/setup.sh installs it)");
        QProcess probe;
        // With -count_frames the stream is read through and its frames counted, so a file with a
        // header but no picture fails below. An answer looks like wmv2,25.
        probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                               "stream=codec_name,nb_read_frames", "-of", "csv=p=0", path});
        QVERIFY2(probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
                 qPrintable(QStringLiteral("ffprobe refused %1: %2").arg(path, QString::fromLocal8Bit(probe.readAllStandardError()))));
        const QStringList answer = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(QLatin1Char(','));
        QCOMPARE(answer.value(0), QStringLiteral("wmv2"));
        QVERIFY2(answer.value(1).toInt() >= 1, qPrintable(answer.join(',')));
    }
}

// A movie path that does not fit the engine's field fails the set-up instead of being cut into
// another file's name.
void tst_RecorderWindow::overLongMoviePathFailsTheSetUp()
{
    qputenv("OPTRIX_CAPTURE", "simulated");
    recorderClass::setEngineFactory({});
    CDSUtils::setDialogRunner([](QDialog &) { return int(QDialog::Accepted); });
    QString home = m_home->path();
    // Each round adds 27 characters, which keeps every folder name short while the whole path
    // grows past the limit: a home of 20 characters ends at 20 + 9 * 27 = 263.
    while (home.size() < 260)
        home += QStringLiteral("/folder-of-a-deep-home-path");
    QVERIFY(QDir().mkpath(home));
    // Replaces the value from init before the window is built. The deep folder lies inside m_home
    // and is deleted with it.
    qputenv("HOME", home.toUtf8());
    auto window = makeWindow();
    window->run();
    CDSUtils::setDialogRunner({});
    // Only the beginning is compared, since the camera's name follows from the simulated source.
    // "Tool" marks the idle title; a recording would read "ASF generation".
    QVERIFY2(window->windowTitle().startsWith(QStringLiteral("Tool QtGrabdex_ASF : ")), qPrintable(window->windowTitle()));
    QCOMPARE(enabled(window.get()), idleControls);
    QCOMPARE(m_questions.size(), 1);
    QVERIFY2(m_questions.value(0).text.contains(QStringLiteral("movie path is longer")), qPrintable(m_questions.value(0).text));
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    QVERIFY(movies.startsWith(home));
    // The list is also empty when the folder was never made, so this holds whether or not the
    // window created it before the refusal.
    QVERIFY(QDir(movies).entryList(QDir::Files).isEmpty());
}

// Windows and dialogs are built in this process, so it needs a full QApplication. The include
// below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_RecorderWindow)
#include "tst_recorderwindow.moc"
