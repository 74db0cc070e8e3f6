#include "recorderclass.h"

#include "config/asfsettingsdialog.h"
#include "scene/askoperator.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTimer>

#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <utility>

namespace {

RecorderEngineFactory &engineFactory()
{
    static RecorderEngineFactory factory;
    return factory;
}

DurationAlarmClass::Clock &alarmClock()
{
    static DurationAlarmClass::Clock clock;
    return clock;
}

// Room left above the preview for the menu bar.
constexpr int menuBand = 32;

// The engine over the capture engine, from its module on the program's library path (beside the
// program), loaded at the first recorder and kept; null when the module is missing. dlopen()
// from the program itself, so the program's own library path is searched.
std::unique_ptr<RecorderEngine> loadRecorderEngine()
{
    using Make = RecorderEngine *(*)();
    static const Make make = []() -> Make {
        if (void *module = dlopen("OptrixRecorder.so", RTLD_NOW | RTLD_LOCAL))
            if (void *entry = dlsym(module, "optrix_makeRecorderEngine"))
                return reinterpret_cast<Make>(entry);
        const char *why = dlerror();
        qWarning("Recorder: the capture module cannot be loaded (%s); nothing can be recorded",
                 why ? why : "no entry point");
        return nullptr;
    }();
    return std::unique_ptr<RecorderEngine>(make ? make() : nullptr);
}

} // namespace

// Another X client may destroy the recorder's window outright (no close request reaches Qt,
// which keeps a window that is gone): the movie would go on growing behind a hidden main window.
// The display's "destroyed" notice for the window is taken as a close.
class RecorderWindowWatch : public QAbstractNativeEventFilter
{
public:
    explicit RecorderWindowWatch(std::function<WId()> window, std::function<void()> gone)
        : m_window(std::move(window)), m_gone(std::move(gone))
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        // X11 wire layout of a DestroyNotify event: type in byte 0 (high bit: sent by a
        // client), the destroyed window as a 32-bit value at byte 8.
        constexpr unsigned char destroyNotify = 17;
        const auto *bytes = static_cast<const unsigned char *>(message);
        if ((bytes[0] & 0x7f) != destroyNotify)
            return false;
        quint32 destroyed = 0;
        std::memcpy(&destroyed, bytes + 8, sizeof destroyed);
        const WId ours = m_window();
        if (ours != 0 && destroyed == ours)
            m_gone();
        return false;
    }

private:
    std::function<WId()> m_window;
    std::function<void()> m_gone;
};

void recorderClass::setEngineFactory(RecorderEngineFactory factory)
{
    engineFactory() = std::move(factory);
}

void recorderClass::setClock(DurationAlarmClass::Clock clock)
{
    alarmClock() = std::move(clock);
}

recorderClass::recorderClass(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), durationAlarm(alarmClock())
{
    // No close button: the window ends through "Exit", which the main window waits for.
    Qt::WindowFlags shown = windowFlags();
    shown &= ~(Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
               | Qt::WindowCloseButtonHint);
    setWindowFlags(shown | Qt::CustomizeWindowHint);
    resize(960, 540);

    asfRecorder = engineFactory() ? engineFactory()() : loadRecorderEngine();
    m_windowWatch = std::make_unique<RecorderWindowWatch>(
        [this] { return testAttribute(Qt::WA_WState_Created) ? internalWinId() : WId(0); },
        [this] { QMetaObject::invokeMethod(this, &recorderClass::windowGone, Qt::QueuedConnection); });
    QCoreApplication::instance()->installNativeEventFilter(m_windowWatch.get());
    const QRect frame = geometry();
    previewLeft = frame.left();
    previewTop = frame.top();
    previewRight = frame.right();
    previewBottom = frame.bottom();
    movieCounter = 0;
    previewMode = 1;

    videoDeviceNames.clear();
    audioDeviceNames.clear();
    asfParameters = {};
    if (asfRecorder) {
        asfRecorder->enumDevices(videoDeviceNames, audioDeviceNames);
        asfRecorder->getASFparameters(asfParameters);
    }

    createActions();
    createMenus();
    setIdleTitle();

    timer = new QTimer(this);
    timer->setInterval(2000);
    connect(timer, &QTimer::timeout, this, &recorderClass::OnTimer);
    timer->start();
    updateUI();
}

