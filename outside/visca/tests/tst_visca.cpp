/*
 * Tests the VISCA calls against a fake camera reached through a port, checking both the bytes sent
 * and what is made of the replies. init() starts the camera and resets the interface and camera
 * structs, a test chooses the camera's behaviour and opens the link, and cleanup() closes the link
 * before stopping the camera. Calls return only when answered, failed or timed out, but the event
 * loop runs while they wait; the last tests use that to act in the middle of a call.
 */
#include "fakevisca.h"
#include "visca/visca.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <functional>

using Call = std::function<uint32_t(_VISCA_interface *, _VISCA_camera *)>;
// Lets a callable travel through the test table, whose cells are stored as QVariant.
Q_DECLARE_METATYPE(Call)

namespace {

// Counts its repaints, as evidence that the event loop delivers paint events while a call waits.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        // The colour alternates with the count, so successive repaints differ on screen.
        QPainter(this).fillRect(rect(), paints % 2 ? Qt::red : Qt::blue);
    }
};

} // namespace

// The camera, interface and camera struct are members because the test functions share one object;
// init() has to bring them back to a known state each time.
class tst_Visca : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void packetBytes_data();
    void packetBytes();
    void inquiriesReadTheirFields();
    void gammaOffsetInquiryChecksBeforeReading();
    void fixedPacketAndItsReply();
    void repliesOfAnAwkwardCamera_data();
    void repliesOfAnAwkwardCamera();
    void malformedInquiryRepliesFail_data();
    void malformedInquiryRepliesFail();
    void silenceEndsAtTheTimeout();
    void chatterEndsAtTheTimeout();
    void guiRunsWhileInquiriesTimeOut();
    void callDuringAWaitFailsAtOnce();
    void closingEndsAPendingWait();
    void lostPortFailsEveryCall();

private:
    bool openLink();
    FakeVisca cam;
    _VISCA_interface iface{};
    _VISCA_camera camera{};
};

// Runs before each test function and each data row. A fake camera that cannot start gives its
// reason as text, and the test is then skipped rather than failed.
void tst_Visca::init()
{
    if (const QString why = cam.start(); !why.isEmpty())
        QSKIP(qPrintable(why));
    std::memset(&iface, 0, sizeof iface);
    // Zero is a valid descriptor, so the cleared struct needs -1 here to mean that no port is
    // open.
    iface.port_fd = -1;
    // Replies that must come get seconds, however slowly a loaded machine runs the fake camera;
    // tests of a timeout set a short one of their own.
    iface.reply_timeout_ms = 30000;
    std::memset(&camera, 0, sizeof camera);
    // Address 1 gives the 0x81 that starts the packets, and replies start with (1 + 8) << 4, which
    // is 0x90.
    camera.address = 1;
}

// Runs after failed tests too. Some tests have already closed the port or stopped the camera
// themselves, so both calls may come a second time.
void tst_Visca::cleanup()
{
    VISCA_close_serial(&iface);
    cam.stop();
}

// Requires the result and the open state to agree, so a call that reports success without an open
// port does not pass.
bool tst_Visca::openLink()
{
    return VISCA_open_serial(&iface, cam.hostPortUtf16()) == viscaOk && VISCA_is_open(&iface);
}

