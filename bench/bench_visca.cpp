// The block camera's settings read (the 19 inquiries of the settings dialog) and a zoom command
// through the VISCA library, beside a bare write and read of the same bytes on the same socat pty
// pair with the scripted camera, in the same run. Goal: ours <= 1.2x bare + 1 ms per exchange.
#include "benchsupport.h"
#include "fakevisca.h"
#include "visca/visca.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// What the library sends for the settings read, in the dialog's order; the last is the
// gamma-offset inquiry, sent as a packet of its own.
const std::vector<QByteArray> &settingsInquiries()
{
    // Built once on the first call; later calls return a reference to the same vector.
    static const std::vector<QByteArray> packets = [] {
        std::vector<QByteArray> p;
        // Code 0x35, for example, gives the five bytes 81 09 04 35 FF. The 19 codes follow the
        // order of the calls in settingsThroughLibrary, so a change to one list needs the same
        // change in the other.
        for (const unsigned char code : {0x35, 0x39, 0x33, 0x3E, 0x4E, 0x66, 0x61, 0x63, 0x4A, 0x4B, 0x4C, 0x4D, 0x43,
                                         0x44, 0x42, 0x49, 0x4F, 0x5B, 0x1E})
            p.push_back(QByteArray::fromRawData("\x81\x09\x04", 3) + char(code) + '\xff');
        return p;
    }();
    return packets;
}

// The zoom position travels one hex digit per byte: 01 02 03 04 is the 0x1234 that BM_ZoomCommand
// passes to the library, so both have to change together.
const QByteArray zoomCommand = QByteArray::fromHex("8101044701020304ff");

// `&=` does not short-circuit, so a failed inquiry still lets the remaining ones go out and only
// turns the result false. The values read are overwritten and dropped; just the exchanges matter
// here.
bool settingsThroughLibrary(_VISCA_interface *i, _VISCA_camera *c)
{
    unsigned char b = 0;
    uint16_t v = 0;
    int32_t gamma = 0;
    bool ok = VISCA_get_whitebal_mode(i, c, &b) == viscaOk;
    ok &= VISCA_get_auto_exp_mode(i, c, &b) == viscaOk;
    ok &= VISCA_get_backlight_comp(i, c, &b) == viscaOk;
    ok &= VISCA_get_exp_comp_power(i, c, &b) == viscaOk;
    ok &= VISCA_get_exp_comp_value(i, c, &v) == viscaOk;
    ok &= VISCA_get_flip(i, c, &b) == viscaOk;
    ok &= VISCA_get_mirror(i, c, &b) == viscaOk;
    ok &= VISCA_get_picture_effect(i, c, &b) == viscaOk;
    ok &= VISCA_get_shutter_value(i, c, &v) == viscaOk;
    ok &= VISCA_get_iris_value(i, c, &v) == viscaOk;
    ok &= VISCA_get_gain_value(i, c, &v) == viscaOk;
    ok &= VISCA_get_bright_value(i, c, &v) == viscaOk;
    ok &= VISCA_get_rgain_value(i, c, &v) == viscaOk;
    ok &= VISCA_get_bgain_value(i, c, &v) == viscaOk;
    ok &= VISCA_get_aperture_value(i, c, &v) == viscaOk;
    ok &= VISCA_get_ColorGain(i, c, &v) == viscaOk;
    ok &= VISCA_get_ColorHue(i, c, &v) == viscaOk;
    ok &= VISCA_getGammaMode(i, c, &gamma) == viscaOk;
    // Only the body is appended; the library adds the address byte in front and the closing 0xFF,
    // which gives the last packet of settingsInquiries.
    _VISCA_packet p;
    _VISCA_init_packet(&p);
    for (const unsigned char byte : {0x09, 0x04, 0x1E})
        _VISCA_append_byte(&p, byte);
    ok &= _VISCA_send_packet_with_reply(i, c, &p) == viscaOk && i->reply_length == 9;
    return ok;
}