recorderClass::~recorderClass()
{
    QCoreApplication::instance()->removeNativeEventFilter(m_windowWatch.get());
    timer->stop();
    // The engine finishes the file (trailer, index) before it lets go of it.
    if (asfRecorder)
        asfRecorder->Stop();
    asfRecorder.reset();
}

void recorderClass::createActions()
{
    exitAction = new QAction(tr("Exit"), this);
    exitAction->setStatusTip(tr("Exit the application"));
    settingsAction = new QAction(tr("Settings"), this);
    settingsAction->setStatusTip(tr("Settings"));
    propertiesAction = new QAction(tr("Properties"), this);
    propertiesAction->setStatusTip(tr("Properties"));
    runAction = new QAction(tr("Run"), this);
    runAction->setStatusTip(tr("Start ASF recording"));
    stopAction = new QAction(tr("Stop"), this);

    connect(propertiesAction, &QAction::triggered, this, &recorderClass::fproperty);
    connect(settingsAction, &QAction::triggered, this, &recorderClass::settings);
    connect(runAction, &QAction::triggered, this, &recorderClass::run);
    connect(stopAction, &QAction::triggered, this, &recorderClass::stop);
    connect(exitAction, &QAction::triggered, this, &recorderClass::quit);
}

void recorderClass::createMenus()
{
    fileMenu = menuBar()->addMenu(tr("File"));
    fileMenu->addAction(runAction);
    fileMenu->addAction(stopAction);
    fileMenu->addSeparator();
    fileMenu->addAction(settingsAction);
    fileMenu->addAction(propertiesAction);
    fileMenu->addSeparator();
    devicesMenu = fileMenu->addMenu(tr("Devices"));
    for (int i = 0; i < videoDeviceNames.size(); ++i)
        devicesMenu->addAction(videoDeviceNames.at(i))->setData(i);
    audioMenu = fileMenu->addMenu(tr("Audio"));
    for (int i = 0; i < audioDeviceNames.size(); ++i)
        audioMenu->addAction(audioDeviceNames.at(i))->setData(i);
    fileMenu->addSeparator();
    fileMenu->addAction(exitAction);

    videoDevice = videoDeviceNames.value(0);
    audioDevice = audioDeviceNames.value(0);
    connect(devicesMenu, &QMenu::triggered, this, &recorderClass::doDeviceMenu);
    connect(audioMenu, &QMenu::triggered, this, &recorderClass::doAudioMenu);
}

void recorderClass::setIdleTitle()
{
    setWindowTitle(tr("Tool QtGrabdex_ASF : ") + videoDevice);
}

void recorderClass::showRecorder()
{
    show();
    updateUI();
    emit recorderStarted();
}

void recorderClass::updateUI()
{
    // Without an engine (a failed set-up) only "Exit" is left.
    const bool usable = asfRecorder != nullptr;
    const bool idle = usable && !recording;
    runAction->setEnabled(idle);
    devicesMenu->setEnabled(idle);
    audioMenu->setEnabled(idle);
    settingsAction->setEnabled(idle);
    exitAction->setEnabled(!recording);
    stopAction->setEnabled(usable && recording);
    propertiesAction->setEnabled(usable && recording);
}

QString recorderClass::nextMovieFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    QDir().mkpath(folder);
    // Earlier windows' movies are kept: the number goes on from the first free one.
    QString path;
    do {
        path = folder + QStringLiteral("/movie") + QString::number(movieCounter++) + QStringLiteral(".asf");
    } while (QFileInfo::exists(path));
    return path;
}