// Bytes from the cameras' command lists; the fake camera answers ACK and completion to each.
void tst_Visca::packetBytes_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("bytes");
    using I = _VISCA_interface *;
    using C = _VISCA_camera *;
    // Lambdas without captures and the capturing ones of the gamma offset both convert to Call, so
    // one helper serves all rows.
    auto row = [](const char *name, Call call, const char *bytes) {
        QTest::newRow(name) << call << QString::fromLatin1(bytes);
    };
    row("IF_Clear", [](I i, C c) { return VISCA_clear(i, c); }, "81 01 00 01 FF");
    row("version inquiry", [](I i, C c) { return VISCA_get_camera_info(i, c); }, "81 09 00 02 FF");
    // The direction and the speed share a byte: tele is 2 in the high digit, so speed 6 gives 26,
    // and wide is 3, so speed 4 gives 34.
    row("tele speed 6", [](I i, C c) { return VISCA_set_zoom_tele_speed(i, c, 6); }, "81 01 04 07 26 FF");
    row("wide speed 4", [](I i, C c) { return VISCA_set_zoom_wide_speed(i, c, 4); }, "81 01 04 07 34 FF");
    row("zoom stop", [](I i, C c) { return VISCA_set_zoom_stop(i, c); }, "81 01 04 07 00 FF");
    // A 16-bit position travels as four bytes of one hex digit each, highest first: 0x4000 becomes
    // 04 00 00 00. No data byte can then be mistaken for the closing FF.
    row("zoom direct", [](I i, C c) { return VISCA_set_zoom_value(i, c, 0x4000); }, "81 01 04 47 04 00 00 00 FF");
    row("digital zoom off", [](I i, C c) { return VISCA_set_dzoom_mode(i, c, 3); }, "81 01 04 06 03 FF");
    row("manual focus", [](I i, C c) { return VISCA_set_focus_auto(i, c, 3); }, "81 01 04 38 03 FF");
    row("auto focus", [](I i, C c) { return VISCA_set_focus_auto(i, c, 2); }, "81 01 04 38 02 FF");
    row("one-push focus", [](I i, C c) { return VISCA_set_focus_one_push(i, c); }, "81 01 04 18 01 FF");
    // Four different digits with the top bit set show up a wrong order or a sign extension: 0xF0A5
    // becomes 0F 00 0A 05.
    row("focus direct", [](I i, C c) { return VISCA_set_focus_value(i, c, 0xF0A5); }, "81 01 04 48 0F 00 0A 05 FF");
    row("flip on", [](I i, C c) { return VISCA_set_flip(i, c, 2); }, "81 01 04 66 02 FF");
    row("mirror off", [](I i, C c) { return VISCA_set_mirror(i, c, 3); }, "81 01 04 61 03 FF");
    row("picture effect 4", [](I i, C c) { return VISCA_set_picture_effect(i, c, 4); }, "81 01 04 63 04 FF");
    row("ICR off", [](I i, C c) { return VISCA_set_ICR_OFF(i, c); }, "81 01 04 01 03 FF");
    row("display on", [](I i, C c) { return VISCA_set_display(i, c, 2); }, "81 01 04 15 02 FF");
    // The register number goes as one whole byte, while its value is split into two digits.
    row("register 0x75 = 1", [](I i, C c) { return VISCA_set_register(i, c, 0x75, 1); }, "81 01 04 24 75 00 01 FF");
    row("exposure bright", [](I i, C c) { return VISCA_set_auto_exp_mode(i, c, 13); }, "81 01 04 39 0D FF");
    row("iris direct", [](I i, C c) { return VISCA_set_iris_value(i, c, 0x11); }, "81 01 04 4B 00 00 01 01 FF");
    row("iris reset", [](I i, C c) { return VISCA_set_iris_reset(i, c); }, "81 01 04 0B 00 FF");
    // Decimal 21 is 0x15, so its last two digits go out as 01 05.
    row("shutter direct", [](I i, C c) { return VISCA_set_shutter_value(i, c, 21); }, "81 01 04 4A 00 00 01 05 FF");
    row("shutter reset", [](I i, C c) { return VISCA_set_shutter_reset(i, c); }, "81 01 04 0A 00 FF");
    row("gain direct", [](I i, C c) { return VISCA_set_gain_value(i, c, 28); }, "81 01 04 4C 00 00 01 0C FF");
    row("gain reset", [](I i, C c) { return VISCA_set_gain_reset(i, c); }, "81 01 04 0C 00 FF");
    row("bright direct", [](I i, C c) { return VISCA_set_bright_value(i, c, 0); }, "81 01 04 4D 00 00 00 00 FF");
    row("bright reset", [](I i, C c) { return VISCA_set_bright_reset(i, c); }, "81 01 04 0D 00 FF");
    row("exposure compensation on", [](I i, C c) { return VISCA_set_exp_comp_power(i, c, 2); }, "81 01 04 3E 02 FF");
    row("exposure compensation level", [](I i, C c) { return VISCA_set_exp_comp_value(i, c, 14); },
        "81 01 04 4E 00 00 00 0E FF");
    row("backlight on", [](I i, C c) { return VISCA_set_backlight_comp(i, c, 2); }, "81 01 04 33 02 FF");
    row("aperture", [](I i, C c) { return VISCA_set_aperture_value(i, c, 15); }, "81 01 04 42 00 00 00 0F FF");
    row("white balance manual", [](I i, C c) { return VISCA_set_whitebal_mode(i, c, 5); }, "81 01 04 35 05 FF");
    row("white balance one-push trigger", [](I i, C c) { return VISCA_set_whitebal_one_push(i, c); },
        "81 01 04 10 05 FF");
    // Decimal 200 is 0xC8, sent as 0C 08.
    row("red gain", [](I i, C c) { return VISCA_set_rgain_value(i, c, 200); }, "81 01 04 43 00 00 0C 08 FF");
    row("red gain reset", [](I i, C c) { return VISCA_set_rgain_reset(i, c); }, "81 01 04 03 00 FF");
    row("blue gain", [](I i, C c) { return VISCA_set_bgain_value(i, c, 255); }, "81 01 04 44 00 00 0F 0F FF");
    row("blue gain reset", [](I i, C c) { return VISCA_set_bgain_reset(i, c); }, "81 01 04 04 00 FF");
    row("colour enhancement off", [](I i, C c) { return VISCA_set_colorExtend_mode(i, c, 3); }, "81 01 04 50 03 FF");
    // These levels go as whole bytes, not digits: 55 is 0x37, a 00 follows it, and the other six
    // arguments come in their order.
    row("colour enhancement levels",
        [](I i, C c) { return VISCA_set_ColorEnhance(i, c, 55, 0x74, 0x40, 0x40, 0x3A, 0x40, 0x40); },
        "81 01 04 20 37 00 74 40 40 3A 40 40 FF");
    row("colour gain", [](I i, C c) { return VISCA_set_colorGain(i, c, 14); }, "81 01 04 49 00 00 00 0E FF");
    row("colour hue", [](I i, C c) { return VISCA_set_colorHue(i, c, 7); }, "81 01 04 4F 00 00 00 07 FF");
    row("gamma straight", [](I i, C c) { return VISCA_set_gamma_mode(i, c, 1); }, "81 01 04 5B 01 FF");
    // Builds the packet by hand from the append calls and returns a callable that keeps the offset
    // by value, since the row runs long after this function has ended.
    auto gammaOffset = [](int offset) {
        return [offset](I i, C c) {
            _VISCA_packet p;
            _VISCA_init_packet(&p);
            for (const unsigned char b : {0x01, 0x04, 0x1E, 0x00, 0x00, 0x00})
                _VISCA_append_byte(&p, b);
            // Sign and magnitude go in separate bytes: -16 is sent as 01 00 10 and 64 as 00 00 40.
            _VISCA_append_byte(&p, offset < 0 ? 0x01 : 0x00);
            _VISCA_append_byte(&p, 0x00);
            _VISCA_append_byte(&p, static_cast<unsigned char>(std::abs(offset)));
            return _VISCA_send_packet_with_reply(i, c, &p);
        };
    };
    row("gamma offset -16", gammaOffset(-16), "81 01 04 1E 00 00 00 01 00 10 FF");
    row("gamma offset 64", gammaOffset(64), "81 01 04 1E 00 00 00 00 00 40 FF");
    // From here on the packets ask instead of set: 09 takes the place of 01 after the address. The
    // values read are dropped, as these rows check only the bytes sent.
    row("zoom inquiry", [](I i, C c) { uint16_t v = 0; return VISCA_get_zoom_value(i, c, &v); }, "81 09 04 47 FF");
    row("focus inquiry", [](I i, C c) { uint16_t v = 0; return VISCA_get_focus_value(i, c, &v); }, "81 09 04 48 FF");
    row("flip inquiry", [](I i, C c) { unsigned char v = 0; return VISCA_get_flip(i, c, &v); }, "81 09 04 66 FF");
    row("mirror inquiry", [](I i, C c) { unsigned char v = 0; return VISCA_get_mirror(i, c, &v); }, "81 09 04 61 FF");
    row("picture effect inquiry", [](I i, C c) { unsigned char v = 0; return VISCA_get_picture_effect(i, c, &v); },
        "81 09 04 63 FF");
    row("exposure inquiry", [](I i, C c) { unsigned char v = 0; return VISCA_get_auto_exp_mode(i, c, &v); },
        "81 09 04 39 FF");
    row("white balance inquiry", [](I i, C c) { unsigned char v = 0; return VISCA_get_whitebal_mode(i, c, &v); },
        "81 09 04 35 FF");
    row("compensation power inquiry", [](I i, C c) { unsigned char v = 0; return VISCA_get_exp_comp_power(i, c, &v); },
        "81 09 04 3E FF");
    row("backlight inquiry", [](I i, C c) { unsigned char v = 0; return VISCA_get_backlight_comp(i, c, &v); },
        "81 09 04 33 FF");
    row("gamma inquiry", [](I i, C c) { int32_t v = 0; return VISCA_getGammaMode(i, c, &v); }, "81 09 04 5B FF");
    row("colour gain inquiry", [](I i, C c) { uint16_t v = 0; return VISCA_get_ColorGain(i, c, &v); }, "81 09 04 49 FF");
    row("colour hue inquiry", [](I i, C c) { uint16_t v = 0; return VISCA_get_ColorHue(i, c, &v); }, "81 09 04 4F FF");
}

