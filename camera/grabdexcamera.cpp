#include "grabdexcamera.h"

#include "camerapropertytable.h"
#include "calibration.h"
#include "camerasettingsfile.h"
#include "framebufferpool.h"
#include "programfolders.h"
#include "safesave.h"
#include "grabdex.h"
#include "qtcallbackimpl.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

const unsigned short *wide(const QString &s) { return reinterpret_cast<const unsigned short *>(s.utf16()); }

QString fromWide(const unsigned short *s) { return QString::fromUtf16(reinterpret_cast<const char16_t *>(s)); }

void warningBox(QWidget *owner, const QString &title, const QString &text)
{
    QMessageBox::warning(owner, title, text, QMessageBox::Ok);
}

GrabdexCamera::AskOperator s_ask = warningBox;

bool applyQuestion(QWidget *owner, const QString &title, const QString &text)
{
    return QMessageBox::warning(owner, title, text, QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel,
                                QMessageBox::NoButton)
        == QMessageBox::Apply;
}

GrabdexCamera::AskApply s_askApply = applyQuestion;

QString fileDialog(bool save, const QString &caption, const QString &start, const QString &filter)
{
    return save ? QFileDialog::getSaveFileName(nullptr, caption, start, filter)
                : QFileDialog::getOpenFileName(nullptr, caption, start, filter);
}

GrabdexCamera::AskFile s_askFile = fileDialog;

const QString kNoCamera = QStringLiteral("Connexion Failed : No Camera !");
const QString kGameCapture = QStringLiteral("Game Capture 4K60");

} // namespace

void GrabdexCamera::setAskOperator(AskOperator ask) { s_ask = ask ? ask : warningBox; }

void GrabdexCamera::setAskApply(AskApply ask) { s_askApply = ask ? ask : applyQuestion; }

void GrabdexCamera::setAskFile(AskFile ask) { s_askFile = ask ? ask : fileDialog; }

extern "C" Q_DECL_EXPORT void camvex_setAskApply(GrabdexCamera::AskApply ask) { GrabdexCamera::setAskApply(ask); }

extern "C" Q_DECL_EXPORT void camvex_setAskFile(GrabdexCamera::AskFile ask) { GrabdexCamera::setAskFile(ask); }

// Reachable by name, for hosts that load the module as a plug-in.
extern "C" Q_DECL_EXPORT void camvex_setAskOperator(GrabdexCamera::AskOperator ask)
{
    GrabdexCamera::setAskOperator(ask);
}

