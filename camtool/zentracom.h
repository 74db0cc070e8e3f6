#pragma once

#include "serialcamerainfos.h"
#include "system/selector.h"
#include "seriallink.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSlider;
class QSpinBox;
class QSplashScreen;
class QTimer;
class QToolButton;
class ctkPopupWidget;

namespace Ui {
class ZentracomClass;
}

// The serial camera program's window: asks for the port, opens the link with the ISALIVE
// handshake, loads the camera's state and offers one tool bar of controls, each sending one
// command. Every exchange is synchronous on the GUI thread. A lost link stays lost: the operator
// restarts the program.
class Zentracom : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the port selector over the ports that open right now, then opens the link when a
    // listed port was confirmed.
    explicit Zentracom(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    // The same with the port already chosen (the selector is not shown).
    explicit Zentracom(const PortChoice &choice, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~Zentracom() override;

    // "WARNING" boxes go through here; tests replace it with a recorder.
    using AskOperator = void (*)(QWidget *owner, const QString &title, const QString &text);
    static void setAskOperator(AskOperator ask);

    // The waits before the zoom position is read after a zoom and before a one-push focus ends.
    void setDelays(int zoomReadMs, int onePushMs);

    bool isLinkUp() const { return linkUp; }
    const cameraInfos &record() const { return *camera; }

    // The cross menu's entries, and what choosing one does (the menu itself only asks).
    static void fillCrossMenu(QMenu *menu);
    void applyCrossChoice(int choice);

private slots:
    void about();
    void closeApp();
    void AppClose();
    void OnTimer();
    void sonyVisca();
    void speedSpinBox(int n);
    void setZoom(int n);
    void sonyZoomIn();
    void sonyZoomOut();
    void sonyZoomStop();
    void setFocus();
    void setFocus(int n);
    void setRealFocus();
    void sonyFocusOnePush();
    void sonyfocusMinus();
    void sonyfocusPlus();
    void PostGetZoom();
    void PostGetFocus();
    void xPostGetFocus();
    void sonyCross();
    void sonyLight();
    void setLight();
    void setFocusMode();
    void setExposureMode();
    void setOverviewMode();
    void setContrastMode();
    void setBright();
    void setGain();
    void setIris();
    void MEM_SAVE(int n);
    void MEM_RECALL(int n);
    void MenuCrossAction(QPoint pos);
    bool get_infosZEB(cameraInfos *target);
    bool apply_infosZEB(cameraInfos *target);
    void resetCameraSettings();
    void initCameraSettings();
    void miscCommands(int index);

private:
    void construct(const PortChoice &choice);
    void buildControls();
    void fillToolBar();
    void setControlsEnabled(bool on);
    void setExposureControlsEnabled(bool on);
    // A command after which nothing is read; false (and the link lost) when it was not written.
    bool command(const QString &text);
    // A command and its reply; false (and the link lost) when either fails.
    bool exchange(const QString &text);
    void showStatus(const QString &text);
    void linkLost();
    void warn(const QString &text);
    std::unique_ptr<QSplashScreen> showSplash(const QString &message);
    void sendLevel(const char *keyword, QSlider *slider, int index);

    std::unique_ptr<Ui::ZentracomClass> ui;
    std::unique_ptr<cameraInfos> camera;
    SerialLink link;
    QString portName = QStringLiteral("COM1");
    QString portLocation;
    qint32 portNumber = 1;
    qint32 zoomSpeed = 4;
    bool linkUp = false;
    bool zoomRunning = false;

    QAction *exitAct = nullptr;
    QAction *closeAct = nullptr;
    QAction *aboutAct = nullptr;
    QAction *speedAct = nullptr;
    QAction *onePushAct = nullptr;
    QAction *overviewAct = nullptr;
    QSpinBox *speedBox = nullptr;
    QComboBox *miscCombo = nullptr;
    QToolButton *zoomInButton = nullptr;
    QToolButton *zoomOutButton = nullptr;
    QSlider *focusSlider = nullptr;
    QToolButton *focusMinusButton = nullptr;
    QToolButton *focusPlusButton = nullptr;
    QToolButton *crossButton = nullptr;
    QToolButton *lightButton = nullptr;
    QToolButton *contrastButton = nullptr;
    QLabel *statusLabel = nullptr;
    ctkPopupWidget *lightPopup = nullptr;
    QSlider *lightSlider = nullptr;
    QToolButton *lightSwitch = nullptr;
    ctkPopupWidget *contrastPopup = nullptr;
    QToolButton *exposureButton = nullptr;
    QSlider *irisSlider = nullptr;
    QSlider *brightSlider = nullptr;
    QSlider *gainSlider = nullptr;
    QLabel *irisLabel = nullptr;
    QLabel *brightLabel = nullptr;
    QLabel *gainLabel = nullptr;
    // Single-shot, and stopped at a link loss so nothing reaches the port afterwards.
    QTimer *zoomTimer = nullptr;
    QTimer *onePushTimer = nullptr;
};