// The bare reference: write the packet, then read until `replies` packets ended with 0xFF.
bool bareExchange(int fd, const QByteArray &packet, int replies)
{
    // A short write counts as a failure; the rest is not retried.
    if (::write(fd, packet.constData(), size_t(packet.size())) != packet.size())
        return false;
    int ends = 0;
    while (ends < replies) {
        pollfd p{fd, POLLIN, 0};
        // The 1000 ms limit starts anew for each chunk, so it bounds the silence between bytes,
        // not the whole exchange. A timeout (0) and an error (-1) both end it.
        if (::poll(&p, 1, 1000) <= 0)
            return false;
        unsigned char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        // Counting terminators makes the chunking irrelevant: two replies in one read give 2 ends,
        // and one reply split over two reads gives 1.
        for (ssize_t k = 0; k < n; ++k)
            ends += buf[k] == 0xFF;
    }
    return true;
}

// Returns -1 when the port does not open; otherwise the caller owns the descriptor and closes it.
int openBare(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios t{};
    tcgetattr(fd, &t);
    // Without raw mode the terminal layer would hold input back until a line end, and could echo
    // or translate bytes.
    cfmakeraw(&t);
    cfsetspeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Each iteration runs ours and then bare against the same scripted camera. Opening and closing the
// ports stays outside both clocks, and any failure skips the benchmark before the totals are
// reported.
template<typename Ours, typename Bare>
void compare(benchmark::State &state, int exchanges, Ours ours, Bare bare)
{
    FakeVisca cam;
    if (const QString why = cam.start(); !why.isEmpty()) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    double oursMs = 0, bareMs = 0;
    for (auto _ : state) {
        _VISCA_interface iface{};
        _VISCA_camera camera{};
        // Address 1 gives the leading 0x81 that the bare packets carry.
        camera.address = 1;
        if (VISCA_open_serial(&iface, cam.hostPortUtf16()) != viscaOk) {
            state.SkipWithError("the library does not open the port");
            return;
        }
        auto start = Clock::now();
        const bool okOurs = ours(&iface, &camera);
        const double o = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Closed before the bare side opens the same port, so that two readers never compete for
        // the replies.
        VISCA_close_serial(&iface);

        const int fd = openBare(cam.hostPort());
        if (fd < 0) {
            state.SkipWithError("the bare port does not open");
            return;
        }
        start = Clock::now();
        const bool okBare = bare(fd);
        const double b = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ::close(fd);
        // Checked only after both ports are closed, so this early return leaves neither open.
        if (!okOurs || !okBare) {
            state.SkipWithError(!okOurs ? "an exchange through the library failed" : "a bare exchange failed");
            return;
        }
        oursMs += o;
        bareMs += b;
        // The library's time alone is reported, in seconds: 2.5 ms becomes 0.0025. The bare time
        // only enters the totals.
        state.SetIterationTime(o / 1000.0);
    }
    countAgainstBare(state, oursMs, bareMs, exchanges);
}

void BM_SettingsRead(benchmark::State &state)
{
    // 19 must equal the number of packets in settingsInquiries; each is answered by one reply,
    // awaited before the next inquiry is sent.
    compare(state, 19, settingsThroughLibrary, [](int fd) {
        for (const QByteArray &packet : settingsInquiries()) {
            if (!bareExchange(fd, packet, 1))
                return false;
        }
        return true;
    });
}
// Manual time keeps the bare half and the port handling out of the reported figure.
BENCHMARK(BM_SettingsRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ZoomCommand(benchmark::State &state)
{
    // Counted as one exchange, although the bare side waits for two reply packets.
    compare(
        state, 1, [](_VISCA_interface *i, _VISCA_camera *c) { return VISCA_set_zoom_value(i, c, 0x1234) == viscaOk; },
        // ACK and completion
        [](int fd) { return bareExchange(fd, zoomCommand, 2); });
}
BENCHMARK(BM_ZoomCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    return runWithEventLoop(argc, argv);
}
