// The block-camera settings dialog and its library functions, against the scripted camera.
#include BLOCKCAM_HEADER

#include "clippedtexts.h"
#include "fakevisca.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <string_view>

namespace {

// Filled by recordBox as "title: text" and emptied by init, so a test compares only the boxes it
// caused itself.
QStringList s_boxes;
void recordBox(const QString &title, const QString &text) { s_boxes << title + QLatin1String(": ") + text; }

// The same tests are built for either dialog library. Zoomara ends applying at the first refused
// command, the other library goes on, so two tests below expect different packet counts. The
// string_view makes this a comparison of text; two plain literals would compare as addresses.
constexpr bool kStopsAtFirstFailure = std::string_view(BLOCKCAM_NAME) == "Zoomara";

} // namespace

class tst_BlockCamDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void identity();
    void thresholdOutsideItsRangeOpensAs55_data();
    void thresholdOutsideItsRangeOpensAs55();
    void unknownExposureModeShowsAuto();
    void lowestStopsSendZero_data();
    void lowestStopsSendZero();
    void onePushResetTriggersOnce();
    void otherResetsReadTheGainsBack();
    void gammaOffsetPacket_data();
    void gammaOffsetPacket();
    void readsTheCamerasSettings();
    void silentCameraGivesOneBoxPerInquiry();
    void refusedPictureEffect();
    void manualExposureRecordsCompensationOff();
    void notABlockCameraRecordSendsNothing();
    void videoSignalCheckSendsNothing();
    void grab();
    void textsShowWhole();

private:
    // The log as it stands, for a count taken before a step or after the last awaited packet.
    // Where packets may still be under way, sentAtLeast has to be used instead.
    QStringList sent() { return m_cam.waitPackets(0, 0); }
    // Packets until the camera has logged n of them.
    QStringList sentAtLeast(int n) { return m_cam.waitPackets(n); }
    // Keeps the order and the repeats of the log, so comparing the result with a list of one
    // packet also proves that it was sent only once.
    QStringList matching(const QString &prefix)
    {
        QStringList out;
        for (const QString &p : m_cam.packets())
            if (p.startsWith(prefix))
                out << p;
        return out;
    }
    // The dialog works on the fixture's own record and link, not on ones of its own. It must be
    // gone before cleanup closes the port, since closing the dialog still sends a packet; a local
    // unique_ptr in the test ensures that.
    std::unique_ptr<BLOCKCAM_CLASS> openDialog() { return std::make_unique<BLOCKCAM_CLASS>(nullptr, &m_record, &m_iface, &m_camera, 1); }
    template<class T> T *child(QWidget *dialog, const char *name) { return dialog->findChild<T *>(QLatin1String(name)); }

    FakeVisca m_cam;
    // Becomes true only after the scripted camera has started; otherwise init skips the test
    // instead of opening a port nobody answers.
    bool m_haveCamera = false;
    _VISCA_interface m_iface{};
    _VISCA_camera m_camera{};
    cameraInfos m_record;
};

void tst_BlockCamDialog::initTestCase()
{
    // Set once for the class and before the first library call, so that the messages land in
    // s_boxes from the start.
    BLOCKCAM_CLASS::setAskOperator(recordBox);
    if (const QString why = m_cam.start(); !why.isEmpty())
        QSKIP(qPrintable(why));
    m_haveCamera = true;
}

void tst_BlockCamDialog::cleanupTestCase() { m_cam.stop(); }

// Rebuilds link, camera and record for every test and data row, so that no row depends on what an
// earlier one left behind.
void tst_BlockCamDialog::init()
{
    if (!m_haveCamera)
        QSKIP("no scripted camera");
    m_cam.setSettings(QJsonObject());
    m_iface = {};
    // Clearing the struct leaves 0 here, which can be a real descriptor; -1 stands for no open
    // port.
    m_iface.port_fd = -1;
    // Seconds for replies that must come, however slowly a loaded machine runs the fake camera.
    m_iface.reply_timeout_ms = 30000;
    m_camera = {};
    // The address is part of the first byte of a packet: 0x80 + 1 gives the 81 that all expected
    // packets begin with.
    m_camera.address = 1;
    QCOMPARE(VISCA_open_serial(&m_iface, m_cam.hostPortUtf16()), viscaOk);
    // Cleared after opening, so that the packet counts of the tests start at zero whatever the
    // opening itself sent.
    m_cam.clearLog();
    m_record = cameraInfos();
    // A block camera's record as the window keeps it: flip, mirror and compensation off.
    m_record.values[2] = 3;
    m_record.values[4] = 3;
    m_record.values[7] = 3;
    m_record.values[8] = 3;
    m_record.values[10] = 10;
    // A threshold within 1 to 126, which opening a dialog leaves alone. It is the 28 (hex for 40)
    // in the colour enhancement packets that identity expects.
    m_record.values[18] = 40;
    s_boxes.clear();
}

