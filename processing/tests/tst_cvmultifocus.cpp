/*
 * Tests a focus stacker that builds its output byte by byte from the frame differing most from its
 * own Gaussian blur there, ties going to the later frame. The expected output comes from a plain
 * whole-frame version written with OpenCV's C API. The engine is driven two ways that must agree:
 * setDescription, setImage per frame and compute, or setDescription, beginFusion, addFrame per
 * frame and finishFusion. Other tests cover the limit of 64 frames, refusals that leave the output
 * alone, the low-level opFusion functions and a synthetic stack with known sharp bands.
 */
#include "stacking/cvmultifocus.h"

#include <QTest>

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <random>
#include <vector>

namespace {

// Layout of a frame. bytesPerLine may exceed width * channels(); the surplus at the end of a row
// is padding, and size() counts it.
struct Format
{
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    int bitsPerPixel = 0;
    int channels() const { return bitsPerPixel / 8; }
    size_t size() const { return size_t(bytesPerLine) * size_t(height); }
};

// Frames of noise with a fixed seed; padding bytes are filled too, so a read or a write of them
// shows.
std::vector<std::vector<uchar>> noiseFrames(const Format& f, int count, unsigned seed)
{
    std::mt19937 random(seed);
    // Draws int and narrows afterwards, because the standard does not allow
    // uniform_int_distribution on character types. Both ends of the range are included.
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::vector<uchar>> frames(size_t(count), std::vector<uchar>(f.size()));
    for (auto& frame : frames)
        for (auto& b : frame)
            b = uchar(byte(random));
    return frames;
}

// The fusion as the stacking is defined, whole frames at a time: the C API's Gaussian smoothing
// and absolute difference per frame, then a per-byte argmax of the measures with ties to the
// later frame.
std::vector<uchar> reference(const Format& f, std::vector<std::vector<uchar>>& frames, int kw, int kh,
                             std::vector<uchar> out)
{
    // The caller's out arrives as a copy, and just the pixel bytes of each row are overwritten
    // below. Padding therefore keeps the caller's fill, and a comparison of whole buffers also
    // covers it.
    const CvSize size = cvSize(f.width, f.height);
    // Applies the engine's limit: frames from the 65th on take no part.
    const size_t n = std::min<size_t>(frames.size(), 64);
    std::vector<IplImage*> measures;
    for (size_t k = 0; k < n; ++k) {
        // A header on the stack pointing at the frame's own memory. It owns nothing, which is why
        // it is not released, unlike the two images created below.
        IplImage header;
        cvInitImageHeader(&header, size, IPL_DEPTH_8U, f.channels());
        cvSetData(&header, frames[k].data(), f.bytesPerLine);
        IplImage* blurred = cvCreateImage(size, IPL_DEPTH_8U, f.channels());
        IplImage* measure = cvCreateImage(size, IPL_DEPTH_8U, f.channels());
        // The zero sigmas make OpenCV derive them from the kernel size.
        cvSmooth(&header, blurred, CV_GAUSSIAN, kw, kh, 0, 0);
        cvAbsDiff(&header, blurred, measure);
        cvReleaseImage(&blurred);
        measures.push_back(measure);
    }
    // Measures are addressed through their own widthStep, since OpenCV chooses the row alignment
    // of images it creates; frames and output use bytesPerLine.
    for (int y = 0; y < f.height; ++y) {
        for (int j = 0; j < f.width * f.channels(); ++j) {
            size_t best = 0;
            for (size_t k = 1; k < n; ++k) {
                // imageData is plain char, which is signed on many platforms; without the cast a
                // measure of 200 would read as -56 and lose to 100.
                const auto m = [&](size_t i) { return uchar(measures[i]->imageData[y * measures[i]->widthStep + j]); };
                // The >= hands ties to the later frame: measures 5, 5, 3 select frame 1.
                if (m(k) >= m(best))
                    best = k;
            }
            // The choice is made per byte, so the channels of one pixel can come from different
            // frames.
            out[size_t(y) * f.bytesPerLine + j] = frames[best][size_t(y) * f.bytesPerLine + j];
        }
    }
    // Taken by reference because cvReleaseImage sets the caller's pointer to null.
    for (IplImage*& m : measures)
        cvReleaseImage(&m);
    return out;
}

// First differing byte as "row r byte j", or empty.
QString firstDifference(const Format& f, const std::vector<uchar>& a, const std::vector<uchar>& b)
{
    // Both buffers must have the same size, as the bound comes from the first. With 1008 bytes per
    // line, index 2020 is reported as row 2 byte 4.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return QStringLiteral("row %1 byte %2: %3 vs %4")
                .arg(i / f.bytesPerLine)
                .arg(i % f.bytesPerLine)
                .arg(a[i])
                .arg(b[i]);
    return {};
}

// Sharpness figure: fine detail spreads the Laplacian's response, blur narrows it. CV_64F keeps
// the negative responses, which an unsigned result would cut to 0.
double laplacianVariance(const cv::Mat& grey)
{
    cv::Mat lap;
    cv::Laplacian(grey, lap, CV_64F);
    cv::Scalar mean, deviation;
    cv::meanStdDev(lap, mean, deviation);
    return deviation[0] * deviation[0];
}

} // namespace

