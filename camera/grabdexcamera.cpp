/*
 * Drives a video capture window: it lists capture devices and formats, runs the engine, records to
 * a file and controls a block camera over a serial link. Frames reach the callback, which feeds
 * the recorder and queues a call to the window's thread, where streamimage hands each one out
 * before its buffer goes back to the pool. openDevice must come first, since it gives the engine
 * its callback and selects a device; startVideo and stopVideo then move m_state between 0 and 1,
 * and refreshControls derives the enabled controls from it. The m_camera record is shared by the
 * capture settings, the block camera and the signals sent to the host. A block-camera command that
 * fails ends in linkLost, which closes the link and stops the video. Dialogs, questions and delays
 * go through replaceable static hooks, so a host can answer them itself.
 */
#include "grabdexcamera.h"

#include "blockcameracontroller.h"
#include "camerapropertytable.h"
#include "camerarecorder.h"
#include "calibration.h"
#include "camerasettingsfile.h"
#include "framebufferpool.h"
#include "programfolders.h"
#include "safesave.h"
#include "grabdex.h"
#include "qtcallbackimpl.h"
#include "record.h"
#include "system/serialports.h"
#include "viscaport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QSplashScreen>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

namespace {

// The result points into the string's own buffer, so it is good only while that QString lives
// unchanged. A temporary passed inside a call lasts until that call returns.
const unsigned short *wide(const QString &s) { return reinterpret_cast<const unsigned short *>(s.utf16()); }

// No length is passed, so the text must end in a zero unit; reading stops there.
QString fromWide(const unsigned short *s) { return QString::fromUtf16(reinterpret_cast<const char16_t *>(s)); }

void warningBox(QWidget *owner, const QString &title, const QString &text)
{
    QMessageBox::warning(owner, title, text, QMessageBox::Ok);
}

// One hook serves every window of the process, as do the other s_ variables below. A replacement
// therefore changes windows that already exist.
GrabdexCamera::AskOperator s_ask = warningBox;

// Only Apply counts as yes. Discard, Cancel and closing the box all return false.
bool applyQuestion(QWidget *owner, const QString &title, const QString &text)
{
    return QMessageBox::warning(owner, title, text, QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel,
                                QMessageBox::NoButton)
        == QMessageBox::Apply;
}

GrabdexCamera::AskApply s_askApply = applyQuestion;

// Both dialogs return an empty string when cancelled. The callers need no separate test for that,
// because an empty path fails their check for the cam suffix.
QString fileDialog(bool save, const QString &caption, const QString &start, const QString &filter)
{
    return save ? QFileDialog::getSaveFileName(nullptr, caption, start, filter)
                : QFileDialog::getOpenFileName(nullptr, caption, start, filter);
}

GrabdexCamera::AskFile s_askFile = fileDialog;

// Shows the list of serial ports with the present choice filled in. Name and number are written
// back even when the operator did not confirm, so the caller must look at the returned flag before
// using them.
bool askSelector(QWidget *, QString &name, int &number)
{
    PortChoice choice;
    choice.location = name;
    choice.portNumber = number;
    viscaPortSelector(&choice, SerialPorts::availablePorts())->exec();
    name = choice.location;
    number = choice.portNumber;
    return choice.confirmed;
}

GrabdexCamera::AskPort s_askPort = askSelector;

void execDialog(QDialog *dialog) { dialog->exec(); }

GrabdexCamera::RunDialog s_runDialog = execDialog;

// The timer is tied to the context object: if that object is destroyed before the delay ends, the
// action is dropped instead of running on a dead window.
void timerSchedule(int ms, QObject *context, std::function<void()> action)
{
    QTimer::singleShot(ms, context, std::move(action));
}

GrabdexCamera::Schedule s_schedule = timerSchedule;

int s_splashTime = 5000;

using namespace BlockCameraValues;

// Both ends of the focus range. The slider and the LEFT and RIGHT commands use the same pair, so a
// step by command cannot leave the slider's range.
constexpr int kFocusNear = 4096;
constexpr int kFocusFar = 61440;

const QString kNoCamera = QStringLiteral("Connexion Failed : No Camera !");
// Compared as a part of the device name, ignoring case, so a name with extra text around it
// matches too.
const QString kGameCapture = QStringLiteral("Game Capture 4K60");

} // namespace

// A null pointer brings the built-in box back. The other hook setters below treat an empty
// argument the same way, so the hooks can be called without a test.
void GrabdexCamera::setAskOperator(AskOperator ask) { s_ask = ask ? ask : warningBox; }

void GrabdexCamera::setAskApply(AskApply ask) { s_askApply = ask ? ask : applyQuestion; }

void GrabdexCamera::setAskFile(AskFile ask) { s_askFile = ask ? ask : fileDialog; }

void GrabdexCamera::setAskPort(AskPort ask) { s_askPort = ask ? ask : askSelector; }

void GrabdexCamera::setRunDialog(RunDialog run) { s_runDialog = run ? run : execDialog; }

void GrabdexCamera::setSchedule(Schedule schedule) { s_schedule = schedule ? std::move(schedule) : timerSchedule; }

// A negative time is raised to 0, which makes the wait in setZoom end as soon as its event loop
// runs.
void GrabdexCamera::setSplashTime(int ms) { s_splashTime = qMax(0, ms); }

extern "C" Q_DECL_EXPORT void camvex_setAskPort(GrabdexCamera::AskPort ask) { GrabdexCamera::setAskPort(ask); }

extern "C" Q_DECL_EXPORT void camvex_setRunDialog(GrabdexCamera::RunDialog run) { GrabdexCamera::setRunDialog(run); }

// A plain function pointer, so a host can hand in its clock by name.
extern "C" Q_DECL_EXPORT void camvex_setSchedule(void (*schedule)(int ms, QObject *context, std::function<void()> *action))
{
    if (!schedule) {
        GrabdexCamera::setSchedule(nullptr);
        return;
    }
    // The host gets the address of a parameter that dies when this lambda returns. A host that
    // runs the action later must copy or move it out during the call.
    GrabdexCamera::setSchedule([schedule](int ms, QObject *context, std::function<void()> action) {
        schedule(ms, context, &action);
    });
}

extern "C" Q_DECL_EXPORT void camvex_setSplashTime(int ms) { GrabdexCamera::setSplashTime(ms); }

extern "C" Q_DECL_EXPORT void camvex_setAskApply(GrabdexCamera::AskApply ask) { GrabdexCamera::setAskApply(ask); }

extern "C" Q_DECL_EXPORT void camvex_setAskFile(GrabdexCamera::AskFile ask) { GrabdexCamera::setAskFile(ask); }

// Reachable by name, for hosts that load the module as a plug-in.
extern "C" Q_DECL_EXPORT void camvex_setAskOperator(GrabdexCamera::AskOperator ask)
{
    GrabdexCamera::setAskOperator(ask);
}