void tst_BlockCamDialog::cleanup() { VISCA_close_serial(&m_iface); }

void tst_BlockCamDialog::identity()
{
    auto dialog = openDialog();
    QCOMPARE(dialog->objectName(), QStringLiteral(BLOCKCAM_NAME));
    QCOMPARE(dialog->windowTitle(), QStringLiteral(BLOCKCAM_NAME));
    QCOMPARE(dialog->metaObject()->className(), BLOCKCAM_NAME);
    QCOMPARE(dialog->size(), QSize(598, 320));
    // Equal limits mean that the user cannot resize the dialog.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    // Opening turns the camera's display on and sets the colour enhancement, through nothing but
    // the constructor: no slot runs while the form is filled.
    QCOMPARE(sentAtLeast(4), QStringList({"81 01 04 15 02 FF", "81 01 04 20 28 00 74 40 40 3A 40 40 FF",
                                          "81 01 04 20 28 00 74 40 40 00 40 40 FF", "81 01 04 50 03 FF"}));
    // Destroying the dialog switches the display off again: the 15 02 sent on opening is matched
    // by 15 03, the fifth packet.
    dialog.reset();
    QCOMPARE(sentAtLeast(5).last(), QStringLiteral("81 01 04 15 03 FF"));
    QCOMPARE(s_boxes, QStringList());
}

// The accepted range is 1 to 126. The rows sit on both sides of each end: 0 and 127 are replaced
// by 55, while 1 and 126 stay.
void tst_BlockCamDialog::thresholdOutsideItsRangeOpensAs55_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("0") << 0 << 55;
    QTest::newRow("127") << 127 << 55;
    QTest::newRow("-1") << -1 << 55;
    QTest::newRow("1 kept") << 1 << 1;
    QTest::newRow("126 kept") << 126 << 126;
}

void tst_BlockCamDialog::thresholdOutsideItsRangeOpensAs55()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    m_record.values[18] = stored;
    auto dialog = openDialog();
    QCOMPARE(child<QSlider>(dialog.get(), "SliderTRESH")->value(), shown);
    QCOMPARE(child<QLabel>(dialog.get(), "labelTRESH")->text(), QString::number(shown));
    QVERIFY(!child<QSlider>(dialog.get(), "SliderTRESH")->isEnabled());
    // The record is compared after the dialog is gone, so the corrected value must also survive
    // closing: a stored 127 ends as 55 in the record, not just on the slider.
    dialog.reset();
    QCOMPARE(m_record.values[18], shown);
}

void tst_BlockCamDialog::unknownExposureModeShowsAuto()
{
    // 5 is no exposure mode the dialog can show. The combo falls back to Auto and the record must
    // follow with 0, or the two would disagree.
    m_record.values[0] = 5;
    auto dialog = openDialog();
    QCOMPARE(child<QComboBox>(dialog.get(), "comboBoxAE")->currentText(), QStringLiteral("Auto"));
    QCOMPARE(m_record.values[0], 0);
    // Auto exposure: nothing of the manual rows can be moved.
    for (const char *name : {"sliderIRIS", "SliderGAIN", "SliderSHUTTER", "SliderBRIGHT"})
        QVERIFY2(!child<QSlider>(dialog.get(), name)->isEnabled(), name);
}

// The lowest stop of each slider means zero, not its position: iris 4 and bright 0 to 4 all send
// and show 0, and 5 is the first position sent as it is. Values travel as one hex digit per byte,
// so 31, which is 0x1F, ends in 01 0F.
void tst_BlockCamDialog::lowestStopsSendZero_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("packet");
    QTest::addColumn<QString>("shown");
    QTest::newRow("iris minimum") << "sliderIRIS" << "labelIRIS" << 4 << "81 01 04 4B 00 00 00 00 FF" << "0";
    QTest::newRow("iris 5") << "sliderIRIS" << "labelIRIS" << 5 << "81 01 04 4B 00 00 00 05 FF" << "5";
    QTest::newRow("bright 0") << "SliderBRIGHT" << "labelBRIGHT" << 0 << "81 01 04 4D 00 00 00 00 FF" << "0";
    QTest::newRow("bright 4") << "SliderBRIGHT" << "labelBRIGHT" << 4 << "81 01 04 4D 00 00 00 00 FF" << "0";
    QTest::newRow("bright 5") << "SliderBRIGHT" << "labelBRIGHT" << 5 << "81 01 04 4D 00 00 00 05 FF" << "5";
    QTest::newRow("bright 31") << "SliderBRIGHT" << "labelBRIGHT" << 31 << "81 01 04 4D 00 00 01 0F FF" << "31";
}

