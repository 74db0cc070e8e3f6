/*
 * Drives a block camera over its serial link and keeps the window's camera record in step with
 * what the camera reports or accepts. Connecting opens the port, identifies the model, puts the
 * camera into a known state and reads its values into the record; closing returns the link, the
 * model and the running flags to their initial state. In between, the calls send their commands
 * over the one shared link. The model number found on connecting decides whether settings are read
 * and which dialog is offered.
 */
#include "blockcameracontroller.h"

#include "calibration.h"
#include "system/serialports.h"
#include "zoomara.h"
#include "zoomelle.h"

#include <QCoreApplication>
#include <QDialog>

#include <initializer_list>

using namespace BlockCameraValues;

namespace {

struct BlockCameraModel
{
    uint32_t number;
    const char *name;
    bool settings;
};

// The block cameras the window knows; the four with settings have a settings dialog.
constexpr BlockCameraModel kModels[] = {
    {1127, "FCB-EV-7500", true}, {1135, "FCB-EV-7520", true}, {1801, "FCB-ER-8530", true},
    {1802, "FCB-ER-8550", true}, {1098, "FCB-H10", false},    {1099, "FCB-H11", false},
    {1119, "FCB-EV-6300", false},
};

// Null for a number not in the table, which callers must check. The result points into the
// constant table, so it stays valid.
const BlockCameraModel *findModel(uint32_t number)
{
    for (const BlockCameraModel &m : kModels)
        if (m.number == number)
            return &m;
    return nullptr;
}

} // namespace

BlockCameraController::BlockCameraController(cameraInfos &camera, Warn warn)
    : m_camera(camera), m_warn(std::move(warn))
{
    m_iface.port_fd = -1;
}

bool BlockCameraController::isOpen() const { return VISCA_is_open(&m_iface); }

bool BlockCameraController::isSettingsModel() const
{
    // Without a connection the model number is 0, which matches no entry, so the answer is false.
    const BlockCameraModel *model = findModel(m_viscaCamera.model);
    return model && model->settings;
}