// Builds the controls, wires the frame path and starts the one-second timer, but opens no device.
// Members are initialised in the order of their declaration, so m_camera has to be declared before
// m_blockCamera, which is built from *m_camera.
GrabdexCamera::GrabdexCamera()
    : m_camera(std::make_unique<cameraInfos>()), m_frames(std::make_unique<FrameBufferPool>()),
      m_engine(std::make_unique<Grabdex>()), m_callback(std::make_unique<QtCallBackImpl>()),
      m_recorder(std::make_unique<CameraRecorder>()),
      m_blockCamera(std::make_unique<BlockCameraController>(*m_camera, [this](const QString &text) { warn(text); })),
      m_display(1920, 1080, QImage::Format_RGB32)
{
    // The same start value as the focus slider gets below, so record and slider agree until a
    // position is read from the camera.
    m_camera->focus = 53248.0;
    // A QImage built from a size alone holds undefined pixels, and this one can be shown before
    // any frame arrives.
    m_display.fill(Qt::black);

    m_deviceCombo = new QComboBox(this);
    m_deviceCombo->setObjectName(QStringLiteral("deviceCombo"));
    m_formatCombo = new QComboBox(this);
    m_formatCombo->setObjectName(QStringLiteral("formatCombo"));
    m_formatCombo->setMinimumContentsLength(16);

    m_statusLabel = new QLabel(QStringLiteral("      "), this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_recordAction = new QAction(QIcon(QStringLiteral(":/images/streamOFF.png")), tr("&Record video"), this);
    m_recordAction->setObjectName(QStringLiteral("recordAction"));
    m_recordAction->setStatusTip(tr("Record video"));
    connect(m_recordAction, &QAction::triggered, this, &GrabdexCamera::opRecord);
    m_saveSettingsAction = new QAction(QIcon(QStringLiteral(":/images/outParams.png")), tr("&Save Camera Settings"), this);
    m_saveSettingsAction->setStatusTip(tr("Save Camera Settings"));
    connect(m_saveSettingsAction, &QAction::triggered, this, &GrabdexCamera::CameraToXML);
    m_loadSettingsAction = new QAction(QIcon(QStringLiteral(":/images/inParams.png")), tr("&Load Camera Settings"), this);
    m_loadSettingsAction->setStatusTip(tr("Load Camera Settings"));
    connect(m_loadSettingsAction, &QAction::triggered, this, &GrabdexCamera::CameraFromXML);
    m_startAction = new QAction(QIcon(QStringLiteral(":/images/VideoStartAct.png")), tr("&Start"), this);
    m_startAction->setStatusTip(tr("Start..."));
    connect(m_startAction, &QAction::triggered, this, &GrabdexCamera::startVideo);
    // F5 starts only while this window itself is the active one. A host that takes the tool bar
    // into its own window keeps F5 for its own command: two shortcuts of one window on one key
    // would both be refused as ambiguous.
    auto *startKey = new QShortcut(QKeySequence(Qt::Key_F5), this, this, &GrabdexCamera::startVideo,
                                   Qt::WindowShortcut);
    startKey->setObjectName(QStringLiteral("startShortcut"));
    m_stopAction = new QAction(QIcon(QStringLiteral(":/images/VideoStopAct.png")), tr("&Stop"), this);
    m_stopAction->setStatusTip(tr("Stop..."));
    m_stopAction->setShortcut(Qt::Key_F6);
    connect(m_stopAction, &QAction::triggered, this, &GrabdexCamera::stopVideo);
    m_displayAction = new QAction(QIcon(QStringLiteral(":/images/videodisplay.png")), tr("&Display"), this);
    m_displayAction->setStatusTip(tr("Display"));
    m_frequencySpinBox = new QSpinBox(this);
    m_frequencySpinBox->setObjectName(QStringLiteral("frequencySpinBox"));
    m_frequencySpinBox->setRange(0, 75);
    m_frequencySpinBox->setValue(0);
    m_frequencySpinBox->setStatusTip(tr("Frequency HZ"));
    m_frequencySpinBox->setToolTip(m_frequencySpinBox->statusTip());
    connect(m_frequencySpinBox, &QSpinBox::valueChanged, this, &GrabdexCamera::displayVideo);
    m_mirrorCombo = new QComboBox(this);
    m_mirrorCombo->setObjectName(QStringLiteral("mirrorCombo"));
    m_mirrorCombo->addItems({tr("none"), tr("Horizontal"), tr("Vertical"), tr("Both")});
    // Set before the signal is connected, so setMirror does not run during construction.
    m_mirrorCombo->setCurrentIndex(2);
    connect(m_mirrorCombo, &QComboBox::currentIndexChanged, this, &GrabdexCamera::setMirror);
    m_blockCameraAction = new QAction(QIcon(QStringLiteral(":/images/H11.png")), tr("&Sony Bloc"), this);
    m_blockCameraAction->setObjectName(QStringLiteral("blockCameraAction"));
    m_blockCameraAction->setStatusTip(tr("Sony Bloc..."));
    connect(m_blockCameraAction, &QAction::triggered, this, &GrabdexCamera::sonyVisca);
    m_speedAction = new QAction(QIcon(QStringLiteral(":/images/speed.png")), tr("Speed"), this);
    m_speedAction->setObjectName(QStringLiteral("speedAction"));
    m_speedAction->setStatusTip(tr("Zoom Speed"));
    m_zoomSpeedSpinBox = new QSpinBox(this);
    m_zoomSpeedSpinBox->setObjectName(QStringLiteral("zoomSpeedSpinBox"));
    m_zoomSpeedSpinBox->setRange(1, 7);
    m_zoomSpeedSpinBox->setSingleStep(1);
    m_zoomSpeedSpinBox->setValue(m_zoomSpeed);
    m_zoomSpeedSpinBox->setStatusTip(tr("Zoom Speed"));
    m_zoomSpeedSpinBox->setToolTip(m_zoomSpeedSpinBox->statusTip());
    connect(m_zoomSpeedSpinBox, &QSpinBox::valueChanged, this, &GrabdexCamera::speedSpinBox);
    m_zoomInButton = new QToolButton(this);
    m_zoomInButton->setObjectName(QStringLiteral("zoomInButton"));
    m_zoomInButton->setStatusTip(tr("Sony ZoomIn"));
    m_zoomInButton->setToolTip(m_zoomInButton->statusTip());
    m_zoomInButton->setIcon(QIcon(QStringLiteral(":/images/zoomtele.png")));
    // Press starts the zoom and release stops it, so the lens moves for as long as the button is
    // held. The zoom-out button works the same way.
    connect(m_zoomInButton, &QToolButton::pressed, this, &GrabdexCamera::sonyZoomIn);
    connect(m_zoomInButton, &QToolButton::released, this, &GrabdexCamera::sonyZoomStop);
    m_zoomOutButton = new QToolButton(this);
    m_zoomOutButton->setObjectName(QStringLiteral("zoomOutButton"));
    m_zoomOutButton->setStatusTip(tr("Sony ZoomOut"));
    m_zoomOutButton->setToolTip(m_zoomOutButton->statusTip());
    m_zoomOutButton->setIcon(QIcon(QStringLiteral(":/images/zoomwide.png")));
    connect(m_zoomOutButton, &QToolButton::pressed, this, &GrabdexCamera::sonyZoomOut);
    connect(m_zoomOutButton, &QToolButton::released, this, &GrabdexCamera::sonyZoomStop);
    m_focusSlider = new QSlider(Qt::Horizontal, this);
    m_focusSlider->setObjectName(QStringLiteral("focusSlider"));
    m_focusSlider->setRange(kFocusNear, kFocusFar);
    m_focusSlider->setSingleStep(2);
    m_focusSlider->setMaximumWidth(96);
    m_focusSlider->setValue(53248);
    // Only a press of the handle sends a position. Code that calls setValue, such as PostGetFocus
    // or the LEFT command, moves the handle without moving the lens.
    connect(m_focusSlider, &QSlider::sliderPressed, this, &GrabdexCamera::SetFocus);
    m_focusOnePushAction = new QAction(QIcon(QStringLiteral(":/images/visible.png")), tr("&Sony FocusOnePush"), this);
    m_focusOnePushAction->setObjectName(QStringLiteral("focusOnePushAction"));
    m_focusOnePushAction->setStatusTip(tr("Sony FocusOnePush..."));
    connect(m_focusOnePushAction, &QAction::triggered, this, &GrabdexCamera::sonyFocusOnePush);
    // Makes the three picture-mode actions, which are not put on the tool bar. They start disabled
    // and are enabled by enableBlockCameraControls once the link is up.
    const auto modeAction = [this](const char *text, const char *tip, const char *name, void (GrabdexCamera::*slot)()) {
        auto *action = new QAction(tr(text), this);
        action->setObjectName(QLatin1String(name));
        action->setStatusTip(tr(tip));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_flipAction = modeAction("&Flip", "Flip", "flipAction", &GrabdexCamera::sonyFlip);
    m_mirrorAction = modeAction("&Mirror", "Mirror", "mirrorAction", &GrabdexCamera::sonyMirror);
    m_binaryAction = modeAction("&Binary", "Binary", "binaryAction", &GrabdexCamera::sonyBinary);
    m_zoomInButton->setEnabled(false);
    m_zoomOutButton->setEnabled(false);
    m_flipAction->setEnabled(false);
    m_mirrorAction->setEnabled(false);
    m_binaryAction->setEnabled(false);
    m_zoomSpeedSpinBox->setEnabled(false);
    m_pinCaptureAction = new QAction(QIcon(QStringLiteral(":/images/pincapture.png")), tr("pinCapture"), this);
    m_pinCaptureAction->setStatusTip(tr("Show the pinCapture"));
    // Its name is the capture graph's; the tip says what it shows.
    m_pinCaptureAction->setToolTip(m_pinCaptureAction->statusTip());
    m_pinFilterAction = new QAction(QIcon(QStringLiteral(":/images/pinfilter.png")), tr("pinFilter"), this);
    m_pinFilterAction->setStatusTip(tr("Show the pinFilter"));
    m_pinFilterAction->setToolTip(m_pinFilterAction->statusTip());
    m_pinCaptureAction->setObjectName(QStringLiteral("pinCaptureAction"));
    m_pinFilterAction->setObjectName(QStringLiteral("pinFilterAction"));
    connect(m_pinCaptureAction, &QAction::triggered, this, &GrabdexCamera::pinCapture);
    connect(m_pinFilterAction, &QAction::triggered, this, &GrabdexCamera::pinFilter);

    m_callback->OnReset();
    // The recorder is fed straight from the callback and does not wait for the window's event
    // queue, so a busy window does not hold up the file.
    m_callback->setFeed([this](QImage *frame, double sampleTime) { m_recorder->feed(frame, sampleTime); });
    m_recorder->setLostFrames([this] { return m_frames->dropped(); });
    m_recorder->setCameraLost([this] { return cameraLostFrames(); });
    // The callback passes only a buffer index. The queued call moves the delivery to the window's
    // thread, and the buffer stays taken until deliverFrame releases it.
    m_callback->attach(m_frames.get(), [this](int index) {
        QMetaObject::invokeMethod(this, [this, index] { deliverFrame(index); }, Qt::QueuedConnection);
    });

    m_cameraToolBar = addToolBar(tr("&Camera"));
    m_cameraToolBar->setIconSize(QSize(32, 32));
    m_cameraToolBar->addAction(m_startAction);
    m_cameraToolBar->addAction(m_stopAction);
    // The operator's way to the recording settings, which arm the recording.
    m_cameraToolBar->addAction(m_recordAction);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addAction(m_saveSettingsAction);
    m_cameraToolBar->addAction(m_loadSettingsAction);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addAction(m_displayAction);
    m_cameraToolBar->addWidget(m_frequencySpinBox);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addWidget(m_mirrorCombo);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addAction(m_blockCameraAction);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addWidget(m_focusSlider);
    m_cameraToolBar->addAction(m_focusOnePushAction);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addAction(m_speedAction);
    m_cameraToolBar->addWidget(m_zoomSpeedSpinBox);
    m_cameraToolBar->addWidget(m_zoomOutButton);
    m_cameraToolBar->addWidget(m_zoomInButton);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addAction(m_pinCaptureAction);
    m_cameraToolBar->addAction(m_pinFilterAction);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addWidget(m_deviceCombo);
    m_cameraToolBar->addWidget(m_formatCombo);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addWidget(m_statusLabel);
    // Their lists drawn as list rows, which take the window's highlight colours: drawn as menu
    // entries under the window's white style sheet, the row under the pointer came out blank.
    for (QComboBox *list : {m_mirrorCombo, m_deviceCombo, m_formatCombo})
        list->setItemDelegate(new QStyledItemDelegate(list));

    m_timer = std::make_unique<QTimer>();
    // Recording progress is refreshed once a second, so an end reported by the recorder is noticed
    // up to a second late.
    m_timer->setInterval(1000);
    connect(m_timer.get(), &QTimer::timeout, this, &GrabdexCamera::OnTimer);
    m_timer->start();
    refreshControls();
}

GrabdexCamera::~GrabdexCamera()
{
    // The timer goes first, so OnTimer cannot touch the recorder or the status label while the
    // rest is taken down.
    m_timer->stop();
    m_timer.reset();
    emit quitting(this);
    closeViscaLink();
    // The engine joins its capture thread here, so no frame reaches the callback or the buffers
    // after this line.
    m_engine->OnCloseGrabdex();
    // The engine was given the callback's address in openDevice, so it has to be gone before the
    // callback is destroyed.
    m_engine.reset();
    m_callback.reset();
}

QString GrabdexCamera::pluginName() { return QStringLiteral("Camvex"); }

QStringList GrabdexCamera::videoInterfaceVersion()
{
    return {pluginName(), QStringLiteral("r01030"), QStringLiteral("2021.06.28"), QStringLiteral("Corvane")};
}

QStringList GrabdexCamera::dependentModules() { return {QStringLiteral("Zoomelle")}; }

// Without a title the box is headed WARNING. The built-in box runs its own event loop, so timers
// and queued frames can be handled before this returns; callers put their state in order first.
void GrabdexCamera::warn(const QString &text, const QString &title)
{
    s_ask(this, title.isEmpty() ? tr("WARNING") : title, text);
}

QString GrabdexCamera::currentDevice() const { return m_deviceCombo->currentText(); }

// Starts the engine, selects the named device and, if no block camera is connected, asks for a
// serial port. The result tells only about the capture device: it is true when a device was
// selected, whatever became of the serial link. The port is asked for even after the capture part
// failed, so a block camera can still be connected.
bool GrabdexCamera::openDevice(void *calibration, QString &imagePath, QString deviceName)
{
    m_imagePath = imagePath;
    m_sizeAnnounced = false;
    bool result = false;
    if (!m_engine->OnInitGrabdex(m_callback.get(), nullptr, nullptr) || m_engine->getNumDevices() == 0) {
        warn(tr("Connexion Failed : No Camera !"));
        emit errored(this, 1);
    } else {
        m_camera->moduleName = pluginName();
        fillDeviceCombo(deviceName);
        // Called by hand because fillDeviceCombo fills the list with the signal disconnected, so
        // no selection has reached the engine yet.
        setDevice(m_deviceCombo->currentIndex());
        // setDevice stores the selected name as the model, so an empty model means that no row was
        // selected.
        if (m_camera->cameraModel.isEmpty()) {
            warn(tr("Connexion Failed : No Camera !"));
            emit errored(this, 1);
        } else {
            if (m_blockCamera->isConnected())
                applyCameraSettings(calibration, false);
            // Set only after the first selection, so on a first opening that selection is not
            // reported as a DEVICESELECT change. Later choices are.
            m_announceDevice = true;
            result = true;
        }
    }
    if (!m_blockCamera->isConnected()) {
        // Only a port the operator confirmed from the list is tried; closing the choice is "none".
        QString name = m_comPortName;
        int number = m_comPortNumber;
        const bool chosen = s_askPort(this, name, number);
        m_comPortName = name;
        m_comPortNumber = number;
        if (chosen)
            sonyVisca();
        // Runs even when no port was chosen, because the calibration record still has to receive
        // the module name, model and serial number.
        applyCameraSettings(calibration, false);
        announceImage();
    }
    // Looks for the first Game Capture device and prefers it over the device selected above. If
    // its row was not current, setCurrentIndex runs setDevice, which refills the format list
    // before the search below.
    for (int i = 0; i < m_deviceCombo->count(); ++i) {
        if (!m_deviceCombo->itemText(i).contains(kGameCapture, Qt::CaseInsensitive))
            continue;
        m_deviceCombo->setCurrentIndex(i);
        const int format = m_formatCombo->findText(QStringLiteral("3840x2160 32Bit 30f RGB32"), Qt::MatchExactly);
        if (format >= 0) {
            // Choosing a row that is already current emits nothing, so setFormat is called
            // directly as well to make sure the format reaches the engine.
            m_formatCombo->setCurrentIndex(format);
            m_formatCombo->repaint();
            setFormat(format);
        }
        break;
    }
    return result;
}

// Works in two directions, decided by the record's count. With a count of 1 or more the stored
// values go to the camera, if the model matches or the operator agrees; with a count of 0 the
// record is filled from m_camera. Zoom and focus are taken from the record in both cases. A null
// calibration is accepted and changes nothing.
bool GrabdexCamera::applyCameraSettings(void *calibration, bool skipLens)
{
    if (!calibration)
        return true;
    m_blockCameraAction->setEnabled(false);
    // Only the embedded camera record is touched, through the shared declaration.
    cameraInfos &state = static_cast<Calibration *>(calibration)->cameraState;
    // Kept before the record's model is overwritten below. Otherwise checkCameraModel would
    // compare the connected model with itself and never ask.
    const QString keptModel = state.cameraModel;
    m_camera->zoom = state.zoom;
    m_camera->focus = state.focus;
    state.moduleName = m_camera->moduleName;
    state.cameraModel = m_camera->cameraModel;
    state.cameraSerial = m_camera->cameraSerial;
    // Stays false when the operator refuses or the record was empty, and then the block camera
    // gets the lens position but no settings.
    bool applied = false;
    if (state.count >= 1) {
        if (checkCameraModel(keptModel)) {
            setCameraValues(&state);
            applied = true;
        }
    } else if (m_camera->count >= 1) {
        getCameraValues(&state);
        state.count = m_camera->count;
    }
    if (m_blockCamera->isConnected() && !skipLens) {
        {
            const QSignalBlocker zoomIn(m_zoomInButton);
            const QSignalBlocker zoomOut(m_zoomOutButton);
            m_blockCamera->setLens(uint32_t(m_camera->zoom), uint32_t(m_camera->focus));
        }
        {
            // The slider only has to show the position just sent by setLens, so its signals are
            // held back.
            const QSignalBlocker blocker(m_focusSlider);
            m_focusSlider->setValue(int(m_camera->focus));
        }
        // Values of a camera that is not a block camera start at 100 or more.
        const qint32 *v = m_camera->values;
        if (applied && m_blockCamera->isSettingsModel() && v[0] < 100) {
            if (!m_blockCamera->applySettings())
                warn(tr("Some camera settings not applied"));
            // Turns the two switches into a row of the mirror list: both on gives 1, mirror alone
            // 2, flip alone 3. Every other pair of values leaves 0, the row for none.
            int index = 0;
            if (v[kMirror] == kOn && v[kFlip] == kOn)
                index = 1;
            else if (v[kMirror] == kOff && v[kFlip] == kOn)
                index = 3;
            else if (v[kMirror] == kOn && v[kFlip] == kOff)
                index = 2;
            // An unchanged row emits no signal, so the camera would never be told; setMirror is
            // then called directly. Otherwise the change of row calls it.
            if (m_mirrorCombo->currentIndex() == index)
                setMirror(index);
            else
                m_mirrorCombo->setCurrentIndex(index);
        }
    }
    m_blockCameraAction->setEnabled(true);
    return true;
}

void GrabdexCamera::disableControls()
{
    m_zoomInButton->setEnabled(false);
    m_zoomOutButton->setEnabled(false);
    m_focusOnePushAction->setEnabled(false);
    m_focusSlider->setEnabled(false);
}

void GrabdexCamera::enableControls()
{
    // With the link down the controls stay as they are, since there is no lens for them to move.
    if (!m_blockCamera->isConnected())
        return;
    m_zoomInButton->setEnabled(true);
    m_zoomOutButton->setEnabled(true);
    m_focusOnePushAction->setEnabled(true);
    m_focusSlider->setEnabled(true);
}

void GrabdexCamera::setCameraValues(cameraInfos *source)
{
    // The count comes from a stored record, so it is held between 0 and 48 before it is used as a
    // length: 60 copies 48 values and -3 copies none. The count in m_camera is left as it was.
    const int n = qBound(0, int(source->count), 48);
    std::copy(source->values, source->values + n, m_camera->values);
}

void GrabdexCamera::getCameraValues(cameraInfos *target)
{
    // The same limit in the other direction. The caller sets the target's count afterwards.
    const int n = qBound(0, int(m_camera->count), 48);
    std::copy(m_camera->values, m_camera->values + n, target->values);
}

void GrabdexCamera::stopAcquisition()
{
    stopVideo();
    m_announceDevice = true;
    // Makes the next startVideo send qimage again, so a host that dropped the picture gets it
    // back.
    m_sizeAnnounced = false;
}

bool GrabdexCamera::closeDevice()
{
    closeApp();
    m_sizeAnnounced = false;
    return true;
}

QToolBar *GrabdexCamera::detachToolBar()
{
    // Qt hides the bar but does not delete it. It still belongs to this window until the host puts
    // it into another one, and the host has to show it again.
    removeToolBar(m_cameraToolBar);
    return m_cameraToolBar;
}

QStringList GrabdexCamera::commandList()
{
    // Flip, mirror and grey level exist only on an IDS device driving a block camera.
    if (m_isIDS && m_blockCamera->isConnected())
        return {QStringLiteral("Flip"), QStringLiteral("Mirror"), QStringLiteral("GrayLevel")};
    return {};
}

// Carries out a command given by name. False means that no block camera is connected; an unknown
// name still returns true while one is. UP and DOWN start a zoom that goes on until NONE arrives,
// like pressing and releasing the buttons.
bool GrabdexCamera::runCommand(QString command)
{
    if (command == QLatin1String("Binning2x2_OFF") || command == QLatin1String("Binning2x2_ON")) {
        // No camera here offers binning through the engine.
        warn(tr("Binning Not Available for this camera !"));
        return true;
    }
    // Exposure and reset act on IDS devices only, which the engine does not offer; the
    // block-camera commands need the serial link.
    if (!m_blockCamera->isConnected())
        return false;
    if (command == QLatin1String("UP")) {
        // A disabled button blocks the command too, so a host that called disableControls cannot
        // move the lens this way.
        if (m_zoomInButton->isEnabled())
            sonyZoomIn();
    } else if (command == QLatin1String("DOWN")) {
        if (m_zoomOutButton->isEnabled())
            sonyZoomOut();
    } else if (command == QLatin1String("NONE")) {
        if (m_zoomInButton->isEnabled())
            sonyZoomStop();
    } else if (command == QLatin1String("LEFT") || command == QLatin1String("RIGHT")) {
        // Moves the slider only; the camera follows when the operator presses it.
        if (m_focusSlider->isEnabled()) {
            // A reference, so each step changes the stored position and the next one starts from
            // there. LEFT takes 53248 to 52992; from 4200 it stops at 4096 instead of going to
            // 3944.
            double &focus = m_camera->focus;
            focus = command == QLatin1String("LEFT") ? qMax(focus - 256, double(kFocusNear))
                                                     : qMin(focus + 256, double(kFocusFar));
            m_focusSlider->setValue(int(focus));
        }
    } else if (command == QLatin1String("AUTO")) {
        if (m_focusOnePushAction->isEnabled())
            sonyFocusOnePush();
    } else if (command == QLatin1String("Flip")) {
        sonyFlip();
    } else if (command == QLatin1String("Mirror")) {
        sonyMirror();
    } else if (command == QLatin1String("GrayLevel")) {
        sonyBinary();
    } else if (command == QLatin1String("OptimizeVideo")) {
        if (m_blockCamera->optimizeVideoSignal())
            warn(tr("Restart Application & Camera !!!"));
    } else if (command == QLatin1String("Focus_Interpolate")) {
        m_focusInterpolate = true;
    }
    return true;
}

bool GrabdexCamera::getCameraInfos(cameraInfos *out)
{
    // A block camera's settings use the same value slots as the capture device's properties:
    // while one is connected with its settings read, the record is the block camera's.
    if (!(m_blockCamera->isConnected() && m_blockCamera->isSettingsModel()))
        settingsFromCamera();
    if (m_blockCamera->isConnected()) {
        // Both calls also emit zoomchange and focuschange when they obtain a position. If the lens
        // has not settled, the last known value stays in the record.
        PostGetZoom();
        PostGetFocus();
    }
    // Every field but `reserved`, which stays the caller's.
    const qint32 reserved = out->reserved;
    *out = *m_camera;
    out->reserved = reserved;
    return true;
}

quint64 GrabdexCamera::droppedFrames() const { return m_frames->dropped(); }

quint64 GrabdexCamera::rejectedFrames() const { return m_frames->rejected(); }

void GrabdexCamera::closeApp()
{
    // The destructor emits quitting as well, so a listener must cope with receiving it twice for
    // one window.
    emit quitting(this);
    stopVideo();
    // Automatic focus has to be requested while the link is still open, hence before
    // closeViscaLink.
    if (m_blockCamera->isConnected())
        m_blockCamera->setFocusAuto();
    closeViscaLink();
    close();
}

void GrabdexCamera::AppClose() { stopAcquisition(); }

void GrabdexCamera::OnTimer()
{
    // An armed recording is not yet a started one: recording can be true while isStarted is false,
    // and there is no progress to show then.
    if (m_state != 1 || !m_recorder->recording || !m_recorder->isStarted())
        return;
    QString progress;
    const bool end = m_recorder->tick(progress);
    m_statusLabel->setText(progress);
    if (!end)
        return;
    // The acquisition keeps running.
    m_recorder->recording = false;
    // The flag is cleared before this call because it may show a message box. Timer ticks that
    // arrive while the box is open then return at the first test instead of ending the recording
    // again.
    stopRecording();
    refreshControls();
}

void GrabdexCamera::opRecord()
{
    if (m_recorder->recording)
        return;
    const std::unique_ptr<record> dialog = std::make_unique<record>(nullptr, this);
    s_runDialog(dialog.get());
    if (dialog->result() != QDialog::Accepted)
        return;
    // This only arms the recording. startVideo opens the file, so with video already running
    // nothing is written by this step.
    m_recorder->recording = true;
    refreshControls();
}

// The callback's size counts only when both sides are above zero. Before that the size of the
// placeholder picture is used, 1920 by 1080 at first.
QSize GrabdexCamera::heldFrameSize() const
{
    if (m_callback->frameWidth() > 0 && m_callback->frameHeight() > 0)
        return {m_callback->frameWidth(), m_callback->frameHeight()};
    return m_display.size();
}

int GrabdexCamera::expectedFps() const { return int(m_engine->GetExpectedFPS()); }

void GrabdexCamera::startRecording()
{
    // The file plays at the rate the frames arrive: the engine's, or the lower limit the
    // recording settings set.
    int fps = expectedFps();
    const int limit = m_callback->fpsLimit();
    // With the engine at 30, a limit of 10 gives 10 and a limit of 60 leaves 30. An engine rate of
    // 0 is replaced by the limit, if there is one.
    if (limit > 0 && (fps <= 0 || limit < fps))
        fps = limit;
    const QSize size = heldFrameSize();
    // If the file cannot be opened, the armed flag is dropped and the caller goes on, so the video
    // still starts without a recording.
    if (!m_recorder->start(size.width(), size.height(), fps)) {
        m_recorder->recording = false;
        warn(tr("The recording could not be started:\n%1").arg(m_recorder->failure()));
        return;
    }
    // Comes last, so the callback is switched to recording only once the recorder has its file.
    m_callback->setRecording(true);
}

void GrabdexCamera::stopRecording()
{
    // The reverse of the order in startRecording: the callback is switched off before the recorder
    // closes its file.
    m_callback->setRecording(false);
    m_recorder->stop();
    // The final counts: the last tick's are up to a second old.
    m_statusLabel->setText(m_recorder->progress());
    // An empty note means there is nothing to tell. Otherwise it goes to the log first, since the
    // box waits for the operator.
    const QString note = m_recorder->endNote();
    if (note.isEmpty())
        return;
    qWarning("%s", qPrintable(note));
    warn(note);
}

quint64 GrabdexCamera::cameraLostFrames() const
{
    long taken = 0;
    long lost = 0;
    m_engine->Get_Statistics(&taken, &lost);
    // A negative count from the engine is taken as 0 before the conversion, which would otherwise
    // turn it into a huge unsigned number. The part carried over from earlier is added and is
    // cleared by startVideo.
    return m_cameraLostEarlier + quint64(qMax(0L, lost));
}

void GrabdexCamera::displayVideo(int fps)
{
    // A limit of 0 lets all frames through. Other values are held to the engine's rate, so 50 with
    // an engine at 30 becomes 30; if the engine reports 0, the limit becomes 0 as well.
    if (fps < 1)
        m_callback->setFpsLimit(0);
    else
        m_callback->setFpsLimit(int(qMin<unsigned long>(fps, m_engine->GetExpectedFPS())));
}

// Does nothing while video is already running. A host thus sees one started signal for each
// stopped one, and the counters are not reset in the middle of a run.
void GrabdexCamera::startVideo()
{
    if (m_state != 0)
        return;
    // The listeners need a picture of the right size before frames arrive. announceImage has
    // normally sent it, and this covers a start after stopAcquisition.
    if (!m_sizeAnnounced) {
        m_camera->imageWidth = m_display.width();
        m_camera->imageHeight = m_display.height();
        emit qimage(this, &m_display);
    }
    // The file is opened before the engine runs, so the first frames are already recorded.
    if (m_recorder->recording)
        startRecording();
    m_state = 1;
    m_engine->resetCounters();
    m_cameraLostEarlier = 0;
    m_engine->Run();
    emit started(this, m_camera.get());
    refreshControls();
}

void GrabdexCamera::stopVideo()
{
    if (m_state == 0)
        return;
    // Cleared before the work below, so a second stop that comes in while stopRecording shows its
    // box returns at once.
    m_state = 0;
    // The engine stops before the recording ends, so the file is closed after the stream has been
    // halted.
    m_engine->Stop();
    if (m_recorder->recording) {
        m_recorder->recording = false;
        stopRecording();
    }
    emit stopped(this);
    refreshControls();
}

void GrabdexCamera::toMesures()
{
    // Owned here until the next snapshot: a copy, so frames that follow leave it alone.
    QImage shot = m_frames->snapshot();
    if (shot.isNull())
        return;
    // Listeners receive the address of this member. It is the same for each snapshot, so the next
    // one replaces the picture behind a pointer they kept.
    m_snapshot = shot;
    emit qimage(this, &m_snapshot);
}

// Mirrors in the frame path when there is no block camera and in the camera when there is one. The
// axis belongs to the callback class, not to one callback object, so it is not kept per window.
void GrabdexCamera::setMirror(int index)
{
    if (!m_blockCamera->isConnected()) {
        // The list's first row means none, so the axis is one less than the row: row 0 gives -1,
        // row 1 gives 0 and row 3 gives 2. An empty selection, -1, also gives none.
        QtCallBackImpl::setMirrorAxis(index <= 0 ? -1 : index - 1);
        return;
    }
    // The camera mirrors instead of the frame path.
    QtCallBackImpl::setMirrorAxis(-1);
    if (!m_blockCamera->setMirror(index))
        linkLost();
}

void GrabdexCamera::sonyVisca()
{
    // An open port is enough for the settings, even if the camera itself is not connected, so the
    // same button does not try to open the port twice.
    if (m_blockCamera->isConnected() || m_blockCamera->isOpen())
        showSettingsDialog();
    else
        connectBlockCamera();
}

void GrabdexCamera::connectBlockCamera()
{
    // Whether it worked is read from isConnected, so a failed attempt leaves the controls
    // disabled.
    m_blockCamera->connectTo(m_comPortName);
    enableBlockCameraControls(m_blockCamera->isConnected());
}

void GrabdexCamera::enableBlockCameraControls(bool on)
{
    // The casts give the list one common type, which the loop needs. The focus slider is left
    // alone here; enableControls and disableControls switch it.
    for (QWidget *w : {static_cast<QWidget *>(m_zoomInButton), static_cast<QWidget *>(m_zoomOutButton),
                       static_cast<QWidget *>(m_zoomSpeedSpinBox)})
        w->setEnabled(on);
    for (QAction *a : {m_flipAction, m_mirrorAction, m_binaryAction, m_focusOnePushAction})
        a->setEnabled(on);
}

void GrabdexCamera::showSettingsDialog()
{
    const std::unique_ptr<QDialog> dialog = m_blockCamera->settingsDialog(this, m_zoomInButton->isEnabled());
    // There may be no dialog to show, so the pointer is tested first. The dialog is destroyed when
    // this method returns, so a replacement for s_runDialog must finish with it before returning.
    if (dialog)
        s_runDialog(dialog.get());
}

void GrabdexCamera::closeViscaLink() { m_blockCamera->close(); }

// The common end for each failed block-camera command. The link is closed before the video stops
// and the controls are disabled before the message, so nothing more can be sent while the box is
// open. The host gets error 255 after the message; error 1 means no capture device.
void GrabdexCamera::linkLost()
{
    closeViscaLink();
    stopVideo();
    m_blockCameraAction->setEnabled(false);
    enableBlockCameraControls(false);
    refreshControls();
    warn(tr("COM LAYER OR CAMERA IS LOST : TERMINATE MODULE NOW !"));
    emit errored(this, 255);
}

// Takes effect with the next zoom command. A zoom already under way keeps its speed.
void GrabdexCamera::speedSpinBox(int speed) { m_zoomSpeed = speed; }

void GrabdexCamera::setZoom(int position)
{
    if (!m_blockCamera->isConnected() || m_blockCamera->isZooming())
        return;
    // Stored before the command is sent, because the signal below reports the stored value.
    m_camera->zoom = position;
    if (m_blockCamera->setZoom(uint32_t(position)))
        emit zoomchange(this, m_camera->zoom);
    else
        linkLost();
    // The camera takes a while to settle after a jump; the operator is told to wait. Paint and
    // frames go on meanwhile, input waits.
    QSplashScreen splash(QPixmap(QStringLiteral(":/ZENTRA2/images/splash.png")));
    splash.show();
    splash.showMessage(tr("Loading Camera Settings \nPlease wait..."), Qt::AlignBottom, Qt::white);
    QEventLoop wait;
    // The loop itself is the timer's context, so the timer cannot fire into it after it is gone.
    // With the default of 5000 the wait lasts five seconds.
    QTimer::singleShot(s_splashTime, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    splash.hide();
}

// The direction is chosen by the VISCA function passed in; the speed is the same for both. The
// zoom then runs until sonyZoomStop.
void GrabdexCamera::startZoom(uint32_t (*zoomCommand)(_VISCA_interface *, _VISCA_camera *, uint32_t))
{
    if (!m_blockCamera->startZoom(zoomCommand, uint32_t(m_zoomSpeed)))
        linkLost();
}

// Follows a lens command that needs time. If the camera took it, the given method runs after the
// delay to read the final position; if not, the link counts as lost. The window is the context of
// the delay, so with the built-in timer a closed window is not called back.
void GrabdexCamera::afterMove(bool taken, int ms, void (GrabdexCamera::*settled)())
{
    if (taken)
        s_schedule(ms, this, [this, settled] { (this->*settled)(); });
    else
        linkLost();
}

void GrabdexCamera::sendFocus(uint32_t position)
{
    // A new position is dropped, not queued, while the lens is still focusing.
    if (!m_blockCamera->isConnected() || m_blockCamera->isFocusing())
        return;
    // The signal reports m_camera->focus and not the argument. setFocus stores the position before
    // it calls, and setRealFocus sends the stored one, so the two belong together.
    if (m_blockCamera->setFocus(position))
        emit focuschange(this, m_camera->focus);
    else
        linkLost();
}

void GrabdexCamera::sonyZoomIn() { startZoom(VISCA_set_zoom_tele_speed); }

void GrabdexCamera::sonyZoomOut() { startZoom(VISCA_set_zoom_wide_speed); }

void GrabdexCamera::sonyZoomStop()
{
    if (!m_blockCamera->isConnected())
        return;
    // The lens gets one second to come to rest before its position is read, so the stored zoom is
    // where it stopped and not where the button was released.
    afterMove(m_blockCamera->stopZoom(), 1000, &GrabdexCamera::PostGetZoom);
}

void GrabdexCamera::PostGetZoom()
{
    uint16_t position = 0;
    // Without a settled position the stored zoom stays and no signal goes out.
    if (!m_blockCamera->settledPosition(VISCA_get_zoom_value, position))
        return;
    m_camera->zoom = position;
    emit zoomchange(this, m_camera->zoom);
}

void GrabdexCamera::FocusInterpolate() { m_focusInterpolate = true; }

void GrabdexCamera::SetFocus() { setFocus(m_focusSlider->value()); }

void GrabdexCamera::setFocus(int position)
{
    // Stored even when sendFocus then ignores the request, so setRealFocus can send the wanted
    // position later.
    m_camera->focus = position;
    sendFocus(uint32_t(position));
}

void GrabdexCamera::setRealFocus() { sendFocus(uint32_t(m_camera->focus)); }

void GrabdexCamera::sonyFocusOnePush()
{
    if (!m_blockCamera->isConnected())
        return;
    // The camera searches for the focus by itself, so the result is read only after ten seconds.
    afterMove(m_blockCamera->startFocusOnePush(), 10000, &GrabdexCamera::PostGetFocus);
}

void GrabdexCamera::PostGetFocus()
{
    uint16_t position = 0;
    if (!m_blockCamera->settledFocus(position))
        return;
    m_camera->focus = position;
    emit focuschange(this, m_camera->focus);
    // The slider limits what it shows to its range: a position of 2000 is drawn at 4096, while the
    // record and the signal keep 2000.
    const QSignalBlocker blocker(m_focusSlider);
    m_focusSlider->setValue(position);
}

void GrabdexCamera::sonyFlip()
{
    // Without a link the test stops at the first condition and nothing happens. With one, a
    // refused command means the link is lost. The mirror, binary and low-latency methods follow
    // the same pattern.
    if (m_blockCamera->isConnected() && !m_blockCamera->toggleFlip())
        linkLost();
}

void GrabdexCamera::sonyMirror()
{
    if (m_blockCamera->isConnected() && !m_blockCamera->toggleMirror())
        linkLost();
}

void GrabdexCamera::sonyBinary()
{
    if (m_blockCamera->isConnected() && !m_blockCamera->toggleBinary())
        linkLost();
}

void GrabdexCamera::sonyLowLatency()
{
    if (m_blockCamera->isConnected() && !m_blockCamera->setLowLatency())
        linkLost();
}

// Equal model names pass without a question. Otherwise the operator decides, and false keeps the
// stored settings away from the camera.
bool GrabdexCamera::checkCameraModel(const QString &model)
{
    if (model == m_camera->cameraModel)
        return true;
    return s_askApply(this, tr("warning"), tr("Camera model doesn't match.\nDo you want to apply settings?"));
}

void GrabdexCamera::CameraToXML()
{
    const QString folder = ProgramFolders::folder(QStringLiteral("Cameras"));
    const QString start = folder + QLatin1Char('/') + CameraSettingsFile::plainFileName(m_camera->cameraModel)
        + QStringLiteral(".cam");
    const QString path = s_askFile(true, tr("Select Camera file"), start, tr("Document-Camera ( (*cam)"));
    // Covers both a cancelled dialog, whose empty path has no suffix, and a name with another
    // ending. Upper case is accepted, so settings.CAM passes.
    if (QFileInfo(path).suffix().toLower() != QLatin1String("cam"))
        return;
    // The whole text is built in memory before the file is written, so the capture settings have
    // been gathered by the time the disk is touched.
    const QByteArray text = CameraSettingsFile::write(*m_engine, *m_camera, m_zoomSpeed);
    if (!SafeSave::writeFile(path, text))
        warn(tr("The camera settings could not be saved in %1").arg(QDir::toNativeSeparators(path)));
}

void GrabdexCamera::CameraFromXML()
{
    const QString folder = ProgramFolders::folder(QStringLiteral("Cameras"));
    const QString path = s_askFile(false, tr("Select Camera file"), folder + QLatin1Char('/'), tr("Document-Camera ( (*cam)"));
    if (QFileInfo(path).suffix().toLower() != QLatin1String("cam"))
        return;
    using CameraSettingsFile::ReadResult;
    // The reader gets the model question as a function and so asks through checkCameraModel like
    // applyCameraSettings does. Only the two results tested below are reported; others pass
    // without a message.
    const ReadResult result = CameraSettingsFile::read(path, *m_engine, *m_camera, m_isIDS, &m_zoomSpeed,
                                                       [this](const QString &model) { return checkCameraModel(model); });
    if (result == ReadResult::Unreadable)
        warn(tr("The file %1 cannot be read").arg(QDir::toNativeSeparators(path)));
    else if (result == ReadResult::NotACameraFile)
        warn(tr("The file %1 holds no camera settings").arg(QDir::toNativeSeparators(path)));
}

void GrabdexCamera::settingsFromCamera() { CameraPropertyTable::settingsFromCamera(*m_engine, *m_camera); }

// Opens the driver's format dialog, with the stream stopped while it is shown. m_state stays 1
// during that time, which is how the end of the method knows to run the engine again. After a
// success the format is read back, since the operator may have changed it.
void GrabdexCamera::pinCapture()
{
    if (m_state == 1)
        m_engine->Stop();
    if (m_engine->DisplayPinProperties(m_cameraToolBar) != 0) {
        warn(tr("PinProperties Failed !"));
    } else {
        int format = 0;
        m_engine->PopulateVideoControl(&format);
        fillFormatCombo(format);
        setFormat(format);
        // A recording keeps the size it started with: another size ends it.
        if (m_recorder->isStarted() && heldFrameSize() != QSize(int(m_recorder->params.width), int(m_recorder->params.height))) {
            m_recorder->recording = false;
            stopRecording();
            refreshControls();
        }
    }
    if (m_state == 1) {
        m_engine->resetCounters();
        m_cameraLostEarlier = cameraLostFrames();
        m_engine->Run();
    }
}

void GrabdexCamera::pinFilter()
{
    // The stream keeps running here, and no format is read back afterwards.
    if (m_engine->DisplayFilterProperties(m_cameraToolBar) != 0)
        warn(tr("PinFilter Failed !"));
}

void GrabdexCamera::settingsToCamera() { CameraPropertyTable::settingsToCamera(*m_engine, *m_camera, m_isIDS); }

void GrabdexCamera::fillDeviceCombo(QString name)
{
    // Filling the list changes its current row. Connected, each change would open a device before
    // the list is complete.
    disconnect(m_deviceCombo, &QComboBox::currentIndexChanged, this, &GrabdexCamera::setDevice);
    m_deviceCombo->clear();
    const int count = m_engine->getNumDevices();
    if (count <= 0) {
        // An empty model is the sign that no camera is there.
        m_camera->cameraModel.clear();
        return;
    }
    for (int i = 0; i < count; ++i) {
        unsigned short buffer[256];
        // A device without a readable name is left out, so a row need not equal the engine's
        // index. That is why setDevice passes the name and ignores the row.
        if (!m_engine->getDeviceName(i, buffer, 256))
            continue;
        const QString device = fromWide(buffer);
        m_deviceCombo->addItem(device);
        // The row just added is the last one. If no device has the wanted name, the row Qt
        // selected when the first entry was added stays current.
        if (device == name)
            m_deviceCombo->setCurrentIndex(m_deviceCombo->count() - 1);
    }
    if (name.isEmpty())
        m_deviceCombo->setCurrentIndex(0);
    m_camera->cameraModel = m_deviceCombo->currentText();
    connect(m_deviceCombo, &QComboBox::currentIndexChanged, this, &GrabdexCamera::setDevice);
}

// Opens the device named in the list, avoids a compressed format, refills the format list and
// refreshes the record, the controls and the announced picture. A failure is reported, but the
// remaining steps still run, so the window stays consistent with the list.
void GrabdexCamera::setDevice(int)
{
    const QString name = currentDevice();
    int format = 0;
    const HRESULT hr = m_engine->setDevice(wide(name), &format, false);
    if (hr < 0 || !m_engine->validDevice)
        warn(tr("Connexion Failed : No Camera !"));
    int current = 0;
    GUID type{};
    if (m_engine->getCurrentFormat(current, type) >= 0) {
        unsigned short buffer[256];
        if (m_engine->getFormatName(current, buffer, 256) && fromWide(buffer).contains(QLatin1String("MJPG"))) {
            // An MJPG format is exchanged for the YUY2 one. An index of 4 selects format 4; an
            // index below 1, which includes a negative answer, falls back to format 0.
            const int yuy2 = m_engine->formatIndexYUY2();
            format = yuy2 >= 1 ? yuy2 : 0;
            m_engine->setFormat(wide(name), format);
        }
    }
    fillFormatCombo(format);
    m_camera->moduleName = pluginName();
    m_camera->cameraModel = name;
    settingsFromCamera();
    // Decided by the name alone: the capital letters UI anywhere in it are enough. The result also
    // goes to the reading and writing of settings and decides which commands commandList offers.
    m_isIDS = name.contains(QLatin1String("UI"));
    if (m_isIDS) {
        // Filled with zeros first, so the serial number comes out empty if the engine writes
        // nothing.
        char serial[64] = {};
        char sensor[64] = {};
        m_engine->IDS_GetIDSinfos(serial, 64, sensor, 64);
        m_camera->cameraSerial = QString::fromLatin1(serial);
        m_pinCaptureAction->setEnabled(false);
        // If this changes the row, setMirror runs through the signal. An IDS device starts with no
        // mirroring, other devices with row 2.
        m_mirrorCombo->setCurrentIndex(0);
        warn(tr("IDS Camera detected: camera internals not all restored"), name);
    } else {
        m_pinCaptureAction->setEnabled(true);
        m_mirrorCombo->setCurrentIndex(2);
    }
    if (name == QLatin1String("MORVA UVC Camera") || name == QLatin1String("Picolo HD")
        || name == QLatin1String("DFG/HDSDI"))
        warn(tr("Camera needs COM settings for complete operation"), name);
    refreshControls();
    announceImage();
    if (m_announceDevice)
        emit valuechange(this, QStringLiteral("DEVICESELECT"), QVariant(m_camera->cameraModel));
}

// Rebuilds the list from the engine's formats and selects the given one. The signal is off while
// this happens, so the refill itself sends no format to the engine.
void GrabdexCamera::fillFormatCombo(int index)
{
    disconnect(m_formatCombo, &QComboBox::currentIndexChanged, this, &GrabdexCamera::setFormat);
    m_formatCombo->clear();
    const int count = m_engine->getNumFormats();
    for (int i = 0; i < count; ++i) {
        unsigned short buffer[256];
        if (m_engine->getFormatName(i, buffer, 256))
            m_formatCombo->addItem(fromWide(buffer));
    }
    // Repeated entries are given no height instead of being removed. setFormat takes the row as
    // the format index, so removing one would shift all the rows behind it.
    if (currentDevice().contains(kGameCapture, Qt::CaseInsensitive)) {
        // Such devices list each format several times; the list shows one of each.
        for (int i = 0; i < m_formatCombo->count(); ++i)
            for (int j = i + 1; j < m_formatCombo->count(); ++j)
                if (m_formatCombo->itemText(j) == m_formatCombo->itemText(i))
                    m_formatCombo->setItemData(j, QSize(0, 0), Qt::SizeHintRole);
        m_formatCombo->setCurrentIndex(index);
        connect(m_formatCombo, &QComboBox::currentIndexChanged, this, &GrabdexCamera::setFormat);
        // For these devices the format is sent to the engine here, because the selection above was
        // made with the signal off. For the others the caller decides whether to send it.
        setFormat(index);
        return;
    }
    m_formatCombo->setCurrentIndex(index);
    connect(m_formatCombo, &QComboBox::currentIndexChanged, this, &GrabdexCamera::setFormat);
}

void GrabdexCamera::setFormat(int index)
{
    const HRESULT hr = m_engine->setFormat(wide(currentDevice()), index);
    // On failure no new picture is announced, so the listeners keep the size they had.
    if (hr < 0 || !m_engine->validDevice) {
        warn(tr("setFormat Failed !"));
        return;
    }
    announceImage();
}

// Sets the controls from m_state and the recording flag alone, so it has to be called after either
// one changes. Device, format and camera settings can be changed only while the video is stopped.
void GrabdexCamera::refreshControls()
{
    const bool stoppedNow = m_state == 0;
    m_startAction->setEnabled(stoppedNow);
    m_saveSettingsAction->setEnabled(stoppedNow);
    m_loadSettingsAction->setEnabled(stoppedNow);
    m_deviceCombo->setEnabled(stoppedNow);
    m_formatCombo->setEnabled(stoppedNow);
    m_stopAction->setEnabled(!stoppedNow);
    // startRecording reads the frame limit once to set the file's rate, so the limit is locked
    // from the moment a recording is armed.
    m_frequencySpinBox->setEnabled(!m_recorder->recording);
    m_recordAction->setIcon(QIcon(m_recorder->recording ? QStringLiteral(":/images/streamON.png")
                                                        : QStringLiteral(":/images/streamOFF.png")));
}

// Brings m_display and the record to the size of the frames and sends the picture to the
// listeners. A side the callback does not know yet keeps its present length, so before the first
// format it stays 1920 by 1080.
void GrabdexCamera::announceImage()
{
    const int width = m_callback->frameWidth() > 0 ? m_callback->frameWidth() : m_display.width();
    const int height = m_callback->frameHeight() > 0 ? m_callback->frameHeight() : m_display.height();
    // The picture is replaced only when its size changes. The object's address stays the same, but
    // pointers to the old pixels do not survive, so a listener must fetch them again on qimage.
    if (m_display.width() != width || m_display.height() != height)
        m_display = QImage(width, height, QImage::Format_RGB32);
    // Nothing has been captured at this size yet: show black rather than stale memory.
    m_display.fill(Qt::black);
    m_sizeAnnounced = true;
    m_camera->imageWidth = width;
    m_camera->imageHeight = height;
    emit qimage(this, &m_display);
}

void GrabdexCamera::deliverFrame(int bufferIndex)
{
    emit streamimage(this, m_frames->image(bufferIndex));
    // The buffer can be filled again from here on. A listener has to use or copy the image while
    // the signal is being handled; over a queued connection it would find a later frame in it.
    m_frames->release(bufferIndex);
}
