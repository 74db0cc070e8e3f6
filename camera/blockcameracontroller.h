#pragma once

#include "visca/visca.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QDialog;
class QWidget;
struct cameraInfos;

// The camera record's value slots of the block camera's picture modes, and the modes' values.
namespace BlockCameraValues {
inline constexpr unsigned char kOn = 2;
inline constexpr unsigned char kOff = 3;
inline constexpr int kFlip = 7;
inline constexpr int kMirror = 8;
inline constexpr int kPictureEffect = 9;
inline constexpr unsigned char kBinaryEffect = 4;
} // namespace BlockCameraValues

// The block camera on its VISCA serial link, as the camera window drives it: connecting and
// closing, the lens, the picture modes and the settings. What it reads of the camera goes into
// the window's camera record. A command the camera does not take answers false; the window then
// treats the link as lost.
class BlockCameraController
{
public:
    using ModeCommand = uint32_t (*)(_VISCA_interface *, _VISCA_camera *, unsigned char);
    using ZoomCommand = uint32_t (*)(_VISCA_interface *, _VISCA_camera *, uint32_t);
    using Inquiry = uint32_t (*)(_VISCA_interface *, _VISCA_camera *, uint16_t *);
    using Warn = std::function<void(const QString &text)>;

    // The record and the warning belong to the window, which outlives the controller.
    BlockCameraController(cameraInfos &camera, Warn warn);

    bool isConnected() const { return m_connected; }
    bool isOpen() const;
    bool isZooming() const { return m_zooming; }
    bool isFocusing() const { return m_focusOnePush; }
    // The camera is one of the models with a settings dialog.
    bool isSettingsModel() const;

    // Opens the port and sets the camera up; connected only when a camera answered.
    void connectTo(const QString &port);
    void close();

    // The flip and mirror pair of the window's mirror choice (0 to 3; others send nothing).
    bool setMirror(int index);
    bool toggleFlip();
    bool toggleMirror();
    // Black and white against the normal picture.
    bool toggleBinary();
    // Both lens positions of a stored calibration; the answers are not awaited.
    void setLens(uint32_t zoom, uint32_t focus);
    // The record's settings sent to the camera: false when one of them was not taken.
    bool applySettings();
    bool setZoom(uint32_t position);
    // Starts a zoom at the speed given, unless one runs.
    bool startZoom(ZoomCommand command, uint32_t speed);
    bool stopZoom();
    bool setFocus(uint32_t position);
    bool startFocusOnePush();
    // A lens position after a move, asked twice: the first answer can still be on its way.
    bool settledPosition(Inquiry inquiry, uint16_t &position);
    // The end of a one-push focus: its settled position.
    bool settledFocus(uint16_t &position);
    void setFocusAuto();
    bool setLowLatency();
    // True when the camera's video signal was changed and the camera must restart.
    bool optimizeVideoSignal();
    // The settings dialog of the connected model, or none.
    std::unique_ptr<QDialog> settingsDialog(QWidget *parent, qint32 zoomEnabled);

private:
    // Sends one on/off setting and stores it as a settings value only when the camera took it.
    bool sendMode(ModeCommand command, int index, unsigned char mode);

    cameraInfos &m_camera;
    Warn m_warn;
    _VISCA_interface m_iface{};
    _VISCA_camera m_viscaCamera{};
    bool m_connected = false;
    bool m_zooming = false;
    bool m_focusOnePush = false;
};
