#pragma once

// Serial control of block cameras with the VISCA protocol (9600 baud, 8N1, no flow control).
//
// Every call returns viscaOk (0) or viscaFailed (255). A command is sent as
// 0x80|address ... 0xFF; it succeeds when its completion (y0 5z FF, y = address + 8) arrives,
// an ACK (y0 4z FF) before it is optional. An error reply (y0 6z ee FF), silence past the time-out,
// an over-long or malformed reply all give viscaFailed. An inquiry succeeds on y0 50 ... FF of the
// length it expects; its fields are read only after sender, kind and length were checked.
//
// Replies are kept to 16 bytes: longer runs without 0xFF are dropped and the reader resynchronises
// at the next header byte. Input left over from an earlier exchange is dropped before a packet is
// sent, so a late reply never answers the next question.
//
// The calls block their caller until the reply or the time-out, but on a thread with an event loop
// (the GUI thread) they keep it running meanwhile, without user input: paint events, timers and
// queued frames go on, mouse and keys wait. A call that arrives during such a wait (from a timer,
// say) fails at once without touching the link; VISCA_close_serial during a wait closes the port
// and ends the wait, whose call then fails.
//
// Not thread-safe: one link is used from one thread.

#include <cstdint>

struct ViscaLink;

struct _VISCA_interface
{
    int32_t port_fd;      // -1 (or 0 in a zero-filled record) when closed
    ViscaLink *link;      // the library's state of the open port; null when closed
    uint32_t baud;        // 9600, set by VISCA_open_serial
    // 0 takes the defaults: 1000 ms for a reply, 10000 ms for the completion of a zoom or focus
    // move. Tests shorten them; both count from the moment the packet was written.
    uint32_t reply_timeout_ms;
    uint32_t move_timeout_ms;
    // The last reply that passed the checks, header first and 0xFF last; reply_length is 0 after a
    // failed exchange. A caller reading fields of an own inquiry (sent with
    // _VISCA_send_packet_with_reply) checks reply_length first.
    unsigned char reply[16];
    uint32_t reply_length;
};

struct _VISCA_camera
{
    int32_t address;       // 1..7; the packet's first byte is 0x80 | address
    uint32_t vendor;       // the four filled by VISCA_get_camera_info
    uint32_t model;
    uint32_t rom_version;
    uint32_t socket_num;
};

// A packet filled by the caller: bytes[0..length-1] are sent as they stand by
// _VISCA_write_packet_data; _VISCA_init_packet/_VISCA_append_byte/_VISCA_send_packet_with_reply
// add the header and the 0xFF themselves.
struct _VISCA_packet
{
    unsigned char bytes[32];
    uint32_t length;
};

constexpr uint32_t viscaOk = 0;
constexpr uint32_t viscaFailed = 255;

// The link. `device` is a NUL-terminated UTF-16 path or a name under /dev
// (reinterpret_cast<const char16_t *>(name.utf16())); the port is held exclusively.
uint32_t VISCA_open_serial(_VISCA_interface *iface, const char16_t *device);
uint32_t VISCA_close_serial(_VISCA_interface *iface);
bool VISCA_is_open(const _VISCA_interface *iface);

// Packets.
uint32_t _VISCA_init_packet(_VISCA_packet *packet);
uint32_t _VISCA_append_byte(_VISCA_packet *packet, unsigned char byte);
// Adds the header (0x80 | camera address) and 0xFF, sends, and waits: for an inquiry (second byte
// 0x09) for its y0 50 ... FF, for a command for its completion. The reply is left in iface->reply.
uint32_t _VISCA_send_packet_with_reply(_VISCA_interface *iface, _VISCA_camera *camera, _VISCA_packet *packet);
// Sends bytes[0..length-1] as filled (nothing added) and waits for nothing.
uint32_t _VISCA_write_packet_data(_VISCA_interface *iface, _VISCA_camera *camera, _VISCA_packet *packet);
// Reads one reply from the camera's address into iface->reply (ACK, completion, error or inquiry
// data); 0 for an ACK, a completion or inquiry data, 255 for an error reply or none.
uint32_t _VISCA_get_reply(_VISCA_interface *iface, _VISCA_camera *camera);

// Interface and camera identity.
uint32_t VISCA_clear(_VISCA_interface *iface, _VISCA_camera *camera);
uint32_t VISCA_get_camera_info(_VISCA_interface *iface, _VISCA_camera *camera);

