// Media-type, header and text helpers of the capture engine.
#include "dsutils.h"
#include "grabdex.h"
#include "reportedformat.h"
#include "capture/simulatedcamera.h"

#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <QTest>

#include <linux/videodev2.h>

class TestDsUtils : public QObject
{
    Q_OBJECT
private slots:
    void timecode_data();
    void timecode();
    void imageSizes_data();
    void imageSizes();
    void videoInfoParameters();
    void mediaTypes();
    void names();
    void textConversions();
    void rectangles();
    void propertyDialogs();
};

void TestDsUtils::timecode_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<double>("fps");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    // The time is in units of 100 ns: 3723.5 s is 1 h 2 min 3.5 s, and half a second at 25 fps is
    // 12.5 frames, cut to 12.
    QTest::newRow("hour's frames subtracted first") << qint64(37235000000) << 25.0 << 64 << "25.0 01:02:03:12" << 16;
    // The text has 16 characters, and its terminating zero makes 17 the smallest capacity that
    // works. The result counts the characters without the zero.
    QTest::newRow("exact capacity") << qint64(37235000000) << 25.0 << 17 << "25.0 01:02:03:12" << 16;
    // Without room for the zero the call returns -1 and leaves an empty string, not a shortened
    // timecode.
    QTest::newRow("one byte short") << qint64(37235000000) << 25.0 << 16 << "" << -1;
    QTest::newRow("zero") << qint64(0) << 30.0 << 64 << "30.0 00:00:00:00" << 16;
}

void TestDsUtils::timecode()
{
    QFETCH(qint64, time);
    QFETCH(double, fps);
    QFETCH(int, capacity);
    QFETCH(QString, text);
    QFETCH(int, result);
    // One byte more than the largest capacity tested, so the check of buffer[capacity] stays
    // inside the array even at 64.
    char buffer[65];
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(TimeToTimecode(time, fps, buffer, capacity), result);
    QCOMPARE(QString::fromLatin1(buffer), text);
    QCOMPARE(buffer[capacity], 'x');   // nothing written beyond the capacity
}

void TestDsUtils::imageSizes_data()
{
    QTest::addColumn<uint>("compression");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::addColumn<uint>("size");
    // The bit count is 0, so the two bytes per pixel must follow from the compression code: 640 x
    // 480 x 2 = 614400, with the sign of the height ignored.
    QTest::newRow("YUY2 bottom-up") << makeFourcc('Y', 'U', 'Y', '2') << 640 << -480 << 0 << 614400u;
    // 641 x 3 = 1923 bytes per row, times 480 is 923040. Rows padded to four bytes would give
    // 923520.
    QTest::newRow("24-bit rows not padded") << 0u << 641 << 480 << 24 << 923040u;
}

void TestDsUtils::imageSizes()
{
    QFETCH(uint, compression);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(uint, size);
    BITMAPINFOHEADER h{};
    h.biCompression = compression;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = uint16_t(bits);
    QCOMPARE(CDSUtils::GetImageSize(&h), size);
    QCOMPARE(CDSUtils::GetImageSize(nullptr), 0u);
}

void TestDsUtils::videoInfoParameters()
{
    VIDEOINFOHEADER info{};
    info.bmiHeader.biWidth = 10;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    uint8_t buffer[64];
    int32_t width = 0, height = 0, stride = 0;
    uint8_t *first = nullptr;
    CDSUtils::GetVideoInfoParameters(&info, buffer, &width, &height, &stride, &first, false);
    // Ten 24-bit pixels take 30 bytes, padded to 32. The positive height means bottom-up rows, so
    // the stride is negative and the top row is the last in memory, at (2 - 1) x 32.
    QCOMPARE(stride, -32);
    QCOMPARE(first, buffer + 32);
    QCOMPARE(width, 10);
    // With the last argument true the same header is read as top-down: the stride is positive and
    // the first row starts the buffer.
    CDSUtils::GetVideoInfoParameters(&info, buffer, &width, &height, &stride, &first, true);
    QCOMPARE(stride, 32);
    QCOMPARE(first, buffer);
}

