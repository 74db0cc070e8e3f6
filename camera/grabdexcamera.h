#pragma once

#include "camerahooks.h"
#include "videointerface.h"
#include "visca/visca.h"

#include <functional>
#include <memory>

class BlockCameraController;
class CameraRecorder;
class FrameBufferPool;
class Grabdex;
class QAction;
class QDialog;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class QTimer;
class QToolBar;
class QToolButton;
class QtCallBackImpl;

// The camera window over the capture engine: device and format choice, start and stop, frame
// delivery. The main program never shows it; it takes its tool bar.
class GrabdexCamera : public VideoInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "optrix.VideoHead/0.1")
    Q_INTERFACES(VideoInterface)
public:
    GrabdexCamera();
    ~GrabdexCamera() override;

    QString pluginName() override;
    QStringList videoInterfaceVersion() override;
    QStringList dependentModules() override;
    [[nodiscard]] bool openDevice(void *calibration, QString &imagePath, QString deviceName) override;
    bool reservedFeature1() override { return false; }
    bool reservedFeature2() override { return false; }
    bool reservedFeature3() override { return false; }
    bool applyCameraSettings(void *calibration, bool skipLens) override;
    void disableControls() override;
    void enableControls() override;
    void setCameraValues(cameraInfos *source) override;
    void getCameraValues(cameraInfos *target) override;
    bool reservedFeature4() override { return false; }
    void stopAcquisition() override;
    bool closeDevice() override;
    QToolBar *detachDockToolBar() override { return nullptr; }
    QToolBar *detachToolBar() override;
    QStringList commandList() override;
    bool runCommand(QString command) override;
    bool getCameraInfos(cameraInfos *out) override;

    // Frames dropped because every buffer was still with the receiver, and frames refused as
    // damaged (not 32-bit, or shorter than their rows).
    Q_INVOKABLE quint64 droppedFrames() const;
    Q_INVOKABLE quint64 rejectedFrames() const;

    // Modal warnings go through here; tests replace it with a recorder.
    using AskOperator = CameraHooks::AskOperator;
    static void setAskOperator(AskOperator ask);
    // The model question: true when the operator chose Apply.
    using AskApply = CameraHooks::AskApply;
    static void setAskApply(AskApply ask);
    // File dialogs: the chosen path, empty when cancelled.
    using AskFile = QString (*)(bool save, const QString &caption, const QString &start, const QString &filter);
    static void setAskFile(AskFile ask);

    // The serial port of the block camera: true when the operator confirmed a listed port, whose
    // device name or path and number are then set.
    using AskPort = CameraHooks::AskPort;
    static void setAskPort(AskPort ask);
    // Modal dialogs of the window (block camera, recording settings) run through here; tests
    // answer them instead of an operator.
    using RunDialog = void (*)(QDialog *dialog);
    static void setRunDialog(RunDialog run);
    // The delayed read-backs after a zoom stop or a one-push focus: tests advance their own clock.
    using Schedule = std::function<void(int ms, QObject *context, std::function<void()> action)>;
    static void setSchedule(Schedule schedule);
    // How long setZoom's splash stays up.
    static void setSplashTime(int ms);

    bool checkCameraModel(const QString &model);

private slots:
    void closeApp();
    void AppClose();
    void OnTimer();
    void displayVideo(int fps);
    void startVideo();
    void stopVideo();
    void toMesures();
    void setMirror(int index);
    void opRecord();
    void sonyVisca();
    void speedSpinBox(int speed);
    void setZoom(int position);
    void sonyZoomIn();
    void sonyZoomOut();
    void sonyZoomStop();
    void FocusInterpolate();
    void SetFocus();
    void setFocus(int position);
    void setRealFocus();
    void sonyFocusOnePush();
    void PostGetFocus();
    void PostGetZoom();
    void sonyFlip();
    void sonyMirror();
    void sonyBinary();
    void sonyLowLatency();
    void CameraToXML();
    void CameraFromXML();
    void settingsFromCamera();
    void settingsToCamera();
    void pinCapture();
    void pinFilter();
    void setDevice(int index);
    void setFormat(int index);
    void fillDeviceCombo(QString name);
    void fillFormatCombo(int index);
    void deliverFrame(int bufferIndex);

private:
    friend class record;

    void warn(const QString &text, const QString &title = QString());
    void refreshControls();
    // The size of the frames the window holds and the engine's rate, for the recorder.
    QSize heldFrameSize() const;
    int expectedFps() const;
    void startRecording();
    void stopRecording();
    // Frames the camera lost since the acquisition started, across restarts of the engine.
    quint64 cameraLostFrames() const;
    void announceImage();
    QString currentDevice() const;
    void connectBlockCamera();
    void enableBlockCameraControls(bool on);
    void showSettingsDialog();
    void closeViscaLink();
    void linkLost();
    // Starts a zoom at the window's speed, unless one runs.
    void startZoom(uint32_t (*zoomCommand)(_VISCA_interface *, _VISCA_camera *, uint32_t));
    // A lens move's reply: when the camera took it, `settled` runs once after `ms`, else the link
    // is lost.
    void afterMove(bool taken, int ms, void (GrabdexCamera::*settled)());
    void sendFocus(uint32_t position);

    QAction *m_recordAction = nullptr;
    QAction *m_startAction = nullptr;
    QAction *m_stopAction = nullptr;
    QAction *m_saveSettingsAction = nullptr;
    QAction *m_loadSettingsAction = nullptr;
    QAction *m_displayAction = nullptr;
    QAction *m_pinCaptureAction = nullptr;
    QAction *m_pinFilterAction = nullptr;
    QSpinBox *m_frequencySpinBox = nullptr;
    QComboBox *m_deviceCombo = nullptr;
    QComboBox *m_formatCombo = nullptr;
    QComboBox *m_mirrorCombo = nullptr;
    QAction *m_blockCameraAction = nullptr;
    QAction *m_speedAction = nullptr;
    QSpinBox *m_zoomSpeedSpinBox = nullptr;
    QToolButton *m_zoomInButton = nullptr;
    QToolButton *m_zoomOutButton = nullptr;
    QAction *m_focusOnePushAction = nullptr;
    QAction *m_flipAction = nullptr;
    QAction *m_mirrorAction = nullptr;
    QAction *m_binaryAction = nullptr;
    QSlider *m_focusSlider = nullptr;
    QToolBar *m_cameraToolBar = nullptr;
    QLabel *m_statusLabel = nullptr;
    std::unique_ptr<QTimer> m_timer;

    bool m_sizeAnnounced = false;
    QString m_imagePath;
    std::unique_ptr<cameraInfos> m_camera;
    std::unique_ptr<FrameBufferPool> m_frames;
    std::unique_ptr<Grabdex> m_engine;
    std::unique_ptr<QtCallBackImpl> m_callback;
    std::unique_ptr<CameraRecorder> m_recorder;
    // The block camera on its serial link; reads into and writes from m_camera.
    std::unique_ptr<BlockCameraController> m_blockCamera;
    // The camera's losses before the engine's last restart within this acquisition (its own count
    // starts again at each run).
    quint64 m_cameraLostEarlier = 0;
    // What the announcements show: black at the image size until a snapshot is asked for.
    QImage m_display;
    QImage m_snapshot;
    bool m_isIDS = false;
    bool m_announceDevice = false;
    qint32 m_state = 0;
    int m_zoomSpeed = 4;
    // The block camera's serial link (the port's file name or path, and its COM-style number).
    QString m_comPortName = QStringLiteral("ttyS3");
    int m_comPortNumber = 1;
    bool m_focusInterpolate = false;
};