void tst_Visca::packetBytes()
{
    QFETCH(Call, call);
    QFETCH(QString, bytes);
    QVERIFY(openLink());
    QCOMPARE(call(&iface, &camera), viscaOk);
    // The list must match as a whole, so an extra or repeated packet fails as well as a wrong
    // byte.
    QCOMPARE(cam.waitPackets(1), QStringList{bytes});
    // a command's completion, an inquiry's data
    QVERIFY(iface.reply_length >= 3);
    QCOMPARE(iface.reply[0], 0x90);
    QCOMPARE(iface.reply[iface.reply_length - 1], 0xFF);
}

void tst_Visca::inquiriesReadTheirFields()
{
    // The values are keyed by the inquiry's own code byte: 47 is the zoom inquiry of the table
    // above, 66 the flip.
    cam.setSettings({{"model", 1127},
                     {"values", QJsonObject{{"47", "01 02 03 04"}, {"4B", "00 00 01 0F"}, {"66", "02"}, {"5B", "01"}}}});
    QVERIFY(openLink());
    QCOMPARE(VISCA_get_camera_info(&iface, &camera), viscaOk);
    QCOMPARE(camera.vendor, 0x20u);
    QCOMPARE(camera.model, 1127u);
    QCOMPARE(camera.rom_version, 0x100u);
    QCOMPARE(camera.socket_num, 2u);
    uint16_t position = 0;
    QCOMPARE(VISCA_get_zoom_value(&iface, &camera, &position), viscaOk);
    // The four digits 01 02 03 04 join to 0x1234, highest first.
    QCOMPARE(position, 0x1234);
    QCOMPARE(VISCA_get_iris_value(&iface, &camera, &position), viscaOk);
    // The bytes 00 00 01 0F give 0x1F, so leading zero digits count as places too.
    QCOMPARE(position, 0x1F);
    unsigned char mode = 0;
    QCOMPARE(VISCA_get_flip(&iface, &camera, &mode), viscaOk);
    QCOMPARE(mode, 2);
    // Starts at a value the camera does not send, so a call that succeeds without writing its
    // result is caught.
    int32_t gamma = -1;
    QCOMPARE(VISCA_getGammaMode(&iface, &camera, &gamma), viscaOk);
    QCOMPARE(gamma, 1);
    // what a command set is what the camera then reports
    QCOMPARE(VISCA_set_focus_value(&iface, &camera, 0xABCD), viscaOk);
    QCOMPARE(VISCA_get_focus_value(&iface, &camera, &position), viscaOk);
    QCOMPARE(position, 0xABCD);
    QCOMPARE(VISCA_set_mirror(&iface, &camera, 2), viscaOk);
    QCOMPARE(VISCA_get_mirror(&iface, &camera, &mode), viscaOk);
    QCOMPARE(mode, 2);
}