class TestCvMultiFocus : public QObject
{
    Q_OBJECT

private slots:
    void equalsWholeFrameReference_data();
    void equalsWholeFrameReference();
    void measureCases_data();
    void measureCases();
    void onlyFirst64FramesTakePart();
    void resetForgetsOldFrames();
    void refusalsLeaveOutputUntouched_data();
    void refusalsLeaveOutputUntouched();
    void incrementalRefusals();
    void opFusionTies_data();
    void opFusionTies();
    void synthesizedStackIsSharpEverywhere_data();
    void synthesizedStackIsSharpEverywhere();
};

void TestCvMultiFocus::equalsWholeFrameReference_data()
{
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bytesPerLine");
    QTest::addColumn<int>("kw");
    QTest::addColumn<int>("kh");
    QTest::addColumn<int>("count");
    // 600 rows: three strips of the engine, the last one short, each with padded rows.
    struct Layout { int bits; int width; int bpl; };
    // Padding per row is 7 bytes (1001 of 1008), 1 byte (333 * 3 = 999 of 1000) and 24 bytes (250
    // * 4 = 1000 of 1024).
    const Layout layouts[] = {{8, 1001, 1008}, {24, 333, 1000}, {32, 250, 1024}};
    // The 3 x 15 and 15 x 3 kernels would reveal an exchange of width and height, which square
    // ones hide.
    const QSize kernels[] = {{3, 3}, {9, 9}, {3, 15}, {15, 3}};
    for (const Layout& l : layouts)
        for (const QSize& k : kernels)
            for (int count : {1, 2, 5})
                QTest::addRow("%d-bit %dx%d %d frames", l.bits, k.width(), k.height(), count)
                    << l.bits << l.width << l.bpl << k.width() << k.height() << count;
}

void TestCvMultiFocus::equalsWholeFrameReference()
{
    QFETCH(int, bitsPerPixel);
    QFETCH(int, width);
    QFETCH(int, bytesPerLine);
    QFETCH(int, kw);
    QFETCH(int, kh);
    QFETCH(int, count);
    const Format f{width, 600, bytesPerLine, bitsPerPixel};
    auto frames = noiseFrames(f, count, unsigned(bitsPerPixel * 100 + kw * 10 + kh + count));
    // Smooth areas too, where measures tie often.
    for (auto& frame : frames)
        for (int y = 200; y < 260; ++y)
            std::fill_n(frame.begin() + y * bytesPerLine, width * f.channels(), uchar(77));
    // A nonzero fill, so that padding written by the engine, even with zeros, differs from the
    // expected buffer.
    const std::vector<uchar> canvas(f.size(), 0xA5);
    const std::vector<uchar> expected = reference(f, frames, kw, kh, canvas);

    cvMultiFocus engine;
    engine.setDescription(quint32(width), quint32(f.height), quint32(bytesPerLine), quint32(bitsPerPixel));
    for (auto& frame : frames)
        QCOMPARE(engine.setImage(frame.data()), 0);
    std::vector<uchar> out = canvas;
    QCOMPARE(engine.compute(out.data(), quint32(kw), quint32(kh), 0, 0), 0);
    QVERIFY2(out == expected, qPrintable(firstDifference(f, out, expected)));

    std::vector<uchar> streamed = canvas;
    // The same frames through the incremental calls on a fresh engine; the result must match byte
    // for byte, padding included.
    cvMultiFocus single;
    single.setDescription(quint32(width), quint32(f.height), quint32(bytesPerLine), quint32(bitsPerPixel));
    QCOMPARE(single.beginFusion(streamed.data(), quint32(kw), quint32(kh)), 0);
    for (const auto& frame : frames)
        QCOMPARE(single.addFrame(frame.data()), 0);
    QCOMPARE(single.fusedFrames(), count);
    QCOMPARE(single.finishFusion(), 0);
    QVERIFY2(streamed == expected, qPrintable(firstDifference(f, streamed, expected)));
}