void tst_BlockCamDialog::lowestStopsSendZero()
{
    QFETCH(QString, slider);
    QFETCH(QString, label);
    QFETCH(int, position);
    QFETCH(QString, packet);
    QFETCH(QString, shown);
    // Brightness starts at 20, a position no row uses. QSlider signals only a real change, so a
    // row equal to the starting value would send nothing and the wait below would fail.
    m_record.values[13] = 20;
    auto dialog = openDialog();
    const int before = sent().size();
    // Set from code, this works although the sliders are disabled in automatic exposure; disabling
    // only keeps the user from moving them.
    child<QSlider>(dialog.get(), qPrintable(slider))->setValue(position);
    // Waits for the one expected packet; the exact size compared next then shows that moving the
    // slider did not send a second.
    const QStringList after = sentAtLeast(before + 1);
    QCOMPARE(after.size(), before + 1);
    QCOMPARE(after.last(), packet);
    QCOMPARE(child<QLabel>(dialog.get(), qPrintable(label))->text(), shown);
    QCOMPARE(s_boxes, QStringList());
}

void tst_BlockCamDialog::onePushResetTriggersOnce()
{
    auto dialog = openDialog();
    auto *wb = child<QComboBox>(dialog.get(), "comboBoxWB");
    // Looked up by text, so the test does not depend on the order of the items; the record gets
    // the camera's mode number, here 3, not the row in the list.
    wb->setCurrentIndex(wb->findText(QStringLiteral("OnePush")));
    QCOMPARE(m_record.values[1], 3);
    QCOMPARE(matching(QStringLiteral("81 01 04 35 ")), QStringList({"81 01 04 35 03 FF"}));
    // In this mode the button starts a single measurement (10 05) and leaves the mode itself
    // alone, so the 35 packet above stays the only one.
    child<QToolButton>(dialog.get(), "toolButtonWB")->click();
    QCOMPARE(matching(QStringLiteral("81 01 04 10 ")), QStringList({"81 01 04 10 05 FF"}));
    // Only the trigger: no gain reset, no read-back.
    QCOMPARE(matching(QStringLiteral("81 01 04 03 ")), QStringList());
    QCOMPARE(matching(QStringLiteral("81 09 04 43")), QStringList());
}

// In any mode but one-push the button resets both gains and then asks for them, since only the
// camera knows its default values. The order matters: asked before the reset, it would answer with
// the old gains.
void tst_BlockCamDialog::otherResetsReadTheGainsBack()
{
    m_record.values[1] = 5;
    auto dialog = openDialog();
    // Scripted after opening, so the numbers checked below can only come from the read-back. Each
    // byte carries one hex digit: 0A 0B is 0xAB for red, and 01 02 is 0x12, shown as 18, for blue.
    m_cam.setSettings({{"values", QJsonObject{{"43", "00 00 0A 0B"}, {"44", "00 00 01 02"}}}});
    const int before = sent().size();
    child<QToolButton>(dialog.get(), "toolButtonWB")->click();
    QCOMPARE(sentAtLeast(before + 4).mid(before),
             QStringList({"81 01 04 03 00 FF", "81 01 04 04 00 FF", "81 09 04 43 FF", "81 09 04 44 FF"}));
    QCOMPARE(child<QSlider>(dialog.get(), "SliderRGAIN")->value(), 0xAB);
    QCOMPARE(child<QLabel>(dialog.get(), "labelBGAIN")->text(), QStringLiteral("18"));
    // Shown only: the new positions are not sent back.
    QCOMPARE(sent().size(), before + 4);
}