// The gamma offset comes back as y0 50 00 00 00 s 00 m FF; the caller reads bytes 5 and 7 only
// after the library checked the reply and the caller its length.
void tst_Visca::gammaOffsetInquiryChecksBeforeReading()
{
    QVERIFY(openLink());
    _VISCA_packet p;
    _VISCA_init_packet(&p);
    // The last three bytes are the sign, a zero and the magnitude: 01 00 0C means -12.
    for (const unsigned char b : {0x01, 0x04, 0x1E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0C})
        QCOMPARE(_VISCA_append_byte(&p, b), viscaOk);
    QCOMPARE(_VISCA_send_packet_with_reply(&iface, &camera, &p), viscaOk);
    _VISCA_init_packet(&p);
    for (const unsigned char b : {0x09, 0x04, 0x1E})
        _VISCA_append_byte(&p, b);
    QCOMPARE(_VISCA_send_packet_with_reply(&iface, &camera, &p), viscaOk);
    // Nine bytes are the header, 50, six data bytes and FF, which puts the sign at index 5 and the
    // magnitude at index 7.
    QCOMPARE(iface.reply_length, 9u);
    QCOMPARE(iface.reply[1], 0x50);
    QCOMPARE(iface.reply[5], 0x01);
    QCOMPARE(iface.reply[7], 0x0C);

    // a reply too short for those fields leaves nothing to read
    cam.setSettings({{"values", QJsonObject{{"1E", "00"}}}});
    QCOMPARE(_VISCA_send_packet_with_reply(&iface, &camera, &p), viscaOk);
    // One data byte makes 90 50 00 FF. The call still succeeds because this general send does not
    // know the inquiry's shape, so the caller has to check the length before using index 5 or 7.
    QCOMPARE(iface.reply_length, 4u);
    cam.setMode("error");
    QCOMPARE(_VISCA_send_packet_with_reply(&iface, &camera, &p), viscaFailed);
    // A failed call must leave the length at zero; otherwise a caller that checks only the length
    // would read the previous reply.
    QCOMPARE(iface.reply_length, 0u);

    // a packet never grows past 16 bytes with its header and 0xFF
    _VISCA_init_packet(&p);
    int appended = 0;
    while (_VISCA_append_byte(&p, 0x01) == viscaOk)
        ++appended;
    // Fourteen appended bytes plus the header and the closing 0xFF make the limit of 16.
    QCOMPARE(appended, 14);
}