// Rows of one frame or two: a 1 x 1 kernel blurs nothing, so every measure is 0 and ties; a
// 15 x 1 kernel over a single bright byte gives it a measure above 127.
void TestCvMultiFocus::measureCases_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("kw");
    QTest::addColumn<QByteArray>("expected");
    QByteArray spike255(15, '\0'), spike128(15, '\0');
    spike255[7] = '\xFF';
    spike128[7] = '\x80';
    QTest::newRow("one frame is copied") << QByteArray("\x10\x20\x30", 3) << QByteArray() << 3 << QByteArray("\x10\x20\x30", 3);
    QTest::newRow("tie goes to the later frame") << QByteArray("\x01\x02\x03", 3) << QByteArray("\x04\x05\x06", 3) << 1
                                                 << QByteArray("\x04\x05\x06", 3);
    // The blur keeps roughly 15 % of a lone byte at its place, so the measures at byte 7 are about
    // 255 - 39 = 216 and 128 - 20 = 108. Read as signed, 216 would be -40 and the second frame
    // would win.
    QTest::newRow("measure above 127 compares unsigned") << spike255 << spike128 << 15 << QByteArray(1, '\xFF');
}

void TestCvMultiFocus::measureCases()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, kw);
    QFETCH(QByteArray, expected);
    // Taken before the padding byte is appended below, so the width counts pixels alone and the
    // line is one byte longer.
    const int width = int(first.size());
    cvMultiFocus engine;
    engine.setDescription(quint32(width), 1, quint32(width + 1), 8);
    first.append('\xEE');
    engine.setImage(reinterpret_cast<uchar*>(first.data()));
    if (!second.isEmpty()) {
        second.append('\xEE');
        engine.setImage(reinterpret_cast<uchar*>(second.data()));
    }
    QByteArray out(width + 1, '\x5A');
    QCOMPARE(engine.compute(reinterpret_cast<uchar*>(out.data()), quint32(kw), 1, 0, 0), 0);
    // An expected value of one byte means that just the spike's position is compared; otherwise
    // the whole row is.
    if (expected.size() == 1)
        QCOMPARE(out.at(7), expected.at(0));
    else
        QCOMPARE(out.left(width), expected);
    QCOMPARE(out.at(width), '\x5A'); // the row's padding is not the engine's
}

void TestCvMultiFocus::onlyFirst64FramesTakePart()
{
    // 1 x 1 kernel: every measure ties, so the last frame taking part wins every byte.
    std::vector<std::vector<uchar>> frames(70, std::vector<uchar>(8));
    cvMultiFocus engine;
    engine.setDescription(8, 1, 8, 8);
    for (int k = 0; k < 70; ++k) {
        // Every byte of frame k is k, so the output names the frame it came from: 63 is the 64th.
        std::fill(frames[size_t(k)].begin(), frames[size_t(k)].end(), uchar(k));
        engine.setImage(frames[size_t(k)].data());
    }
    // The count reports all frames handed over, including those beyond the limit that compute
    // leaves out.
    QCOMPARE(engine.getImageNum(), 70);
    QCOMPARE(engine.getMaxImageNum(), 64);
    std::vector<uchar> out(8);
    QCOMPARE(engine.compute(out.data(), 1, 1), 0);
    QCOMPARE(out, std::vector<uchar>(8, uchar(63)));
}

void TestCvMultiFocus::resetForgetsOldFrames()
{
    std::vector<uchar> old(16, 1), fresh(16, 9), out(16);
    cvMultiFocus engine;
    engine.setDescription(4, 4, 4, 8);
    engine.setImage(old.data());
    QCOMPARE(engine.resetImages(), 0);
    QCOMPARE(engine.getImageNum(), 0);
    engine.setImage(fresh.data());
    // Gives up the old frame's storage after the reset, so an engine still holding its address
    // would be reading memory that is no longer the frame's.
    old.clear();
    old.shrink_to_fit();
    QCOMPARE(engine.compute(out.data(), 3, 3), 0);
    QCOMPARE(out, fresh);
}