bool recorderClass::initRecording()
{
    if (asfRecorder && recording) {
        asfRecorder->Stop();
        recording = false;
    }
    if (!asfRecorder)
        return false;
    m_currentFile = nextMovieFile();
    asfRecorder->setASFparameters(asfParameters);

    RecorderEngine::Setup setup;
    setup.videoDevice = videoDevice;
    setup.audioDevice = audioDevice;
    setup.outputFile = m_currentFile;
    setup.left = previewLeft;
    setup.top = previewTop + menuBand;
    setup.right = previewRight;
    setup.bottom = previewBottom;
    setup.previewMode = previewMode;
    if (asfRecorder->OnInitGrabdex_ASF(this, setup) != 0) {
        // The engine stays: another device or other settings may well start.
        setIdleTitle();
        updateUI();
        QString why = asfRecorder->setUpFailure();
        if (why.isEmpty())
            why = tr("the capture engine gave no reason");
        askOperator({QMessageBox::Warning, tr("Recording not started"),
                     tr("The recording could not be started: %1.").arg(why), QMessageBox::Ok, QMessageBox::NoButton});
        return false;
    }
    return true;
}

void recorderClass::run()
{
    if (!initRecording())
        return;
    switch (asfParameters.recordingLimit) {
    case 0: durationAlarm.setAlarm(0, 0, 1, 0, 0); break;
    case 1: durationAlarm.setAlarm(0, 0, 5, 0, 0); break;
    case 2: durationAlarm.setAlarm(0, 0, 10, 0, 0); break;
    case 3: durationAlarm.setAlarm(0, 0, 15, 0, 0); break;
    case 4: durationAlarm.setAlarm(0, 0, 20, 0, 0); break;
    case 5: durationAlarm.setAlarm(0, 0, 30, 0, 0); break;
    case 6: durationAlarm.setAlarm(0, 0, 45, 0, 0); break;
    case 7: durationAlarm.setAlarm(0, 1, 0, 0, 0); break;
    default: durationAlarm.setAlarm(0, 0, 0, 60, 0); break;
    }
    m_runStarted = durationAlarm.now().value_or(0);
    asfRecorder->Run();
    recording = true;
    setWindowTitle(tr("ASF generation : ") + videoDevice);
    updateUI();
}

void recorderClass::stop()
{
    if (!asfRecorder)
        return;
    asfRecorder->Stop();
    recording = false;
    setIdleTitle();
    updateUI();
}

void recorderClass::OnTimer()
{
    if (!recording || !asfRecorder)
        return;
    RecorderEngine::End end;
    if (asfRecorder->takeEnd(end)) {
        recording = false;
        setIdleTitle();
        updateUI();
        askOperator({QMessageBox::Warning, tr("Recording stopped"),
                     tr("%1\nThe file %2 keeps %3 s of recording.")
                         .arg(end.reason, QDir::toNativeSeparators(m_currentFile),
                              QString::number(end.secondsKept, 'f', 1)),
                     QMessageBox::Ok, QMessageBox::NoButton});
        return;
    }
    if (durationAlarm.checkAlarm() == 1)
        stop();
}

void recorderClass::quit()
{
    emit recorderStopped();
}

void recorderClass::settings()
{
    asfSettingsDialog dialog(this, &asfParameters, &previewMode);
    if (asfRecorder)
        dialog.setSizeCheck([this](uint32_t width, uint32_t height, uint32_t &nextWidth, uint32_t &nextHeight) {
            return asfRecorder->videoSizeTaken(width, height, nextWidth, nextHeight);
        });
    dialog.exec();
}

void recorderClass::fproperty()
{
    if (asfRecorder)
        asfRecorder->DisplayFilterProperties(this);
}

void recorderClass::pproperty()
{
    if (asfRecorder)
        asfRecorder->DisplayPinProperties(this);
}

void recorderClass::doDeviceMenu(QAction *action)
{
    videoDevice = action->text();
    setIdleTitle();
}

void recorderClass::doAudioMenu(QAction *action)
{
    audioDevice = action->text();
}

void recorderClass::resizeEvent(QResizeEvent *event)
{
    if (asfRecorder)
        asfRecorder->SetASFWindowPosition(previewLeft, previewTop + menuBand, width(), height());
    QMainWindow::resizeEvent(event);
}

void recorderClass::closeEvent(QCloseEvent *event)
{
    // A window manager may close the window although it offers no close button: the movie is
    // finished and the owner takes over as after "Exit", instead of a hidden window recording on.
    event->accept();
    windowGone();
}

void recorderClass::windowGone()
{
    if (recording)
        stop();
    quit();
}
