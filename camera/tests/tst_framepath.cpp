// The frame path between the engine's callback and the window: mirror, copy, buffer hand-over.
#include "framebufferpool.h"
#include "qtcallbackimpl.h"
#include "capture/simulatedcamera.h"

#include <opencv2/core.hpp>

#include <QImage>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// No row padding enters the size. A 32-bit row is a multiple of four bytes at any width, and the
// 24-bit case here is 64 pixels wide, so its rows take 192 bytes, also a multiple of four.
BITMAPINFOHEADER header(int width, int height, int bits = 32)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bits);
    h.biSizeImage = uint32_t(width * height * bits / 8);
    return h;
}

// The generator's picture as the engine hands it over: bottom-up.
std::vector<uint8_t> bottomUpFrame(int width, int height, uint32_t index)
{
    std::vector<uint8_t> picture = SimulatedCamera::renderPicture(width, height, index);
    cv::Mat top(height, width, CV_8UC4, picture.data());
    std::vector<uint8_t> out(picture.size());
    cv::Mat bottom(height, width, CV_8UC4, out.data());
    // Both Mats only wrap the vectors' memory. As `bottom` already has the right size and type,
    // cv::flip writes straight into `out` instead of allocating; code 0 swaps the first row with
    // the last.
    cv::flip(top, bottom, 0);
    return out;
}

// Goes row by row because QImage may pad its scan lines while `bgra` is packed. `bgra` must hold
// at least width * height * 4 bytes. A null image has no rows and would compare equal, so check
// that a frame was delivered first.
bool sameAs(const QImage &image, const std::vector<uint8_t> &bgra)
{
    for (int y = 0; y < image.height(); ++y)
        if (memcmp(image.constScanLine(y), bgra.data() + size_t(y) * image.width() * 4, size_t(image.width()) * 4) != 0)
            return false;
    return true;
}

// The pool is declared before the callback that points to it, so it is destroyed after it. The
// lambda captures `this`, so a Path must stay where it was built. It only records the index: a
// delivered buffer remains with the test until the test calls pool.release().
struct Path
{
    FrameBufferPool pool;
    QtCallBackImpl callback;
    std::vector<int> delivered;
    Path(int width, int height, int bits = 32)
    {
        callback.attach(&pool, [this](int i) { delivered.push_back(i); });
        BITMAPINFOHEADER h = header(width, height, bits);
        callback.OnFormat(&h);
    }
};

} // namespace

class tst_FramePath : public QObject
{
    Q_OBJECT
private slots:
    // The axis is static, shared by every callback object. Qt Test runs this after each test
    // function and each data row, so one row's axis can't reach the next.
    void cleanup() { QtCallBackImpl::setMirrorAxis(0); }
    void mirrorAxes_data();
    void mirrorAxes();
    void damagedFramesAreRefused_data();
    void damagedFramesAreRefused();
    void bufferWithTheReceiverIsNeverWritten();
    void snapshotStaysPut();
    void keptPixelsStayPutAndFreedBuffersAreRefilled();
    void sizeChangeKeepsBuffersInFlight();
};

void tst_FramePath::mirrorAxes_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<int>("flipCode");  // what the engine's buffer becomes, as cv::flip
    // 99 marks "no flip" and is tested for before cv::flip is called, which would take any
    // positive code as a column mirror.
    QTest::newRow("none") << -1 << 99;
    QTest::newRow("rows") << 0 << 0;
    QTest::newRow("columns") << 1 << 1;
    QTest::newRow("both") << 2 << -1;
}

void tst_FramePath::mirrorAxes()
{
    QFETCH(int, axis);
    QFETCH(int, flipCode);
    const int w = 64, h = 48;
    Path path(w, h);
    QtCallBackImpl::setMirrorAxis(axis);
    std::vector<uint8_t> frame = bottomUpFrame(w, h, 7);
    // Copied before OnFrame, which mirrors inside the buffer it is given; afterwards `frame` no
    // longer holds the input for axes 0 to 2.
    const std::vector<uint8_t> original = frame;
    QVERIFY(path.callback.OnFrame(0.0, frame.data(), long(frame.size())));
    QCOMPARE(path.delivered.size(), size_t(1));

    std::vector<uint8_t> expected = original;
    if (flipCode != 99) {
        // cv::Mat has no constructor for const data, hence the cast; the flip only reads from
        // `in`.
        cv::Mat in(h, w, CV_8UC4, const_cast<uint8_t *>(original.data()));
        cv::Mat out(h, w, CV_8UC4, expected.data());
        cv::flip(in, out, flipCode);
    }
    QVERIFY(frame == expected);  // "none" leaves the engine's buffer untouched
    QVERIFY(sameAs(*path.pool.image(path.delivered[0]), expected));
    // The frame went in bottom-up, so a second row flip gives back the rendered picture. The index
    // must match the 7 used above.
    if (axis == 0)  // upright: the generator's own picture
        QVERIFY(sameAs(*path.pool.image(path.delivered[0]), SimulatedCamera::renderPicture(w, h, 7)));
}