void tst_Visca::fixedPacketAndItsReply()
{
    QVERIFY(openLink());
    // This path takes a complete packet, header and 0xFF included, so bytes and length are filled
    // in directly instead of through the append calls.
    _VISCA_packet p{};
    const unsigned char osdOff[] = {0x81, 0x01, 0x04, 0x74, 0x3F, 0xFF};
    std::memcpy(p.bytes, osdOff, sizeof osdOff);
    p.length = 6;
    QCOMPARE(_VISCA_write_packet_data(&iface, &camera, &p), viscaOk);
    QCOMPARE(_VISCA_get_reply(&iface, &camera), viscaOk);
    QCOMPARE(iface.reply_length, 3u);
    QCOMPARE(iface.reply[1], 0x41); // the ACK; its completion is dropped before the next packet
    const unsigned char shuttleOff[] = {0x81, 0x01, 0x01, 0xEE, 0x03, 0xFF};
    std::memcpy(p.bytes, shuttleOff, sizeof shuttleOff);
    QCOMPARE(_VISCA_write_packet_data(&iface, &camera, &p), viscaOk);
    QCOMPARE(_VISCA_get_reply(&iface, &camera), viscaOk);
    uint16_t position = 0xFFFF;
    // Both fixed packets were read only as far as their first reply. Their late completions must
    // not be taken for the answer to this inquiry.
    QCOMPARE(VISCA_get_zoom_value(&iface, &camera, &position), viscaOk);
    // The position starts at 0xFFFF, so the 0 must have been read from the camera.
    QCOMPARE(position, 0);
    // The hand-made packets arrive unchanged, with no second header or end byte added.
    QCOMPARE(cam.waitPackets(3), (QStringList{"81 01 04 74 3F FF", "81 01 01 EE 03 FF", "81 09 04 47 FF"}));
    cam.setMode("error");
    QCOMPARE(_VISCA_write_packet_data(&iface, &camera, &p), viscaOk);
    QCOMPARE(_VISCA_get_reply(&iface, &camera), viscaFailed);
}