GrabdexCamera::GrabdexCamera()
    : m_camera(std::make_unique<cameraInfos>()), m_frames(std::make_unique<FrameBufferPool>()),
      m_engine(std::make_unique<Grabdex>()), m_callback(std::make_unique<QtCallBackImpl>()),
      m_display(1920, 1080, QImage::Format_RGB32)
{
    m_camera->focus = 53248.0;
    m_display.fill(Qt::black);

    m_deviceCombo = new QComboBox(this);
    m_deviceCombo->setObjectName(QStringLiteral("deviceCombo"));
    m_formatCombo = new QComboBox(this);
    m_formatCombo->setObjectName(QStringLiteral("formatCombo"));
    m_formatCombo->setMinimumContentsLength(16);

    m_statusLabel = new QLabel(QStringLiteral("      "), this);
    m_saveSettingsAction = new QAction(tr("&Save Camera Settings"), this);
    m_saveSettingsAction->setStatusTip(tr("Save Camera Settings"));
    connect(m_saveSettingsAction, &QAction::triggered, this, &GrabdexCamera::CameraToXML);
    m_loadSettingsAction = new QAction(tr("&Load Camera Settings"), this);
    m_loadSettingsAction->setStatusTip(tr("Load Camera Settings"));
    connect(m_loadSettingsAction, &QAction::triggered, this, &GrabdexCamera::CameraFromXML);
    m_startAction = new QAction(tr("&Start"), this);
    m_startAction->setStatusTip(tr("Start..."));
    m_startAction->setShortcut(Qt::Key_F5);
    connect(m_startAction, &QAction::triggered, this, &GrabdexCamera::startVideo);
    m_stopAction = new QAction(tr("&Stop"), this);
    m_stopAction->setStatusTip(tr("Stop..."));
    m_stopAction->setShortcut(Qt::Key_F6);
    connect(m_stopAction, &QAction::triggered, this, &GrabdexCamera::stopVideo);
    m_displayAction = new QAction(tr("&Display"), this);
    m_displayAction->setStatusTip(tr("Display"));
    m_frequencySpinBox = new QSpinBox(this);
    m_frequencySpinBox->setObjectName(QStringLiteral("frequencySpinBox"));
    m_frequencySpinBox->setRange(0, 75);
    m_frequencySpinBox->setValue(0);
    m_frequencySpinBox->setStatusTip(tr("Frequency HZ"));
    connect(m_frequencySpinBox, &QSpinBox::valueChanged, this, &GrabdexCamera::displayVideo);
    m_mirrorCombo = new QComboBox(this);
    m_mirrorCombo->setObjectName(QStringLiteral("mirrorCombo"));
    m_mirrorCombo->addItems({tr("none"), tr("Horizontal"), tr("Vertical"), tr("Both")});
    m_mirrorCombo->setCurrentIndex(2);
    connect(m_mirrorCombo, &QComboBox::currentIndexChanged, this, &GrabdexCamera::setMirror);
    m_zoomInButton = new QToolButton(this);
    m_zoomInButton->setStatusTip(tr("Sony ZoomIn"));
    m_zoomOutButton = new QToolButton(this);
    m_zoomOutButton->setStatusTip(tr("Sony ZoomOut"));
    m_focusSlider = new QSlider(Qt::Horizontal, this);
    m_focusSlider->setRange(4096, 61440);
    m_focusSlider->setSingleStep(2);
    m_focusSlider->setMaximumWidth(96);
    m_focusSlider->setValue(53248);
    m_focusOnePushAction = new QAction(tr("&Sony FocusOnePush"), this);
    m_focusOnePushAction->setStatusTip(tr("Sony FocusOnePush..."));
    m_zoomInButton->setEnabled(false);
    m_zoomOutButton->setEnabled(false);
    m_pinCaptureAction = new QAction(tr("pinCapture"), this);
    m_pinCaptureAction->setStatusTip(tr("Show the pinCapture"));
    m_pinFilterAction = new QAction(tr("pinFilter"), this);
    m_pinFilterAction->setStatusTip(tr("Show the pinFilter"));

    m_callback->OnReset();
    m_callback->attach(m_frames.get(), [this](int index) {
        QMetaObject::invokeMethod(this, [this, index] { deliverFrame(index); }, Qt::QueuedConnection);
    });

    m_cameraToolBar = addToolBar(tr("&Camera"));
    m_cameraToolBar->setIconSize(QSize(32, 32));
    m_cameraToolBar->addAction(m_startAction);
    m_cameraToolBar->addAction(m_stopAction);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addAction(m_saveSettingsAction);
    m_cameraToolBar->addAction(m_loadSettingsAction);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addAction(m_displayAction);
    m_cameraToolBar->addWidget(m_frequencySpinBox);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addWidget(m_mirrorCombo);
    m_cameraToolBar->addSeparator();
    m_cameraToolBar->addWidget(m_focusSlider);
    m_cameraToolBar->addAction(m_focusOnePushAction);
    m_cameraToolBar->addSeparator();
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

    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(1000);
    connect(m_timer.get(), &QTimer::timeout, this, &GrabdexCamera::OnTimer);
    m_timer->start();
    refreshControls();
}

GrabdexCamera::~GrabdexCamera()
{
    m_timer->stop();
    m_timer.reset();
    emit quitting(this);
    // The engine joins its capture thread here, so no frame reaches the callback or the buffers
    // after this line.
    m_engine->OnCloseGrabdex();
    m_engine.reset();
    m_callback.reset();
}

QString GrabdexCamera::pluginName() { return QStringLiteral("Camvex"); }

QStringList GrabdexCamera::videoInterfaceVersion()
{
    return {pluginName(), QStringLiteral("r01030"), QStringLiteral("2021.06.28"), QStringLiteral("Corvane")};
}

QStringList GrabdexCamera::dependentModules() { return {QStringLiteral("Zoomelle")}; }

void GrabdexCamera::warn(const QString &text, const QString &title)
{
    s_ask(this, title.isEmpty() ? tr("WARNING") : title, text);
}

QString GrabdexCamera::currentDevice() const { return m_deviceCombo->currentText(); }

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
        setDevice(m_deviceCombo->currentIndex());
        if (m_camera->cameraModel.isEmpty()) {
            warn(tr("Connexion Failed : No Camera !"));
            emit errored(this, 1);
        } else {
            m_announceDevice = true;
            result = true;
        }
    }
    // The block-camera link (port choice and connection) is not made by this window yet, so the
    // camera stays without one.
    if (!m_blockCameraConnected) {
        applyCameraSettings(calibration, false);
        announceImage();
    }
    for (int i = 0; i < m_deviceCombo->count(); ++i) {
        if (!m_deviceCombo->itemText(i).contains(kGameCapture, Qt::CaseInsensitive))
            continue;
        m_deviceCombo->setCurrentIndex(i);
        const int format = m_formatCombo->findText(QStringLiteral("3840x2160 32Bit 30f RGB32"), Qt::MatchExactly);
        if (format >= 0) {
            m_formatCombo->setCurrentIndex(format);
            m_formatCombo->repaint();
            setFormat(format);
        }
        break;
    }
    return result;
}