void tst_FramePath::damagedFramesAreRefused_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("missingBytes");
    QTest::newRow("24-bit") << 24 << 0;
    QTest::newRow("one byte short") << 32 << 1;
    QTest::newRow("one row short") << 32 << 64 * 4;
}

void tst_FramePath::damagedFramesAreRefused()
{
    QFETCH(int, bits);
    QFETCH(int, missingBytes);
    Path path(64, 48, bits);
    std::vector<uint8_t> frame(size_t(64 * 48 * 4), 0x55);
    // The 24-bit row passes 12288 - 3072 = 9216 bytes, exactly 64 * 48 * 3, so its length is right
    // and only the depth can get it refused. The other rows pass 12287 and 12032 bytes. A refused
    // frame still returns true to the engine and shows only in rejected().
    QVERIFY(path.callback.OnFrame(0.0, frame.data(), long(frame.size()) - missingBytes - (bits == 24 ? 64 * 48 : 0)));
    QVERIFY(path.delivered.empty());
    QCOMPARE(path.pool.rejected(), quint64(1));
}

void tst_FramePath::bufferWithTheReceiverIsNeverWritten()
{
    QtCallBackImpl::setMirrorAxis(-1);
    Path path(32, 16);
    std::vector<uint8_t> frame(size_t(32 * 16 * 4));
    // Two frames more than there are buffers, each filled with its own number. With three buffers,
    // frames 1 to 3 are delivered and 4 and 5 are dropped.
    for (int i = 0; i < FrameBufferPool::kBuffers + 2; ++i) {
        std::fill(frame.begin(), frame.end(), uint8_t(i + 1));
        path.callback.OnFrame(i, frame.data(), long(frame.size()));
    }
    // Nothing given back: every buffer still holds its own frame, the rest were dropped.
    QCOMPARE(path.delivered.size(), size_t(FrameBufferPool::kBuffers));
    QCOMPARE(path.pool.dropped(), quint64(2));
    for (int i = 0; i < FrameBufferPool::kBuffers; ++i)
        QCOMPARE(path.pool.image(path.delivered[size_t(i)])->constBits()[0], uint8_t(i + 1));
    // This is now the only free buffer, so the next frame has to land in it, and the one at
    // delivered[0] must keep its 1.
    path.pool.release(path.delivered[1]);
    std::fill(frame.begin(), frame.end(), uint8_t(99));
    path.callback.OnFrame(9, frame.data(), long(frame.size()));
    QCOMPARE(path.delivered.back(), path.delivered[1]);
    QCOMPARE(path.pool.image(path.delivered[0])->constBits()[0], uint8_t(1));
}

void tst_FramePath::snapshotStaysPut()
{
    QtCallBackImpl::setMirrorAxis(-1);
    Path path(32, 16);
    QVERIFY(path.pool.snapshot().isNull());
    std::vector<uint8_t> frame(size_t(32 * 16 * 4), 10);
    path.callback.OnFrame(0, frame.data(), long(frame.size()));
    const QImage shot = path.pool.snapshot();
    path.pool.release(path.delivered.back());
    // Six frames, each released at once, are more than the pool has buffers, so the buffer behind
    // `shot` comes up for refilling. The old snapshot must still read 10 and a new one the last
    // value, 25.
    for (int i = 0; i < 6; ++i) {
        std::fill(frame.begin(), frame.end(), uint8_t(20 + i));
        path.callback.OnFrame(i, frame.data(), long(frame.size()));
        path.pool.release(path.delivered.back());
    }
    QCOMPARE(shot.constBits()[0], uint8_t(10));
    QCOMPARE(path.pool.snapshot().constBits()[0], uint8_t(25));
}