void TestDsUtils::mediaTypes()
{
    AM_MEDIA_TYPE *type = CDSUtils::CreateMediaType(FORMAT_VideoInfo, 88);
    CDSUtils::InitMediaType(type, &MEDIASUBTYPE_RGB24, 641, -480, 25.0f, FORMAT_VideoInfo);
    BITMAPINFOHEADER *h = CDSUtils::GetBMIHeader(type);
    QVERIFY(h);
    QCOMPARE(reinterpret_cast<uint8_t *>(h) - type->pbFormat, ptrdiff_t(48));
    QCOMPARE(h->biBitCount, uint16_t(24));
    // Here rows are padded, unlike in GetImageSize: 641 x 3 = 1923 becomes 1924, times the
    // magnitude of the height.
    QCOMPARE(h->biSizeImage, 480u * 1924u);
    QCOMPARE(type->lSampleSize, 480u * 1924u);
    QCOMPARE(CDSUtils::GetAvgTimePerFrame(type), int64_t(400000));
    AM_MEDIA_TYPE *copy = CDSUtils::CopyMediaType(type);
    CDSUtils::UtilDeleteMediaType(type);
    // Read after the original has been deleted, so the copy must own a format block of its own;
    // each type is deleted separately.
    QCOMPARE(CDSUtils::GetBMIHeader(copy)->biWidth, 641);
    CDSUtils::UtilDeleteMediaType(copy);

    AM_MEDIA_TYPE *two = CDSUtils::CreateMediaType(FORMAT_VideoInfo2, 112);
    CDSUtils::InitMediaType(two, &MEDIASUBTYPE_RGB32, 4, 4, 30.0f, FORMAT_VideoInfo2);
    QCOMPARE(reinterpret_cast<uint8_t *>(CDSUtils::GetBMIHeader(two)) - two->pbFormat, ptrdiff_t(72));
    two->cbFormat = 100;   // too short a block has no header
    QVERIFY(!CDSUtils::GetBMIHeader(two));
    CDSUtils::UtilDeleteMediaType(two);
    QCOMPARE(CDSUtils::SaveGraphFile(nullptr, nullptr), E_NOTIMPL);
    QCOMPARE(CDSUtils::LoadGraphFile(nullptr, nullptr), E_FAIL);
}

void TestDsUtils::names()
{
    // Data1 prints as a number with its highest byte first, so the characters of the code appear
    // reversed: 32 59 55 59 is '2', 'Y', 'U', 'Y'.
    QCOMPARE(QString(CDSUtils::GUIDToString(&MEDIASUBTYPE_YUY2)), QString("{32595559-0000-0010-8000-00AA00389B71}"));
    QCOMPARE(QString(CDSUtils::GUIDToString(&MEDIASUBTYPE_RGB32)), QString("{E436EB7E-524F-11CE-9F53-0020AF0BA770}"));
    auto name = [](const GUID &g) { return QString::fromUtf16(reinterpret_cast<const char16_t *>(VideoSubtypeName(&g))); };
    QCOMPARE(name(MEDIASUBTYPE_ARGB32), QString("ARGB 32"));
    QCOMPARE(name(fourccGuid(makeFourcc('Y', '4', '1', '1'))), QString("YVU9"));
    QCOMPARE(name(fourccGuid(makeFourcc('d', 'v', 's', 'd'))), QString("DV(SD)"));
    QCOMPARE(name(GUID_NULL), QString("????"));
    QVERIFY(GuidIsFcc(&MEDIASUBTYPE_NV12, makeFourcc('N', 'V', '1', '2')));
    // The code passed is RGB24's own Data1, yet the answer must be no, because the other twelve
    // bytes are not those of a four-character-code GUID.
    QVERIFY(!GuidIsFcc(&MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB24.Data1));
}