// Lens. Speeds 0..7; positions are the camera's raw 16-bit values.
uint32_t VISCA_set_zoom_tele_speed(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t speed);
uint32_t VISCA_set_zoom_wide_speed(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t speed);
uint32_t VISCA_set_zoom_stop(_VISCA_interface *iface, _VISCA_camera *camera);
uint32_t VISCA_set_zoom_value(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t zoom);
uint32_t VISCA_get_zoom_value(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value);
uint32_t VISCA_set_dzoom_mode(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t mode);
uint32_t VISCA_set_focus_auto(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t mode);
uint32_t VISCA_set_focus_one_push(_VISCA_interface *iface, _VISCA_camera *camera);
uint32_t VISCA_set_focus_value(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t focus);
uint32_t VISCA_get_focus_value(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value);

// Picture. On/off modes are 2 (on) and 3 (off).
uint32_t VISCA_set_flip(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char mode);
uint32_t VISCA_get_flip(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char *mode);
uint32_t VISCA_set_mirror(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char mode);
uint32_t VISCA_get_mirror(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char *mode);
uint32_t VISCA_set_picture_effect(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char mode);
uint32_t VISCA_get_picture_effect(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char *mode);
uint32_t VISCA_set_ICR_OFF(_VISCA_interface *iface, _VISCA_camera *camera);
uint32_t VISCA_set_display(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char mode);
uint32_t VISCA_set_register(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t reg, uint32_t value);

// Exposure. Modes: 0 auto, 3 manual, 10 shutter priority, 11 iris priority, 13 bright.
uint32_t VISCA_set_auto_exp_mode(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char mode);
uint32_t VISCA_get_auto_exp_mode(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char *mode);
uint32_t VISCA_set_iris_value(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value);
uint32_t VISCA_get_iris_value(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value);
uint32_t VISCA_set_iris_reset(_VISCA_interface *iface, _VISCA_camera *camera);
uint32_t VISCA_set_shutter_value(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value);
uint32_t VISCA_get_shutter_value(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value);
uint32_t VISCA_set_shutter_reset(_VISCA_interface *iface, _VISCA_camera *camera);
uint32_t VISCA_set_gain_value(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value);
uint32_t VISCA_get_gain_value(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value);
uint32_t VISCA_set_gain_reset(_VISCA_interface *iface, _VISCA_camera *camera);
uint32_t VISCA_set_bright_value(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value);
uint32_t VISCA_get_bright_value(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value);
uint32_t VISCA_set_bright_reset(_VISCA_interface *iface, _VISCA_camera *camera);
uint32_t VISCA_set_exp_comp_power(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char mode);
uint32_t VISCA_get_exp_comp_power(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char *mode);
uint32_t VISCA_set_exp_comp_value(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value);
uint32_t VISCA_get_exp_comp_value(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value);
uint32_t VISCA_set_backlight_comp(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char mode);
uint32_t VISCA_get_backlight_comp(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char *mode);
uint32_t VISCA_set_aperture_value(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value);
uint32_t VISCA_get_aperture_value(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value);

// White balance. Modes 0..9: auto, indoor, outdoor, one push, ATW, manual, outdoor auto,
// sodium-lamp auto, sodium fixed, sodium-lamp outdoor auto.
uint32_t VISCA_set_whitebal_mode(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t mode);
uint32_t VISCA_get_whitebal_mode(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char *mode);
uint32_t VISCA_set_whitebal_one_push(_VISCA_interface *iface, _VISCA_camera *camera);
uint32_t VISCA_set_rgain_value(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value);
uint32_t VISCA_get_rgain_value(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value);
uint32_t VISCA_set_rgain_reset(_VISCA_interface *iface, _VISCA_camera *camera);
uint32_t VISCA_set_bgain_value(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value);
uint32_t VISCA_get_bgain_value(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value);
uint32_t VISCA_set_bgain_reset(_VISCA_interface *iface, _VISCA_camera *camera);

// Colour.
// Colour enhancement on (2) or off (3).
uint32_t VISCA_set_colorExtend_mode(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t mode);
// Colour-enhancement levels: threshold, then the high Y, Cr, Cb and the low Y, Cr, Cb levels.
uint32_t VISCA_set_ColorEnhance(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char threshold,
                                unsigned char yHigh, unsigned char crHigh, unsigned char cbHigh,
                                unsigned char yLow, unsigned char crLow, unsigned char cbLow);
uint32_t VISCA_set_colorGain(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value);
uint32_t VISCA_get_ColorGain(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value);
uint32_t VISCA_set_colorHue(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value);
uint32_t VISCA_get_ColorHue(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value);
// Gamma 0 standard, 1 straight.
uint32_t VISCA_set_gamma_mode(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t mode);
uint32_t VISCA_getGammaMode(_VISCA_interface *iface, _VISCA_camera *camera, int32_t *mode);