// Each mode once with a command and once with an inquiry: the right reply is found behind noise,
// across reads and behind an over-long run; anything else is a failure, never a stray field.
void tst_Visca::repliesOfAnAwkwardCamera_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("answers");
    QTest::newRow("normal") << "normal" << true;
    QTest::newRow("error reply") << "error" << false;
    QTest::newRow("silent") << "silent" << false;
    QTest::newRow("garbage before the reply") << "garbage" << true;
    QTest::newRow("reply split over reads") << "split" << true;
    // Forty bytes exceed the 16 a reply may have, so the run has to be discarded without losing
    // the reply behind it.
    QTest::newRow("40 bytes without 0xFF, then the reply") << "long" << true;
    QTest::newRow("40 bytes without 0xFF only") << "longonly" << false;
    QTest::newRow("answers only the clear") << "clearonly" << false;
}

void tst_Visca::repliesOfAnAwkwardCamera()
{
    QFETCH(QString, mode);
    QFETCH(bool, answers);
    cam.setSettings({{"mode", mode}, {"values", QJsonObject{{"47", "0A 0B 0C 0D"}}}});
    QVERIFY(openLink());
    // Only rows that expect failure get the short timeout; the others keep the long one, so a slow
    // machine does not fail them.
    if (!answers)
        iface.reply_timeout_ms = 300;
    QCOMPARE(VISCA_set_flip(&iface, &camera, 2), answers ? viscaOk : viscaFailed);
    uint16_t position = 7;
    QCOMPARE(VISCA_get_zoom_value(&iface, &camera, &position), answers ? viscaOk : viscaFailed);
    // On failure the caller's variable keeps its 7; on success 0A 0B 0C 0D reads as 0xABCD.
    QCOMPARE(position, answers ? 0xABCD : 7);
    QVERIFY(iface.reply_length <= sizeof iface.reply);
    // The condition covers both tests before the question mark: the clear works in every answering
    // mode and also in the one that answers nothing else.
    QCOMPARE(VISCA_clear(&iface, &camera), mode == "clearonly" || answers ? viscaOk : viscaFailed);
}

// Replies from the right address and of the right kind, but not of the inquiry's shape.
void tst_Visca::malformedInquiryRepliesFail_data()
{
    QTest::addColumn<QString>("payload");
    // A digit byte may hold 0 to 0F. Masking 11 to 1 would turn a damaged reply into a plausible
    // position.
    QTest::newRow("a digit byte above 0x0F") << "11 02 03 04";
    QTest::newRow("one digit short") << "01 02 03";
    QTest::newRow("one digit too many") << "01 02 03 04 05";
    QTest::newRow("no data") << "";
}

