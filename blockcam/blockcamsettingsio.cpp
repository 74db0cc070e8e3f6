/*
 * Moves image settings between the camera record's values array and a block camera over VISCA.
 * readSettings asks the camera for one setting after another and stores the answers by index,
 * while applySettings sends the stored values back, choosing the exposure and gain commands from
 * the mode in v[0]. The gamma offset goes through hand-built packets: readSettings decodes it into
 * v[19], but applySettings does not send it, so a caller passes it to sendGammaOffset. The
 * settings inquiries and commands are tried once each, and a failure shows up in the bool result.
 */
#include "blockcamsettingsio.h"

namespace blockcam {

namespace {

// Any other mode number, such as 5, is reported by readSettings and not stored.
bool isExposureMode(unsigned mode) { return mode == 0 || mode == 3 || mode == 10 || mode == 11 || mode == 13; }

// Keeps the low 8 bits for commands that take a byte: 0x103 becomes 0x03, and -1 becomes 0xFF.
unsigned char low(qint32 value) { return static_cast<unsigned char>(value & 0xFF); }

} // namespace

// A failed inquiry leaves its old value in the record, is reported through ask and makes the
// result false, but the remaining inquiries still run. A white balance or exposure mode outside
// the accepted set is also reported and not stored, yet does not change the result.
bool readSettings(cameraInfos &record, _VISCA_interface *iface, _VISCA_camera *camera, const Ask &ask)
{
    qint32 *v = record.values;
    bool all = true;
    const auto missing = [&](const char *name) {
        all = false;
        ask(QStringLiteral("settings not retreived"), QString::fromLatin1(name));
    };
    // No inquiry below fills this value, so each read sets it to zero.
    v[5] = 0;
    // One variable per width, zeroed once: a failed inquiry never stores, so nothing stale lands.
    unsigned char byte = 0;
    uint16_t word = 0;

    if (VISCA_get_whitebal_mode(iface, camera, &byte) != viscaOk)
        missing("guiWhiteBalance");
    else if (byte > 9)
        ask(QStringLiteral("settings in reset"), QStringLiteral("guiWhiteBalance"));
    else
        v[1] = byte;

    if (VISCA_get_auto_exp_mode(iface, camera, &byte) != viscaOk)
        missing("guiAutoExposure");
    else if (!isExposureMode(byte))
        ask(QStringLiteral("settings in reset"), QStringLiteral("guiAutoExposure"));
    else
        v[0] = byte;

    const auto readByte = [&](auto inquiry, int index, const char *name) {
        if (inquiry(iface, camera, &byte) == viscaOk)
            v[index] = byte;
        else
            missing(name);
    };
    const auto readWord = [&](auto inquiry, int index, const char *name) {
        if (inquiry(iface, camera, &word) == viscaOk)
            v[index] = word;
        else
            missing(name);
    };
    readByte(VISCA_get_backlight_comp, 4, "guiBackLight");
    readByte(VISCA_get_exp_comp_power, 2, "guiCompensationMode");
    readWord(VISCA_get_exp_comp_value, 17, "valueCompensation");
    readByte(VISCA_get_flip, 7, "valueFlip");
    readByte(VISCA_get_mirror, 8, "valueMirror");
    readByte(VISCA_get_picture_effect, 9, "valuePictureEffect");
    readWord(VISCA_get_shutter_value, 11, "valueShutter");
    readWord(VISCA_get_iris_value, 10, "valueIris");
    readWord(VISCA_get_gain_value, 12, "valueGain");
    readWord(VISCA_get_bright_value, 13, "valueBright");
    readWord(VISCA_get_rgain_value, 14, "valueRGain");
    readWord(VISCA_get_bgain_value, 15, "valueBGain");
    readWord(VISCA_get_aperture_value, 16, "valueAperture");
    readWord(VISCA_get_ColorGain, 20, "valueColorGain");
    readWord(VISCA_get_ColorHue, 21, "valueHueGain");

    int32_t gamma = 0;
    if (VISCA_getGammaMode(iface, camera, &gamma) == viscaOk)
        v[6] = gamma;
    else
        missing("guiGammaMode");

    // The offset's reply: y0 50 00 00 00 0s 00 mm FF, sign at 5 and magnitude at 7.
    _VISCA_packet packet;
    _VISCA_init_packet(&packet);
    for (const unsigned char b : {0x09, 0x04, 0x1E})
        _VISCA_append_byte(&packet, b);
    // The length is tested before the reply bytes are used, so a shorter answer counts as missing
    // and v[19] stays as it was.
    if (_VISCA_send_packet_with_reply(iface, camera, &packet) == viscaOk && iface->reply_length == 9
        && iface->reply[1] == 0x50) {
        // With 1 at position 5 and 0x10 at position 7 the offset is -16; any other sign byte gives
        // 16.
        const int magnitude = iface->reply[7];
        v[19] = iface->reply[5] == 1 ? -magnitude : magnitude;
    } else {
        missing("valueGamma");
    }
    return all;
}

// With stopAtFirstFailure the first refused command suppresses all later ones; without it every
// applicable command is tried and one refusal still makes the result false. The record can change
// too, since v[2] may be overwritten.
bool applySettings(cameraInfos &record, _VISCA_interface *iface, _VISCA_camera *camera, bool stopAtFirstFailure)
{
    qint32 *v = record.values;
    // Values of a camera that is not a block camera start at 100 or more.
    if (v[0] >= 100)
        return false;
    bool all = true;
    bool stopped = false;
    const auto send = [&](auto command) {
        if (stopped)
            return;
        if (command() != viscaOk) {
            all = false;
            stopped = stopAtFirstFailure;
        }
    };
    send([&] { return VISCA_set_colorExtend_mode(iface, camera, 3); });
    send([&] { return VISCA_set_auto_exp_mode(iface, camera, low(v[0])); });
    // The mode has already been sent, and it decides which exposure values follow: 3 sends
    // shutter, iris and gain, 10 only shutter, 11 only iris, 13 only bright, and 0 none of them.
    const qint32 mode = v[0];
    const auto shutter = [&] { return VISCA_set_shutter_value(iface, camera, v[11]); };
    const auto iris = [&] { return VISCA_set_iris_value(iface, camera, v[10]); };
    if (mode == 3) {
        send(shutter);
        send(iris);
        send([&] { return VISCA_set_gain_value(iface, camera, v[12]); });
    } else if (mode == 10) {
        send(shutter);
    } else if (mode == 11) {
        send(iris);
    } else if (mode == 13) {
        send([&] { return VISCA_set_bright_value(iface, camera, v[13]); });
    }
    send([&] { return VISCA_set_whitebal_mode(iface, camera, v[1]); });
    // The red and blue gains are sent only with white balance 5; otherwise they stay unsent in the
    // record.
    if (v[1] == 5) {
        send([&] { return VISCA_set_rgain_value(iface, camera, v[14]); });
        send([&] { return VISCA_set_bgain_value(iface, camera, v[15]); });
    }
    // Leaving here keeps v[2] untouched when a command has already stopped the run.
    if (stopped)
        return false;
    if (mode == 3 || mode == 13) {
        // Compensation has no meaning in manual and bright modes: recorded as off, not sent.
        v[2] = 3;
    } else {
        send([&] { return VISCA_set_exp_comp_power(iface, camera, low(v[2])); });
        if (v[2] == 2)
            send([&] { return VISCA_set_exp_comp_value(iface, camera, v[17]); });
    }
    send([&] { return VISCA_set_backlight_comp(iface, camera, low(v[4])); });
    send([&] { return VISCA_set_aperture_value(iface, camera, v[16]); });
    send([&] { return VISCA_set_colorGain(iface, camera, v[20]); });
    send([&] { return VISCA_set_colorHue(iface, camera, v[21]); });
    send([&] { return VISCA_set_gamma_mode(iface, camera, v[6]); });
    send([&] { return VISCA_set_picture_effect(iface, camera, low(v[9])); });
    send([&] { return VISCA_set_mirror(iface, camera, low(v[8])); });
    send([&] { return VISCA_set_flip(iface, camera, low(v[7])); });
    return all;
}

// The sign and magnitude travel in separate bytes, so -16 is sent as 0x01, 0x00, 0x10. The
// magnitude must fit in one byte: 256 would go out as 0.
bool sendGammaOffset(_VISCA_interface *iface, _VISCA_camera *camera, int offset)
{
    _VISCA_packet packet;
    _VISCA_init_packet(&packet);
    for (const unsigned char b : {0x01, 0x04, 0x1E, 0x00, 0x00, 0x00})
        _VISCA_append_byte(&packet, b);
    _VISCA_append_byte(&packet, offset < 0 ? 0x01 : 0x00);
    _VISCA_append_byte(&packet, 0x00);
    _VISCA_append_byte(&packet, static_cast<unsigned char>(qAbs(offset) & 0xFF));
    return _VISCA_send_packet_with_reply(iface, camera, &packet) == viscaOk;
}

} // namespace blockcam