void TestCvMultiFocus::refusalsLeaveOutputUntouched_data()
{
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<int>("bytesPerLine");
    QTest::addColumn<int>("kw");
    QTest::addColumn<int>("kh");
    QTest::addColumn<bool>("withFrame");
    QTest::addColumn<int>("refusal");
    // At 16 pixels of 2 bytes the row needs 32 of its 64 bytes, so the depth alone is what gets
    // refused.
    QTest::newRow("16 bits per pixel") << 16 << 64 << 3 << 3 << true << int(cvMultiFocus::BadDescription);
    QTest::newRow("1 bit per pixel") << 1 << 64 << 3 << 3 << true << int(cvMultiFocus::BadDescription);
    // 16 pixels of 4 bytes need 64 bytes, four more than the row has.
    QTest::newRow("rows shorter than the pixels") << 32 << 60 << 3 << 3 << true << int(cvMultiFocus::BadDescription);
    // 24 bits fill the 48 bytes exactly, so the description is valid and the kernel is the sole
    // reason to refuse.
    QTest::newRow("even kernel width") << 24 << 48 << 4 << 3 << true << int(cvMultiFocus::BadKernel);
    QTest::newRow("even kernel height") << 24 << 48 << 3 << 2 << true << int(cvMultiFocus::BadKernel);
    QTest::newRow("zero kernel") << 24 << 48 << 0 << 3 << true << int(cvMultiFocus::BadKernel);
    QTest::newRow("no frame") << 24 << 48 << 3 << 3 << false << int(cvMultiFocus::NoFrames);
}

void TestCvMultiFocus::refusalsLeaveOutputUntouched()
{
    QFETCH(int, bitsPerPixel);
    QFETCH(int, bytesPerLine);
    QFETCH(int, kw);
    QFETCH(int, kh);
    QFETCH(bool, withFrame);
    QFETCH(int, refusal);
    // The 64 extra bytes keep the short-row case within the buffer: its last row starts at 7 * 60
    // = 420 and its pixels would end at 484 of 544.
    std::vector<uchar> frame(size_t(bytesPerLine) * 8 + 64, 3);
    cvMultiFocus engine;
    engine.setDescription(16, 8, quint32(bytesPerLine), quint32(bitsPerPixel));
    if (withFrame)
        engine.setImage(frame.data());
    std::vector<uchar> out(frame.size(), 0xC3);
    QCOMPARE(engine.compute(out.data(), quint32(kw), quint32(kh)), refusal);
    QCOMPARE(out, std::vector<uchar>(frame.size(), 0xC3));
}

void TestCvMultiFocus::incrementalRefusals()
{
    std::vector<uchar> frame(16, 7), out(16, 0);
    cvMultiFocus engine;
    engine.setDescription(4, 4, 4, 8);
    QCOMPARE(engine.addFrame(frame.data()), int(cvMultiFocus::NotStarted));
    QCOMPARE(engine.finishFusion(), int(cvMultiFocus::NotStarted));
    QCOMPARE(engine.beginFusion(out.data(), 3, 3), 0);
    // Finishing without a frame is refused and writes nothing; the beginFusion after it shows that
    // the engine can be started again.
    QCOMPARE(engine.finishFusion(), int(cvMultiFocus::NoFrames));
    QCOMPARE(out, std::vector<uchar>(16, 0));
    QCOMPARE(engine.beginFusion(out.data(), 3, 3), 0);
    for (int k = 0; k < 64; ++k)
        QCOMPARE(engine.addFrame(frame.data()), 0);
    // The 65th frame is refused without spoiling the fusion: finishFusion still succeeds with the
    // 64 already added.
    QCOMPARE(engine.addFrame(frame.data()), int(cvMultiFocus::TooManyFrames));
    QCOMPARE(engine.finishFusion(), 0);
    QCOMPARE(out, frame);
}

void TestCvMultiFocus::opFusionTies_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QList<int>>("measures");
    QTest::addColumn<int>("winner");
    // These functions settle ties differently from the engine: three equal measures give frame 1
    // here, not the last frame.
    QTest::newRow("24: 5 5 5 -> frame 1") << 3 << QList<int>{5, 5, 5} << 1;
    QTest::newRow("24: 9 5 -> frame 0") << 3 << QList<int>{9, 5} << 0;
    // Frame 2 overtakes with 7, and the equal 7 of frame 3 does not displace it.
    QTest::newRow("8: 5 5 7 7 -> frame 2") << 1 << QList<int>{5, 5, 7, 7} << 2;
    QTest::newRow("32: 200 100 150 -> frame 0") << 4 << QList<int>{200, 100, 150} << 0;
    QTest::newRow("32: one frame") << 4 << QList<int>{0} << 0;
}