// A view keeps a shared copy of the frame it shows after giving the buffer back, and lags a
// frame behind: those pixels never change, and the pool fills the buffers it let go of again
// rather than taking new memory for each frame.
void tst_FramePath::keptPixelsStayPutAndFreedBuffersAreRefilled()
{
    QtCallBackImpl::setMirrorAxis(-1);
    Path path(32, 16);
    std::vector<uint8_t> frame(size_t(32 * 16 * 4));
    // Looks at every byte, so a partly overwritten picture fails too. constBits() is used because
    // bits() would detach the image and hide that its memory is shared.
    const auto holds = [](const QImage &image, int value) {
        return std::all_of(image.constBits(), image.constBits() + image.sizeInBytes(),
                           [value](uchar b) { return b == uint8_t(value); });
    };
    QImage shown;
    int shownValue = 0;
    QImage heldLonger;  // another receiver keeps one frame across several others
    int heldValue = 0;
    QSet<qint64> pixelMemory;
    int value = 0;
    for (int round = 0; round < 8; ++round) {
        // Two frames arrive before the view takes the first.
        const size_t first = path.delivered.size();
        for (int k = 0; k < 2; ++k) {
            std::fill(frame.begin(), frame.end(), uint8_t(++value));
            path.callback.OnFrame(value, frame.data(), long(frame.size()));
            QVERIFY2(shown.isNull() || holds(shown, shownValue), "the picture on screen was written");
        }
        QCOMPARE(path.delivered.size(), first + 2);
        for (size_t d = first; d < first + 2; ++d) {
            // A shallow copy that shares the buffer's pixels. It is taken before the release, so
            // the buffer goes back to the pool while `shown` still refers to its memory.
            shown = *path.pool.image(path.delivered[d]);
            // `value` already belongs to the second frame of the round. In round 0 it is 2, so the
            // two deliveries hold 1 and 2.
            shownValue = value - 1 + int(d - first);
            QVERIFY(holds(shown, shownValue));
            pixelMemory.insert(shown.cacheKey() >> 32);  // the pixels' memory, not its changes
            path.pool.release(path.delivered[d]);
        }
        // Keeps the frame of value 4 from round 1 until round 5, while the frames 5 to 12 pass
        // through the pool.
        if (round == 1) {
            heldLonger = shown;
            heldValue = shownValue;
        } else if (round == 5) {
            QVERIFY(holds(heldLonger, heldValue));
            heldLonger = QImage();
        }
    }
    // At most two buffers are out at a time and both come back each round, so no frame may be
    // lost.
    QCOMPARE(path.pool.dropped(), quint64(0));
    // The three buffers, and once new memory for the buffer whose pixels were held longer.
    QVERIFY2(pixelMemory.size() <= FrameBufferPool::kBuffers + 1, qPrintable(QString::number(pixelMemory.size())));
    QCOMPARE(path.pool.snapshot().constBits()[0], uint8_t(value));
}

void tst_FramePath::sizeChangeKeepsBuffersInFlight()
{
    QtCallBackImpl::setMirrorAxis(-1);
    Path path(32, 16);
    std::vector<uint8_t> small(size_t(32 * 16 * 4), 1);
    path.callback.OnFrame(0, small.data(), long(small.size()));
    const int held = path.delivered.back();
    const QImage *heldImage = path.pool.image(held);

    BITMAPINFOHEADER big = header(64, -48);  // top-down headers count their rows the same
    path.callback.OnFormat(&big);
    std::vector<uint8_t> large(size_t(64 * 48 * 4), 2);
    for (int i = 0; i < 4; ++i) {
        path.callback.OnFrame(1, large.data(), long(large.size()));
        // The small frame's buffer is deliberately never given back, so the new format has to work
        // with the others. Its index must keep the same QImage, at the old size and with its bytes
        // still 1, while snapshot() already follows the new size.
        if (path.delivered.back() != held)
            path.pool.release(path.delivered.back());
    }
    QCOMPARE(path.pool.image(held), heldImage);
    QCOMPARE(heldImage->size(), QSize(32, 16));
    QCOMPARE(heldImage->constBits()[0], uint8_t(1));
    QCOMPARE(path.pool.snapshot().size(), QSize(64, 48));
}

// No application object is created; QImage and the pool are used here without one.
QTEST_APPLESS_MAIN(tst_FramePath)
#include "tst_framepath.moc"
