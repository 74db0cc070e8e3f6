#pragma once

#include "videointerface.h"

#include <memory>

class FrameBufferPool;
class Grabdex;
class QAction;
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
    bool openDevice(void *calibration, QString &imagePath, QString deviceName) override;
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
    using AskOperator = void (*)(QWidget *owner, const QString &title, const QString &text);
    static void setAskOperator(AskOperator ask);
    // The model question: true when the operator chose Apply.
    using AskApply = bool (*)(QWidget *owner, const QString &title, const QString &text);
    static void setAskApply(AskApply ask);
    // File dialogs: the chosen path, empty when cancelled.
    using AskFile = QString (*)(bool save, const QString &caption, const QString &start, const QString &filter);
    static void setAskFile(AskFile ask);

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
    void CameraToXML();
    void CameraFromXML();
    void settingsFromCamera();
    void settingsToCamera();
    void setDevice(int index);
    void setFormat(int index);
    void fillDeviceCombo(QString name);
    void fillFormatCombo(int index);
    void deliverFrame(int bufferIndex);

private:
    void warn(const QString &text, const QString &title = QString());
    void refreshControls();
    void announceImage();
    QString currentDevice() const;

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
    QToolButton *m_zoomInButton = nullptr;
    QToolButton *m_zoomOutButton = nullptr;
    QAction *m_focusOnePushAction = nullptr;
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
    // What the announcements show: black at the image size until a snapshot is asked for.
    QImage m_display;
    QImage m_snapshot;
    bool m_isIDS = false;
    bool m_announceDevice = false;
    qint32 m_state = 0;
    bool m_blockCameraConnected = false;
    int m_zoomSpeed = 4;
};