// The sign has a byte of its own, 01 for negative, and the amount follows as a whole byte, not
// split into hex digits as for iris or brightness: 64 is sent as 00 40, and -16 as 01 00 10.
void tst_BlockCamDialog::gammaOffsetPacket_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("packet");
    QTest::newRow("-5") << -5 << "81 01 04 1E 00 00 00 01 00 05 FF";
    QTest::newRow("64") << 64 << "81 01 04 1E 00 00 00 00 00 40 FF";
    QTest::newRow("-16") << -16 << "81 01 04 1E 00 00 00 01 00 10 FF";
}

void tst_BlockCamDialog::gammaOffsetPacket()
{
    QFETCH(int, offset);
    QFETCH(QString, packet);
    auto dialog = openDialog();
    child<QSlider>(dialog.get(), "SliderGAMMA")->setValue(offset);
    QCOMPARE(matching(QStringLiteral("81 01 04 1E")), QStringList({packet}));
    QCOMPARE(child<QLabel>(dialog.get(), "labelGAMMA")->text(), QString::number(offset));
}

void tst_BlockCamDialog::readsTheCamerasSettings()
{
    // The keys are the command bytes of the inquiries, the values the data bytes of the answers.
    // The gamma offset reads back in the form it is sent: sign 01 and 0C give -12.
    m_cam.setSettings({{"values", QJsonObject{{"35", "05"},
                                              {"39", "0A"},
                                              {"33", "02"},
                                              {"4A", "00 00 01 02"},
                                              {"4B", "00 00 00 0B"},
                                              {"66", "02"},
                                              {"61", "02"},
                                              {"63", "04"},
                                              {"5B", "01"},
                                              {"1E", "00 00 00 01 00 0C"}}}});
    // Starts at 1 and must be 0 afterwards, which shows that the read overwrites this slot too.
    m_record.values[5] = 1;
    QVERIFY(get_infosSony(&m_record, &m_iface, &m_camera));
    const qint32 *v = m_record.values;
    QCOMPARE(v[1], 5);
    QCOMPARE(v[0], 10);
    QCOMPARE(v[4], 2);
    QCOMPARE(v[5], 0);
    QCOMPARE(v[6], 1);
    QCOMPARE(v[7], 2);
    QCOMPARE(v[8], 2);
    QCOMPARE(v[9], 4);
    QCOMPARE(v[11], 0x12);
    QCOMPARE(v[10], 11);
    QCOMPARE(v[12], 1);     // the camera's default gain
    QCOMPARE(v[15], 0xC0);  // and blue gain
    QCOMPARE(v[19], -12);
    // One packet per inquiry, the same 19 that give 19 boxes when the camera is silent.
    QCOMPARE(sent().size(), 19);
    QCOMPARE(s_boxes, QStringList());

    // Modes the dialog cannot show are left as they were, and said so.
    m_cam.setSettings({{"values", QJsonObject{{"35", "0C"}, {"39", "05"}}}});
    // Planted values that differ from the scripted 05 and 0C, so an unknown mode that slipped into
    // the record would be noticed.
    m_record.values[0] = 3;
    m_record.values[1] = 2;
    get_infosSony(&m_record, &m_iface, &m_camera);
    QCOMPARE(m_record.values[0], 3);
    QCOMPARE(m_record.values[1], 2);
    QCOMPARE(s_boxes, QStringList({"settings in reset: guiWhiteBalance", "settings in reset: guiAutoExposure"}));
}

void tst_BlockCamDialog::silentCameraGivesOneBoxPerInquiry()
{
    // Every inquiry has to run into its timeout here: 19 waits of 50 ms take about a second, while
    // the 30 seconds set by init would take over nine minutes.
    m_iface.reply_timeout_ms = 50;
    m_cam.setMode(QStringLiteral("silent"));
    m_record.values[16] = 9;
    QVERIFY(!get_infosSony(&m_record, &m_iface, &m_camera));
    QCOMPARE(s_boxes.size(), 19);
    QCOMPARE(s_boxes.first(), QStringLiteral("settings not retreived: guiWhiteBalance"));
    QVERIFY(s_boxes.contains(QStringLiteral("settings not retreived: valueBright")));
    QCOMPARE(s_boxes.last(), QStringLiteral("settings not retreived: valueGamma"));
    // A failed inquiry leaves its slot as it was instead of storing a zero.
    QCOMPARE(m_record.values[16], 9);
}