void BlockCameraController::connectTo(const QString &port)
{
    if (VISCA_open_serial(&m_iface, reinterpret_cast<const char16_t *>(port.utf16())) != viscaOk)
        return;
    m_viscaCamera.address = 1;
    // Stored before the camera has answered, so the record names the port even when the attempt
    // fails.
    m_camera.comPort = SerialPorts::comPortNumber(port);
    uint32_t status = viscaFailed;
    bool answered = VISCA_clear(&m_iface, &m_viscaCamera) == viscaOk;
    if (answered) {
        // Asks up to ten times and stops at the first success. Afterwards only viscaFailed counts
        // as silence; any other status shows that something answered.
        for (int attempt = 0; attempt < 10 && status != viscaOk; ++attempt)
            status = VISCA_get_camera_info(&m_iface, &m_viscaCamera);
        answered = status != viscaFailed;
    }
    if (!answered) {
        // A port without a camera is given back, so that the next try starts afresh.
        close();
        m_warn(QCoreApplication::translate("GrabdexCamera", "no camera answered on %1").arg(port));
        return;
    }
    // An unlisted model is still connected: it gets the name Unknown and the basic setup, but its
    // settings are not read.
    const BlockCameraModel *model = findModel(m_viscaCamera.model);
    m_connected = true;
    VISCA_set_dzoom_mode(&m_iface, &m_viscaCamera, 3);
    VISCA_set_ICR_OFF(&m_iface, &m_viscaCamera);
    VISCA_set_colorExtend_mode(&m_iface, &m_viscaCamera, 3);
    m_camera.cameraModel = model ? QString::fromLatin1(model->name) : QStringLiteral("Unknown");
    uint16_t position = 0;
    VISCA_get_zoom_value(&m_iface, &m_viscaCamera, &position);
    m_camera.zoom = position;
    // Autofocus goes off before the position is read; otherwise the lens could move on and the
    // recorded focus would be stale.
    VISCA_set_focus_auto(&m_iface, &m_viscaCamera, kOff);
    VISCA_get_focus_value(&m_iface, &m_viscaCamera, &position);
    m_camera.focus = position;
    VISCA_set_zoom_tele_speed(&m_iface, &m_viscaCamera, 6);
    VISCA_set_zoom_wide_speed(&m_iface, &m_viscaCamera, 6);
    unsigned char mode = 0;
    VISCA_get_flip(&m_iface, &m_viscaCamera, &mode);
    m_camera.values[kFlip] = mode;
    VISCA_get_mirror(&m_iface, &m_viscaCamera, &mode);
    m_camera.values[kMirror] = mode;
    VISCA_get_picture_effect(&m_iface, &m_viscaCamera, &mode);
    m_camera.values[kPictureEffect] = mode;
    if (model && model->settings) {
        get_infosSony(&m_camera, &m_iface, &m_viscaCamera);
        m_camera.count = 27;
    }
    // Two settings the window needs that the library has no call for: the camera's own menu
    // off the picture, and the shuttle off.
    const auto sendFixed = [this](std::initializer_list<unsigned char> bytes, const QString &text) {
        m_viscaCamera.address = 1;
        _VISCA_packet packet{};
        for (const unsigned char b : bytes)
            packet.bytes[packet.length++] = b;
        _VISCA_write_packet_data(&m_iface, &m_viscaCamera, &packet);
        // The reply is fetched here so that it is not taken for the answer to the next command.
        _VISCA_get_reply(&m_iface, &m_viscaCamera);
        m_warn(text);
    };
    sendFixed({0x81, 0x01, 0x04, 0x74, 0x3F, 0xFF}, QCoreApplication::translate("GrabdexCamera", "OSD OFF"));
    sendFixed({0x81, 0x01, 0x01, 0xEE, 0x03, 0xFF}, QCoreApplication::translate("GrabdexCamera", "Shuttle OFF"));
}

// Can be called at any time, also when nothing is open. The port is closed before the struct is
// cleared, since clearing it first would lose the descriptor. The camera record is left alone.
void BlockCameraController::close()
{
    if (VISCA_is_open(&m_iface))
        VISCA_close_serial(&m_iface);
    m_iface = {};
    m_iface.port_fd = -1;
    m_viscaCamera = {};
    m_connected = false;
    m_zooming = false;
    m_focusOnePush = false;
}

bool BlockCameraController::sendMode(ModeCommand command, int index, unsigned char mode)
{
    if (command(&m_iface, &m_viscaCamera, mode) != viscaOk)
        return false;
    // The toggles choose their next value from this slot, so after a refusal the next press tries
    // the same change again.
    m_camera.values[index] = mode;
    return true;
}

bool BlockCameraController::setMirror(int index)
{
    struct Step
    {
        ModeCommand command;
        int value;
        unsigned char mode;
    };
    // Each choice sets both switches, so the result does not depend on the previous one. Choice 2,
    // for example, sends mirror on and then flip off. If the first is refused the second is not
    // sent; if the second is, the first stays recorded.
    static const Step pairs[4][2] = {
        {{VISCA_set_flip, kFlip, kOff}, {VISCA_set_mirror, kMirror, kOff}},
        {{VISCA_set_mirror, kMirror, kOn}, {VISCA_set_flip, kFlip, kOn}},
        {{VISCA_set_mirror, kMirror, kOn}, {VISCA_set_flip, kFlip, kOff}},
        {{VISCA_set_flip, kFlip, kOn}, {VISCA_set_mirror, kMirror, kOff}},
    };
    // Nothing was sent, so nothing failed: false would make the window treat the link as lost.
    if (index < 0 || index > 3)
        return true;
    for (const Step &step : pairs[index])
        if (!sendMode(step.command, step.value, step.mode))
            return false;
    return true;
}