bool GrabdexCamera::applyCameraSettings(void *calibration, bool)
{
    if (!calibration)
        return true;
    // Only the embedded camera record is touched, through the shared declaration.
    cameraInfos &state = static_cast<Calibration *>(calibration)->cameraState;
    const QString keptModel = state.cameraModel;
    m_camera->zoom = state.zoom;
    m_camera->focus = state.focus;
    state.moduleName = m_camera->moduleName;
    state.cameraModel = m_camera->cameraModel;
    state.cameraSerial = m_camera->cameraSerial;
    if (state.count >= 1) {
        if (checkCameraModel(keptModel))
            setCameraValues(&state);
    } else if (m_camera->count >= 1) {
        getCameraValues(&state);
        state.count = m_camera->count;
    }
    // Zoom, focus and block-camera settings go out over the serial link, which this window does
    // not make yet.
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
    if (!m_blockCameraConnected)
        return;
    m_zoomInButton->setEnabled(true);
    m_zoomOutButton->setEnabled(true);
    m_focusOnePushAction->setEnabled(true);
    m_focusSlider->setEnabled(true);
}

void GrabdexCamera::setCameraValues(cameraInfos *source)
{
    const int n = qBound(0, int(source->count), 48);
    std::copy(source->values, source->values + n, m_camera->values);
}

void GrabdexCamera::getCameraValues(cameraInfos *target)
{
    const int n = qBound(0, int(m_camera->count), 48);
    std::copy(m_camera->values, m_camera->values + n, target->values);
}

void GrabdexCamera::stopAcquisition()
{
    stopVideo();
    m_announceDevice = true;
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
    removeToolBar(m_cameraToolBar);
    return m_cameraToolBar;
}

QStringList GrabdexCamera::commandList()
{
    // Flip, mirror and grey level exist only on an IDS device driving a block camera.
    if (m_isIDS && m_blockCameraConnected)
        return {QStringLiteral("Flip"), QStringLiteral("Mirror"), QStringLiteral("GrayLevel")};
    return {};
}

bool GrabdexCamera::runCommand(QString command)
{
    if (command == QLatin1String("Binning2x2_OFF") || command == QLatin1String("Binning2x2_ON")) {
        // No camera here offers binning through the engine.
        warn(tr("Binning Not Available for this camera !"));
        return true;
    }
    // Exposure and reset act on IDS devices only, which the engine does not offer; the
    // block-camera commands need the serial link.
    if (!m_blockCameraConnected)
        return false;
    return true;
}

bool GrabdexCamera::getCameraInfos(cameraInfos *out)
{
    settingsFromCamera();
    const cameraInfos &c = *m_camera;
    out->size = c.size;
    out->moduleName = c.moduleName;
    out->cameraModel = c.cameraModel;
    out->cameraSerial = c.cameraSerial;
    out->zoom = c.zoom;
    out->focus = c.focus;
    out->imageWidth = c.imageWidth;
    out->imageHeight = c.imageHeight;
    out->comPort = c.comPort;
    out->count = c.count;
    std::copy(std::begin(c.values), std::end(c.values), out->values);
    return true;
}

quint64 GrabdexCamera::droppedFrames() const { return m_frames->dropped(); }

quint64 GrabdexCamera::rejectedFrames() const { return m_frames->rejected(); }

void GrabdexCamera::closeApp()
{
    emit quitting(this);
    stopVideo();
    m_blockCameraConnected = false;
    close();
}

void GrabdexCamera::AppClose() { stopAcquisition(); }

void GrabdexCamera::OnTimer()
{
    // Recording progress and limits are shown here once recording exists.
}

void GrabdexCamera::displayVideo(int fps)
{
    if (fps < 1)
        m_callback->setFpsLimit(0);
    else
        m_callback->setFpsLimit(int(qMin<unsigned long>(fps, m_engine->GetExpectedFPS())));
}

void GrabdexCamera::startVideo()
{
    if (m_state != 0)
        return;
    if (!m_sizeAnnounced) {
        m_camera->imageWidth = m_display.width();
        m_camera->imageHeight = m_display.height();
        emit qimage(this, &m_display);
    }
    m_state = 1;
    m_engine->resetCounters();
    m_engine->Run();
    emit started(this, m_camera.get());
    refreshControls();
}

void GrabdexCamera::stopVideo()
{
    if (m_state == 0)
        return;
    m_state = 0;
    m_engine->Stop();
    emit stopped(this);
    refreshControls();
}

void GrabdexCamera::toMesures()
{
    // Owned here until the next snapshot: a copy, so frames that follow leave it alone.
    QImage shot = m_frames->snapshot();
    if (shot.isNull())
        return;
    m_snapshot = shot;
    emit qimage(this, &m_snapshot);
}