void tst_Visca::malformedInquiryRepliesFail()
{
    QFETCH(QString, payload);
    // The same payload serves two inquiries: zoom wants four digits and flip a single byte, so
    // every row is wrong for both.
    cam.setSettings({{"values", QJsonObject{{"47", payload}, {"66", payload}}}});
    QVERIFY(openLink());
    iface.reply_timeout_ms = 200;
    uint16_t position = 7;
    QCOMPARE(VISCA_get_zoom_value(&iface, &camera, &position), viscaFailed);
    // A refused reply must not be written halfway: even with three good digits the 7 stays.
    QCOMPARE(position, 7);
    unsigned char flip = 9;
    QCOMPARE(VISCA_get_flip(&iface, &camera, &flip), viscaFailed);
    QCOMPARE(flip, 9);
}

// A camera that keeps sending bytes that never make a reply: the call still ends at its
// deadline, long before the camera stops.
void tst_Visca::chatterEndsAtTheTimeout()
{
    cam.setMode("chatter");
    QVERIFY(openLink());
    iface.reply_timeout_ms = 300;
    QElapsedTimer clock;
    clock.start();
    uint16_t position = 7;
    QCOMPARE(VISCA_get_zoom_value(&iface, &camera, &position), viscaFailed);
    // Far above the 300 ms deadline to allow for a busy machine. A deadline restarted by each
    // arriving byte would overrun it while the camera chatters.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(position, 7);
}

void tst_Visca::silenceEndsAtTheTimeout()
{
    cam.setMode("silent");
    QVERIFY(openLink());
    iface.reply_timeout_ms = 400;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(VISCA_set_zoom_tele_speed(&iface, &camera, 6), viscaFailed);
    // The lower bound shows the call really waited; 20 ms of the 400 are left as slack for timer
    // precision.
    QVERIFY2(clock.elapsed() >= 380, qPrintable(QString::number(clock.elapsed())));
    // a move waits longer for its completion, but not for its first reply
    iface.move_timeout_ms = 60000;
    clock.restart();
    QCOMPARE(VISCA_set_zoom_value(&iface, &camera, 0x1000), viscaFailed);
    // The first reply is still bound by the 400 ms, so ending well before the 60 s move timeout
    // shows which limit applied.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
}

// The window stays alive while a camera that answers only the clear lets ten identity inquiries
// time out; afterwards a camera that answers again is found at once.
void tst_Visca::guiRunsWhileInquiriesTimeOut()
{
    cam.setMode("clearonly");
    QVERIFY(openLink());
    iface.reply_timeout_ms = 200;
    PaintCounter window;
    window.resize(64, 64);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int ticks = 0;
    QTimer timer;
    timer.setInterval(50);
    // Ticks and repaints can only happen if the waiting calls let events through, since this
    // function does not return to the event loop itself.
    connect(&timer, &QTimer::timeout, &window, [&] {
        ++ticks;
        window.update();
    });
    timer.start();
    const int paintsBefore = window.paints;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(VISCA_clear(&iface, &camera), viscaOk);
    // Ten inquiries of 200 ms each make about 2000 ms of waiting; the lower bound of 1900 below
    // leaves some slack.
    for (int i = 0; i < 10; ++i)
        QCOMPARE(VISCA_get_camera_info(&iface, &camera), viscaFailed);
    const qint64 elapsed = clock.elapsed();
    timer.stop();
    QVERIFY2(elapsed >= 1900, qPrintable(QString::number(elapsed)));
    // 2 s of waiting is 40 ticks of 50 ms; half of them is proof enough that the loop ran
    QVERIFY2(ticks >= 20, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(elapsed)));
    // Update requests may be merged into one repaint, so fewer paints than ticks are asked for.
    QVERIFY2(window.paints - paintsBefore >= 10, qPrintable(QString::number(window.paints - paintsBefore)));
    // One clear and ten inquiries make 11 packets, so a timeout must not cause a packet to be sent
    // again.
    QCOMPARE(cam.waitPackets(11).size(), 11);

    cam.setSettings({{"model", 1801}});
    QCOMPARE(VISCA_get_camera_info(&iface, &camera), viscaOk);
    QCOMPARE(camera.model, 1801u);
}