bool BlockCameraController::toggleFlip()
{
    // A value that is neither on nor off, such as 0, leads to off here, while toggleMirror turns
    // it on.
    return sendMode(VISCA_set_flip, kFlip, m_camera.values[kFlip] == kOff ? kOn : kOff);
}

bool BlockCameraController::toggleMirror()
{
    return sendMode(VISCA_set_mirror, kMirror, m_camera.values[kMirror] == kOn ? kOff : kOn);
}

bool BlockCameraController::toggleBinary()
{
    // Any effect other than black and white is replaced by it, and the way back leads to 0, not to
    // an effect set before.
    return sendMode(VISCA_set_picture_effect, kPictureEffect,
                    m_camera.values[kPictureEffect] != kBinaryEffect ? kBinaryEffect : 0);
}

void BlockCameraController::setLens(uint32_t zoom, uint32_t focus)
{
    VISCA_set_zoom_value(&m_iface, &m_viscaCamera, zoom);
    VISCA_set_focus_value(&m_iface, &m_viscaCamera, focus);
}

bool BlockCameraController::applySettings() { return apply_infosSony(&m_camera, &m_iface, &m_viscaCamera); }

bool BlockCameraController::setZoom(uint32_t position)
{
    return VISCA_set_zoom_value(&m_iface, &m_viscaCamera, position) == viscaOk;
}

bool BlockCameraController::startZoom(ZoomCommand command, uint32_t speed)
{
    // Repeated calls while the key is held, or calls without a camera, send nothing and count as
    // success. The flag stays set even if the command fails, until stopZoom or close clears it.
    if (!m_connected || m_zooming)
        return true;
    m_zooming = true;
    return command(&m_iface, &m_viscaCamera, speed) == viscaOk;
}

bool BlockCameraController::stopZoom()
{
    m_zooming = false;
    return VISCA_set_zoom_stop(&m_iface, &m_viscaCamera) == viscaOk;
}

bool BlockCameraController::setFocus(uint32_t position)
{
    return VISCA_set_focus_value(&m_iface, &m_viscaCamera, position) == viscaOk;
}

bool BlockCameraController::startFocusOnePush()
{
    m_focusOnePush = true;
    return VISCA_set_focus_one_push(&m_iface, &m_viscaCamera) == viscaOk;
}

bool BlockCameraController::settledPosition(Inquiry inquiry, uint16_t &position)
{
    // The first result is dropped, even a failure; only the second decides the answer and the
    // position.
    inquiry(&m_iface, &m_viscaCamera, &position);
    return inquiry(&m_iface, &m_viscaCamera, &position) == viscaOk;
}

bool BlockCameraController::settledFocus(uint16_t &position)
{
    m_focusOnePush = false;
    return settledPosition(VISCA_get_focus_value, position);
}

void BlockCameraController::setFocusAuto() { VISCA_set_focus_auto(&m_iface, &m_viscaCamera, kOn); }

bool BlockCameraController::setLowLatency()
{
    return VISCA_set_register(&m_iface, &m_viscaCamera, 0x75, 1) == viscaOk;
}

bool BlockCameraController::optimizeVideoSignal()
{
    // Only 1 means changed; an answer of -1 also gives false, so no restart follows.
    return check_REGISTER_VIDEO_SIGNAL(&m_iface, &m_viscaCamera) == 1;
}

std::unique_ptr<QDialog> BlockCameraController::settingsDialog(QWidget *parent, qint32 zoomEnabled)
{
    // These must be the same models that kModels marks as having settings. The dialog receives
    // pointers to the record and to this object's link, so it must not outlive the controller.
    switch (m_viscaCamera.model) {
    case 1127:
    case 1135:
        return std::make_unique<Zoomelle>(parent, &m_camera, &m_iface, &m_viscaCamera, zoomEnabled);
    case 1801:
    case 1802:
        return std::make_unique<Zoomara>(parent, &m_camera, &m_iface, &m_viscaCamera, zoomEnabled);
    default:
        return nullptr;
    }
}