void GrabdexCamera::setMirror(int index)
{
    QtCallBackImpl::setMirrorAxis(m_blockCameraConnected || index <= 0 ? -1 : index - 1);
}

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
    if (QFileInfo(path).suffix().toLower() != QLatin1String("cam"))
        return;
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
    const ReadResult result = CameraSettingsFile::read(path, *m_engine, *m_camera, m_isIDS, &m_zoomSpeed,
                                                       [this](const QString &model) { return checkCameraModel(model); });
    if (result == ReadResult::Unreadable)
        warn(tr("The file %1 cannot be read").arg(QDir::toNativeSeparators(path)));
    else if (result == ReadResult::NotACameraFile)
        warn(tr("The file %1 holds no camera settings").arg(QDir::toNativeSeparators(path)));
}

void GrabdexCamera::settingsFromCamera() { CameraPropertyTable::settingsFromCamera(*m_engine, *m_camera); }

void GrabdexCamera::settingsToCamera() { CameraPropertyTable::settingsToCamera(*m_engine, *m_camera, m_isIDS); }

void GrabdexCamera::fillDeviceCombo(QString name)
{
    disconnect(m_deviceCombo, &QComboBox::currentIndexChanged, this, &GrabdexCamera::setDevice);
    m_deviceCombo->clear();
    const int count = m_engine->getNumDevices();
    if (count <= 0) {
        m_camera->cameraModel.clear();
        return;
    }
    for (int i = 0; i < count; ++i) {
        unsigned short buffer[256];
        if (!m_engine->getDeviceName(i, buffer, 256))
            continue;
        const QString device = fromWide(buffer);
        m_deviceCombo->addItem(device);
        if (device == name)
            m_deviceCombo->setCurrentIndex(m_deviceCombo->count() - 1);
    }
    if (name.isEmpty())
        m_deviceCombo->setCurrentIndex(0);
    m_camera->cameraModel = m_deviceCombo->currentText();
    connect(m_deviceCombo, &QComboBox::currentIndexChanged, this, &GrabdexCamera::setDevice);
}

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
            const int yuy2 = m_engine->formatIndexYUY2();
            format = yuy2 >= 1 ? yuy2 : 0;
            m_engine->setFormat(wide(name), format);
        }
    }
    fillFormatCombo(format);
    m_camera->moduleName = pluginName();
    m_camera->cameraModel = name;
    settingsFromCamera();
    m_isIDS = name.contains(QLatin1String("UI"));
    if (m_isIDS) {
        char serial[64] = {};
        char sensor[64] = {};
        m_engine->IDS_GetIDSinfos(serial, 64, sensor, 64);
        m_camera->cameraSerial = QString::fromLatin1(serial);
        m_pinCaptureAction->setEnabled(false);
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
    if (currentDevice().contains(kGameCapture, Qt::CaseInsensitive)) {
        // Such devices list each format several times; the list shows one of each.
        for (int i = 0; i < m_formatCombo->count(); ++i)
            for (int j = i + 1; j < m_formatCombo->count(); ++j)
                if (m_formatCombo->itemText(j) == m_formatCombo->itemText(i))
                    m_formatCombo->setItemData(j, QSize(0, 0), Qt::SizeHintRole);
        m_formatCombo->setCurrentIndex(index);
        connect(m_formatCombo, &QComboBox::currentIndexChanged, this, &GrabdexCamera::setFormat);
        setFormat(index);
        return;
    }
    m_formatCombo->setCurrentIndex(index);
    connect(m_formatCombo, &QComboBox::currentIndexChanged, this, &GrabdexCamera::setFormat);
}

void GrabdexCamera::setFormat(int index)
{
    const HRESULT hr = m_engine->setFormat(wide(currentDevice()), index);
    if (hr < 0 || !m_engine->validDevice) {
        warn(tr("setFormat Failed !"));
        return;
    }
    announceImage();
}

void GrabdexCamera::refreshControls()
{
    const bool stoppedNow = m_state == 0;
    m_startAction->setEnabled(stoppedNow);
    m_saveSettingsAction->setEnabled(stoppedNow);
    m_loadSettingsAction->setEnabled(stoppedNow);
    m_deviceCombo->setEnabled(stoppedNow);
    m_formatCombo->setEnabled(stoppedNow);
    m_stopAction->setEnabled(!stoppedNow);
}

void GrabdexCamera::announceImage()
{
    const int width = m_callback->frameWidth() > 0 ? m_callback->frameWidth() : m_display.width();
    const int height = m_callback->frameHeight() > 0 ? m_callback->frameHeight() : m_display.height();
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
    m_frames->release(bufferIndex);
}