void tst_Visca::callDuringAWaitFailsAtOnce()
{
    cam.setSettings({{"delay", 400}});
    QVERIFY(openLink());
    // Starts as success and the time as -1, so the checks below fail if the timer never fired or
    // the nested call was let through.
    uint32_t nested = viscaOk;
    qint64 nestedMs = -1;
    // Fires 100 ms into the 400 ms the camera takes to answer, so it lands inside the outer call's
    // wait, with the captured locals still alive.
    QTimer::singleShot(100, this, [&] {
        QElapsedTimer clock;
        clock.start();
        unsigned char flip = 0;
        nested = VISCA_get_flip(&iface, &camera, &flip);
        nestedMs = clock.elapsed();
    });
    uint16_t position = 0;
    // The refused nested call must not disturb the outer one, which still gets its own reply.
    QCOMPARE(VISCA_get_zoom_value(&iface, &camera, &position), viscaOk);
    QCOMPARE(nested, viscaFailed);
    // Sooner than the camera's 400 ms delay, which a call that reached the wire would wait out.
    QVERIFY2(nestedMs >= 0 && nestedMs < 400, qPrintable(QString::number(nestedMs)));
    // the nested call never reached the wire
    QCOMPARE(cam.packets(), QStringList{"81 09 04 47 FF"});
}

void tst_Visca::closingEndsAPendingWait()
{
    cam.setMode("silent");
    QVERIFY(openLink());
    // With a whole minute to wait, an end within 30 s can only come from the close, not from the
    // timeout.
    iface.reply_timeout_ms = 60000;
    QTimer::singleShot(100, this, [&] { QCOMPARE(VISCA_close_serial(&iface), viscaOk); });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(VISCA_set_focus_one_push(&iface, &camera), viscaFailed);
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!VISCA_is_open(&iface));
    // The descriptor returns to the value init() gave it, the mark of a closed interface.
    QCOMPARE(iface.port_fd, -1);
    QCOMPARE(VISCA_clear(&iface, &camera), viscaFailed);
    // the port is free again
    cam.setMode("normal");
    // Opens the same port with the same struct, which works only if the close released both.
    QVERIFY(openLink());
    QCOMPARE(VISCA_clear(&iface, &camera), viscaOk);
}

void tst_Visca::lostPortFailsEveryCall()
{
    QVERIFY(openLink());
    QCOMPARE(VISCA_clear(&iface, &camera), viscaOk);
    // Takes the far end away while the interface still counts as open.
    cam.stop();
    iface.reply_timeout_ms = 300;
    QCOMPARE(VISCA_set_zoom_stop(&iface, &camera), viscaFailed);
    // Repeated because the first call may be the one that discovers the loss; the second starts
    // with the port already lost and must fail in the same way.
    QCOMPARE(VISCA_set_zoom_stop(&iface, &camera), viscaFailed);
    // Closing a lost port still succeeds and leaves the interface closed, ready for another open.
    QCOMPARE(VISCA_close_serial(&iface), viscaOk);
    QVERIFY(!VISCA_is_open(&iface));
    // A failed open must leave the interface closed too, not half set up.
    QCOMPARE(VISCA_open_serial(&iface, u"/nonexistent/ttyUSB9"), viscaFailed);
    QVERIFY(!VISCA_is_open(&iface));
}

// Supplies a main function with an application object, needed by the painted window and the timers
// as well as by the calls' waiting.
QTEST_MAIN(tst_Visca)
#include "tst_visca.moc"