void tst_BlockCamDialog::refusedPictureEffect()
{
    // Written without the address byte and data, so the picture effect is refused whatever its
    // value.
    m_cam.setSettings({{"refuse", QJsonArray{"010463"}}});
    m_record.values[9] = 4;
    QVERIFY(!apply_infosSony(&m_record, &m_iface, &m_camera));
    QCOMPARE(matching(QStringLiteral("81 01 04 63")).size(), 1);
    // Mirror (61) and flip (66) are sent after the effect. They are missing when the library stops
    // at the refusal and go out once each when it carries on; the result is false either way.
    const int afterEffect = kStopsAtFirstFailure ? 0 : 1;
    QCOMPARE(matching(QStringLiteral("81 01 04 61")).size(), afterEffect);
    QCOMPARE(matching(QStringLiteral("81 01 04 66")).size(), afterEffect);
    QCOMPARE(s_boxes, QStringList());
}

// Compensation has no use in manual exposure, so the library that carries on records it as off (3)
// without sending a command for it, even though the camera refuses everything else. The one that
// stops gets no further than its first command and leaves the 2 in place.
void tst_BlockCamDialog::manualExposureRecordsCompensationOff()
{
    m_record.values[0] = 3;
    m_record.values[2] = 2;
    m_cam.setMode(QStringLiteral("error"));
    QVERIFY(!apply_infosSony(&m_record, &m_iface, &m_camera));
    if (kStopsAtFirstFailure) {
        QCOMPARE(sent().size(), 1);
        QCOMPARE(m_record.values[2], 2);
    } else {
        QCOMPARE(m_record.values[2], 3);
        // Every command still went out: colour extend, exposure mode, shutter, iris, gain, white
        // balance, then the eight of the last step; no compensation.
        QCOMPARE(sent().size(), 14);
        QCOMPARE(matching(QStringLiteral("81 01 04 3E")), QStringList());
    }
}

void tst_BlockCamDialog::notABlockCameraRecordSendsNothing()
{
    // An exposure value of 100 marks a record that is not a block camera's; applying it must fail
    // before anything is sent.
    m_record.values[0] = 100;
    QVERIFY(!apply_infosSony(&m_record, &m_iface, &m_camera));
    // A packet that should not come cannot be waited for, so a stray one gets 50 ms to reach the
    // log.
    QTest::qWait(50);
    QCOMPARE(sent(), QStringList());
}

void tst_BlockCamDialog::videoSignalCheckSendsNothing()
{
    // -1 is neither success nor a change: the controller restarts the camera only on 1.
    QCOMPARE(check_REGISTER_VIDEO_SIGNAL(&m_iface, &m_camera), -1);
    QTest::qWait(50);
    QCOMPARE(sent(), QStringList());
}

void tst_BlockCamDialog::grab()
{
    // Manual exposure and a manual white balance, so the picture is taken with those rows in use.
    m_record.values[0] = 3;
    m_record.values[1] = 5;
    m_record.values[14] = 120;
    auto dialog = openDialog();
    dialog->show();
    const QImage shot = dialog->grab().toImage();
    // A grab is in device pixels: at a ratio of 2 it measures 1196 by 640, which the division
    // brings back to 598 by 320.
    QCOMPARE(shot.size() / shot.devicePixelRatio(), QSize(598, 320));
    // Every control fits: the lowest group's combo lies inside the dialog.
    auto *gamma = child<QComboBox>(dialog.get(), "comboBoxGAMMA");
    // The combo's position is relative to its group box, so it is mapped to the dialog before the
    // rectangles are compared.
    QVERIFY(dialog->rect().contains(QRect(gamma->mapTo(dialog.get(), QPoint()), gamma->size())));
    auto *backlight = child<QComboBox>(dialog.get(), "comboBoxBACKLIGHT");
    QVERIFY(dialog->rect().contains(QRect(backlight->mapTo(dialog.get(), QPoint()), backlight->size())));
    // The picture is kept only when this variable names a folder; an ordinary run writes no file.
    const QString dir = qEnvironmentVariable("OPTRIX_GRAB_DIR");
    if (!dir.isEmpty())
        QVERIFY(shot.save(dir + QStringLiteral("/" BLOCKCAM_NAME ".png")));
}

// Every label, button and group title shows its text whole at the default font.
void tst_BlockCamDialog::textsShowWhole()
{
    // The texts are measured only once the window is exposed, because layouts and fonts are final
    // only then.
    auto dialog = openDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QStringList clipped = clippedTexts(dialog.get());
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

// Supplies the application object that widgets need. The moc file has to be included because the
// test class is declared in a source file, not in a header.
QTEST_MAIN(tst_BlockCamDialog)
#include "tst_blockcamdialog.moc"