void TestDsUtils::textConversions()
{
    // The two non-ASCII characters make the lengths differ: the text takes 9 UTF-16 units, two of
    // them a surrogate pair, but 12 bytes in UTF-8.
    const QString text = QString::fromUtf8("Caméra \xF0\x9F\x93\xB7");
    char utf8[32];
    // A null destination with capacity 0 asks for the size needed, including the terminating zero:
    // 12 + 1 = 13.
    QCOMPARE(WideToAnsi(nullptr, reinterpret_cast<const unsigned short *>(text.utf16()), 0), int(text.toUtf8().size()) + 1);
    QCOMPARE(WideToAnsi(utf8, reinterpret_cast<const unsigned short *>(text.utf16()), 32), int(text.toUtf8().size()) + 1);
    QCOMPARE(QString::fromUtf8(utf8), text);
    // A destination that is too small gives 0 instead of a shortened text.
    QCOMPARE(WideToAnsi(utf8, reinterpret_cast<const unsigned short *>(text.utf16()), 5), 0);
    unsigned short wide[32];
    // Reads utf8 after the failed call above, so this passes only if that call left the earlier
    // text intact.
    QCOMPARE(AnsiToWide(wide, utf8, 32), int(text.size()) + 1);
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(wide)), text);
    // Capacity 0 with a real destination simply fails in this direction; it is not a size query.
    QCOMPARE(AnsiToWide(wide, utf8, 0), 0);
}

void TestDsUtils::rectangles()
{
    RECT r{0, 0, 400, 400};
    // At 4:3 a width of 400 allows a height of 300, and the spare 100 is split evenly, giving 50
    // to 350.
    LetterBoxing(&r, 4, 3);
    QCOMPARE(r.top, 50);
    QCOMPARE(r.bottom, 350);
    QCOMPARE(r.left, 0);
    RECT out{};
    // The width is stretched by 4/3, 720 x 4 / 3 = 960, and the height stays as it is.
    QCOMPARE(CalculateOutputRectangle(720, 480, 4, 3, 1, 1, &out), S_OK);
    QCOMPARE(out.right, 960);
    QCOMPARE(out.bottom, 480);
}

void TestDsUtils::propertyDialogs()
{
    qputenv("OPTRIX_CAPTURE", "simulated");
    Grabdex g;
    QVERIFY(g.OnInitGrabdex(nullptr, nullptr, nullptr));
    // The operator raises the brightness in the controls dialog and picks 800x600 RGB32 in the
    // format dialog.
    CDSUtils::setDialogRunner([](QDialog &dialog) {
        // One runner answers both dialogs: a dialog without this spin box, or without the format
        // list below, yields null and that part is skipped.
        if (auto *box = dialog.findChild<QSpinBox *>(QString::number(V4L2_CID_BRIGHTNESS)))
            box->setValue(30);
        if (auto *formats = dialog.findChild<QComboBox *>("formats"))
            formats->setCurrentIndex(formats->findText("800x600 32Bit 30f RGB32"));
        return int(QDialog::Accepted);
    });
    QCOMPARE(g.DisplayFilterProperties(nullptr), S_OK);
    _PROCAMPFEATURES_ e{};
    // Asks the engine rather than the dialog, so it shows that the value reached the device.
    QVERIFY(g.has_ProcAmp_Brightness(&e));
    QCOMPARE(e.value, 30);
    QCOMPARE(g.DisplayPinProperties(nullptr), S_OK);
    const std::optional<ReportedFormat> format = reportedFormat(g);
    QVERIFY(format);
    QCOMPARE(format->width, 800l);
    QCOMPARE(format->bits, 32l);
    // Cancelled dialogs change nothing.
    CDSUtils::setDialogRunner([](QDialog &dialog) {
        // Differs from the 30 already set, so a value written in spite of the cancel would show up
        // below.
        if (auto *box = dialog.findChild<QSpinBox *>(QString::number(V4L2_CID_BRIGHTNESS)))
            box->setValue(-30);
        return int(QDialog::Rejected);
    });
    QCOMPARE(g.DisplayFilterProperties(nullptr), S_OK);
    QVERIFY(g.has_ProcAmp_Brightness(&e));
    QCOMPARE(e.value, 30);
    // The runner outlives this test function, so the default is restored; otherwise later dialogs
    // would still be answered by the lambda.
    CDSUtils::setDialogRunner(nullptr);
}

// Widgets need a QApplication, which this macro creates when Qt Widgets is in use.
QTEST_MAIN(TestDsUtils)
#include "tst_dsutils.moc"