void TestCvMultiFocus::opFusionTies()
{
    QFETCH(int, channels);
    QFETCH(QList<int>, measures);
    QFETCH(int, winner);
    const int n = int(measures.size());
    // Two rows of one pixel, frame step 8, measure step 2: the second row picks the other way.
    std::vector<std::vector<uchar>> frames, marks;
    std::vector<uchar*> fp, mp;
    for (int k = 0; k < n; ++k) {
        frames.emplace_back(16, uchar(10 + k));
        std::fill_n(frames.back().begin() + 8, 8, uchar(50 + k));
        // One measure per pixel, not per byte, each followed by a padding byte. The 255 in the
        // second row makes the last frame win there, whatever the first row decides.
        marks.push_back({uchar(measures[k]), 0xEE, uchar(k == n - 1 ? 255 : 0), 0xEE});
    }
    for (int k = 0; k < n; ++k) {
        fp.push_back(frames[size_t(k)].data());
        mp.push_back(marks[size_t(k)].data());
    }
    std::vector<uchar> out(16, 0xEE);
    auto fusion = channels == 1 ? opFusion8 : channels == 3 ? opFusion24 : opFusion32;
    fusion(out.data(), fp.data(), mp.data(), 1, 2, 8, 2, n);
    QCOMPARE(out[0], uchar(10 + winner));
    QCOMPARE(out[size_t(channels - 1)], uchar(10 + winner));
    // The byte right after the pixel must keep its fill, which shows that no more than the pixel's
    // channels are written.
    QCOMPARE(out[size_t(channels)], uchar(0xEE));
    // Offset 8 is the second row, where the last frame's value is 50 + n - 1.
    QCOMPARE(out[8], uchar(50 + n - 1));
}

void TestCvMultiFocus::synthesizedStackIsSharpEverywhere_data()
{
    QTest::addColumn<int>("kernel");
    QTest::newRow("3") << 3;
    QTest::newRow("9") << 9;
    QTest::newRow("15") << 15;
}

// Six frames of one texture, frame k sharp in band k and blurred elsewhere the more the farther
// its band: the fusion must be about as sharp as the texture in every band and close to it.
void TestCvMultiFocus::synthesizedStackIsSharpEverywhere()
{
    QFETCH(int, kernel);
    const int width = 1200, bandRows = 200, bands = 6;
    cv::Mat noise(bands * bandRows, width, CV_8UC1);
    cv::RNG rng(4711);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat texture;
    cv::GaussianBlur(noise, texture, cv::Size(0, 0), 1.0);

    std::vector<cv::Mat> frames;
    for (int k = 0; k < bands; ++k) {
        cv::Mat frame = texture.clone();
        for (int band = 0; band < bands; ++band) {
            if (band == k)
                continue;
            cv::Mat blurred;
            // Sigma grows by 2 per band of distance: frame 0 is blurred with 2 in band 1 and with
            // 10 in band 5.
            cv::GaussianBlur(texture, blurred, cv::Size(0, 0), 2.0 * std::abs(k - band));
            blurred.rowRange(band * bandRows, (band + 1) * bandRows).copyTo(frame.rowRange(band * bandRows, (band + 1) * bandRows));
        }
        frames.push_back(frame);
    }
    cvMultiFocus engine;
    // One line length describes all frames and the output; they are separately allocated matrices
    // of the same size and type.
    engine.setDescription(quint32(width), quint32(texture.rows), quint32(texture.step), 8);
    for (cv::Mat& frame : frames)
        engine.setImage(frame.data);
    cv::Mat out(texture.size(), CV_8UC1);
    QCOMPARE(engine.compute(out.data, quint32(kernel), quint32(kernel)), 0);

    for (int band = 0; band < bands; ++band) {
        // Stays 24 pixels clear of the band borders, where the sharp frame changes and the kernel
        // mixes rows of both bands; the largest kernel reaches 7 pixels.
        const cv::Rect inner(24, band * bandRows + 24, width - 48, bandRows - 48);
        const double ratio = laplacianVariance(out(inner)) / laplacianVariance(texture(inner));
        cv::Mat diff;
        cv::absdiff(out(inner), texture(inner), diff);
        const double meanDiff = cv::mean(diff)[0];
        // Bounded on both sides: a low ratio means blurred bytes were chosen, a high one that
        // switching between frames added detail the texture does not have.
        QVERIFY2(ratio >= 0.9 && ratio <= 1.5, qPrintable(QStringLiteral("band %1: ratio %2").arg(band).arg(ratio)));
        QVERIFY2(meanDiff < 4.0, qPrintable(QStringLiteral("band %1: mean difference %2").arg(band).arg(meanDiff)));
    }
}

QTEST_APPLESS_MAIN(TestCvMultiFocus)
#include "tst_cvmultifocus.moc"
