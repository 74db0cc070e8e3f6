// The V4L2 device against a device scripted after the kernel's V4L2 documentation, and against
// v4l2-ctl when a real capture node exists.
#include "capture/v4l2device.h"

#include <linux/videodev2.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/mman.h>

namespace {

// The descriptor number the fake hands out. It is not open in this process, so the fake answers
// calls on it itself and keeps it out of the real poll().
constexpr int kFd = 1000;

// A USB camera as the documentation describes one: YUYV in a stepwise size range, MJPEG in
// discrete sizes, an H.264 format we do not take, and a few answers a driver should not give.
class FakeCamera : public V4l2Io
{
public:
    // One scripted answer to VIDIOC_DQBUF. A jump in sequence between two entries plays frames the
    // driver lost, and error sets the flag for a damaged picture.
    struct Frame { uint32_t sequence; bool error; };

    int open(const char *path, int) override
    {
        // One path exists. Any other fails with ENOENT, which V4l2Device::open() turns into its
        // error text through strerror().
        if (std::string(path) != "/dev/video7") {
            errno = ENOENT;
            return -1;
        }
        return kFd;
    }
    int close(int) override { return 0; }
    void *mmap(size_t length, int, int, int, long) override
    {
        // Heap memory plays the driver's buffer. Offset and descriptor are ignored, so the offsets
        // given by VIDIOC_QUERYBUF need not lead anywhere; munmap() must get the same pointer back
        // to free it.
        void *p = std::calloc(1, length);
        return p ? p : MAP_FAILED;
    }
    int munmap(void *address, size_t) override
    {
        std::free(address);
        // Counted so that a test can compare the number of unmapped buffers with the number it was
        // given.
        ++unmapped;
        return 0;
    }
    // Called on the capture thread with the camera in fds[0] and the wake-up eventfd in fds[1].
    // The lock is dropped before the real wait; otherwise an ioctl from the test's thread would
    // hang for as long as the wait lasts.
    int poll(pollfd *fds, unsigned count, int timeoutMs) override
    {
        {
            std::lock_guard guard(lock);
            // A vanished camera also reports POLLIN with nothing left to deliver. That sends the
            // device on to VIDIOC_DQBUF, where it meets ENODEV.
            if (!frames.empty() || vanishAfterFrames) {
                fds[0].revents = POLLIN;
                return 1;
            }
        }
        // Nothing scripted: wait for the wake-up descriptor only.
        fds[0].revents = 0;
        // Skips fds[0], because the kernel would answer POLLNVAL at once for a descriptor that is
        // not open.
        return ::poll(fds + 1, count - 1, timeoutMs);
    }

    int ioctl(int, unsigned long request, void *arg) override
    {
        // While streaming, the capture thread dequeues and requeues here as the test's thread may
        // make calls of its own, so each request runs under the lock.
        std::lock_guard guard(lock);
        switch (request) {
        case VIDIOC_QUERYCAP: {
            auto *cap = static_cast<v4l2_capability *>(arg);
            std::strcpy(reinterpret_cast<char *>(cap->card), "Fake Cam");
            // V4L2_CAP_DEVICE_CAPS tells the caller to judge the node by device_caps instead of
            // capabilities.
            cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
            cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto *d = static_cast<v4l2_fmtdesc *>(arg);
            const uint32_t codes[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_H264};
            // EINVAL past the last index is how a V4L2 driver ends an enumeration. Here indexes 0
            // to 2 are valid.
            if (d->index >= 3)
                return fail(EINVAL);
            d->pixelformat = codes[d->index];
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto *s = static_cast<v4l2_frmsizeenum *>(arg);
            if (s->pixel_format == V4L2_PIX_FMT_YUYV && s->index == 0) {
                s->type = V4L2_FRMSIZE_TYPE_STEPWISE;
                // The order is minimum, maximum and step of the width, then of the height: 160 to
                // 1280 by 16, and 120 to 960 by 8. A stepwise answer exists at index 0 alone.
                s->stepwise = {160, 1280, 16, 120, 960, 8};
                return 0;
            }
            // The last two sizes are the bad answers. The device must skip them one by one and
            // still keep 640x480 and 1920x1080.
            const uint32_t sizes[][2] = {{640, 480}, {1920, 1080}, {0, 0}, {100000, 5}};
            if (s->pixel_format != V4L2_PIX_FMT_MJPEG || s->index >= 4)
                return fail(EINVAL);
            s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            s->discrete = {sizes[s->index][0], sizes[s->index][1]};
            return 0;
        }
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto *i = static_cast<v4l2_frmivalenum *>(arg);
            if (i->width == 640 && i->height == 480 && i->index < 3) {
                // The fastest rate stands in the middle, so code that simply took the first or the
                // last entry would fail the test.
                const uint32_t den[] = {15, 60, 30};
                i->type = V4L2_FRMIVAL_TYPE_DISCRETE;
                i->discrete = {1, den[i->index]};
                return 0;
            }
            if (i->index > 0)
                return fail(EINVAL);
            i->type = V4L2_FRMIVAL_TYPE_DISCRETE;
            i->discrete = {1, 30};
            return 0;
        }
        case VIDIOC_G_FMT:
            // Reports what the last VIDIOC_S_FMT left behind, which lets a test see whether a
            // refused format was put back.
            static_cast<v4l2_format *>(arg)->fmt.pix = pix;
            return 0;
        case VIDIOC_S_FMT: {
            // Drivers adjust a size they cannot give to the nearest one they can.
            v4l2_pix_format &p = static_cast<v4l2_format *>(arg)->fmt.pix;
            if (p.pixelformat != V4L2_PIX_FMT_YUYV && p.pixelformat != V4L2_PIX_FMT_MJPEG)
                p.pixelformat = V4L2_PIX_FMT_YUYV;
            if (p.pixelformat == V4L2_PIX_FMT_YUYV) {
                // Rounds down to the step, then clamps. A width of 810 leaves 810 % 16 = 10 and
                // becomes 800, while 800x600 passes unchanged.
                p.width = std::clamp(p.width - p.width % 16, 160u, 1280u);
                p.height = std::clamp(p.height - p.height % 8, 120u, 960u);
                p.bytesperline = p.width * 2 + padding;
                p.sizeimage = p.bytesperline * p.height;
            } else {
                if (p.width != 1920)
                    p.width = 640, p.height = 480;
                else
                    p.height = 1080;
                // Compressed frames have no fixed line length, so it is 0, and sizeimage is just
                // an upper bound for one picture.
                p.bytesperline = 0;
                p.sizeimage = p.width * p.height;
            }
            // The adjusted format takes effect even if the caller wanted another one. The device
            // has to set the old one again to undo it.
            pix = p;
            return 0;
        }
        case VIDIOC_G_PARM:
            static_cast<v4l2_streamparm *>(arg)->parm.capture.timeperframe = interval;
            return 0;
        case VIDIOC_S_PARM: {
            v4l2_fract &f = static_cast<v4l2_streamparm *>(arg)->parm.capture.timeperframe;
            // Compares rates without dividing. For 1/120, 120 > 60 * 1 holds and the answer is
            // 1/60; 1/30 passes, since 30 is not above 60.
            if (f.denominator > 60 * f.numerator)
                f = {1, 60};   // adjusted, not refused
            interval = f;
            return 0;
        }
        case VIDIOC_QUERYCTRL: {
            auto *q = static_cast<v4l2_queryctrl *>(arg);
            // The flags ask for the next control after the id, so they are stripped before
            // comparing. The first entry with a larger id wins, which requires the controls list
            // to be sorted by ascending id.
            const uint32_t wanted = q->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
            for (const v4l2_queryctrl &c : controls)
                if (c.id > wanted) {
                    *q = c;
                    return 0;
                }
            return fail(EINVAL);
        }
        case VIDIOC_G_CTRL: {
            auto *c = static_cast<v4l2_control *>(arg);
            // Entries without a stored value, here the class heading and the disabled contrast,
            // cannot be read or set.
            if (!values.count(c->id))
                return fail(EINVAL);
            c->value = values[c->id];
            return 0;
        }
        case VIDIOC_S_CTRL: {
            auto *c = static_cast<v4l2_control *>(arg);
            if (!values.count(c->id))
                return fail(EINVAL);
            // A value outside the range gives ERANGE and leaves the stored one as it was. For
            // brightness, 100 is above the maximum of 64.
            for (const v4l2_queryctrl &q : controls)
                if (q.id == c->id && (c->value < q.minimum || c->value > q.maximum))
                    return fail(ERANGE);
            values[c->id] = c->value;
            return 0;
        }
        case VIDIOC_G_STD:
            *static_cast<v4l2_std_id *>(arg) = standard;
            return 0;
        case VIDIOC_S_STD:
            standard = *static_cast<v4l2_std_id *>(arg);
            return 0;
        case VIDIOC_REQBUFS: {
            auto *r = static_cast<v4l2_requestbuffers *>(arg);
            // A count of 0 frees the buffers and stays 0. Any other request gets bufferCount,
            // however many were asked for, as a driver may grant more or fewer.
            if (r->count)
                r->count = bufferCount;
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto *b = static_cast<v4l2_buffer *>(arg);
            // A bufferLength of 0 means that buffers are as large as one picture of the current
            // format.
            b->length = bufferLength ? bufferLength : pix.sizeimage;
            b->m.offset = b->index * 0x100000;
            return 0;
        }
        case VIDIOC_QBUF:
            queued.push_back(static_cast<v4l2_buffer *>(arg)->index);
            return 0;
        case VIDIOC_DQBUF: {
            auto *b = static_cast<v4l2_buffer *>(arg);
            if (frames.empty()) {
                if (vanishAfterFrames)
                    return fail(ENODEV);
                return fail(EAGAIN);
            }
            // A frame needs a queued buffer to land in. Five frames through four buffers therefore
            // use 0, 1, 2, 3 and then 0 again, and the fifth arrives only if the device requeued
            // the first.
            if (queued.empty())
                return fail(EAGAIN);
            b->index = queued.front();
            queued.pop_front();
            b->sequence = frames.front().sequence;
            b->flags = frames.front().error ? V4L2_BUF_FLAG_ERROR : 0;
            b->bytesused = pix.sizeimage;
            // 10 s and 500000 µs, which the device must report as 10.5.
            b->timestamp = {10, 500000};
            frames.pop_front();
            return 0;
        }
        case VIDIOC_STREAMON:
        case VIDIOC_STREAMOFF:
            return 0;
        default:
            return fail(ENOTTY);
        }
    }

    // Reports an error as a system call does, with errno set and -1 returned, because the device
    // reads errno after a failed call.
    static int fail(int e)
    {
        errno = e;
        return -1;
    }

    FakeCamera()
    {
        auto ctrl = [](uint32_t id, const char *name, uint32_t type, int min, int max, int step, int def, uint32_t flags = 0) {
            v4l2_queryctrl q{};
            q.id = id;
            std::strcpy(reinterpret_cast<char *>(q.name), name);
            q.type = type;
            q.minimum = min, q.maximum = max, q.step = step, q.default_value = def, q.flags = flags;
            return q;
        };
        // Kept in ascending id order for VIDIOC_QUERYCTRL. The class heading and the disabled
        // contrast are there to be filtered out by the device.
        controls = {ctrl(V4L2_CID_USER_CLASS, "User Controls", V4L2_CTRL_TYPE_CTRL_CLASS, 0, 0, 0, 0),
                    ctrl(V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0),
                    ctrl(V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0, 95, 1, 32, V4L2_CTRL_FLAG_DISABLED),
                    ctrl(V4L2_CID_GAIN, "Gain", V4L2_CTRL_TYPE_INTEGER, 0, 100, 5, 0),
                    ctrl(V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", V4L2_CTRL_TYPE_MENU, 0, 3, 1, 3)};
        values = {{V4L2_CID_BRIGHTNESS, 7}, {V4L2_CID_GAIN, 10}, {V4L2_CID_EXPOSURE_AUTO, 3}};
        pix.pixelformat = V4L2_PIX_FMT_YUYV;
        // A YUYV pixel takes 2 bytes, so a line of 640 has 1280 and the picture 1280 * 480 =
        // 614400.
        pix.width = 640, pix.height = 480, pix.bytesperline = 1280, pix.sizeimage = 1280 * 480;
    }

    // Guards the script between the capture thread and the test's thread. Tests fill in the fields
    // without it, which works because they do so before start().
    std::mutex lock;
    std::vector<v4l2_queryctrl> controls;
    std::map<uint32_t, int32_t> values;
    v4l2_pix_format pix{};
    v4l2_fract interval{1, 30};
    v4l2_std_id standard = V4L2_STD_PAL_G;
    uint32_t padding = 0;
    uint32_t bufferCount = 4;
    uint32_t bufferLength = 0;
    std::deque<uint32_t> queued;
    std::deque<Frame> frames;
    // Once the scripted frames are used up, the camera acts as unplugged instead of merely idle.
    bool vanishAfterFrames = false;
    int unmapped = 0;
};

} // namespace

// A slot that needs a fake camera builds its own, so no scripted state passes from one test to the
// next. The camera is declared before the device, because the device still calls it while being
// destroyed.
class TestV4l2Device : public QObject
{
    Q_OBJECT
private slots:
    void listsFormatsAndControls();
    void refusesAdjustedFormats();
    void streamsCountsGapsAndEndsOnUnplug();
    void refusesBadBuffers_data();
    void refusesBadBuffers();
    void realNodeMatchesV4l2Ctl();
};

void TestV4l2Device::listsFormatsAndControls()
{
    FakeCamera cam;
    std::string error;
    QVERIFY(!V4l2Device::open("/dev/video3", cam, &error));
    // The message must name the path, so that a user can tell which node failed.
    QVERIFY(QString::fromStdString(error).contains("/dev/video3"));
    auto dev = V4l2Device::open("/dev/video7", cam);
    QVERIFY(dev);
    QCOMPARE(QString::fromStdString(dev->name()), QString("Fake Cam"));
    const std::vector<CaptureFormat> formats = dev->formats();
    // One entry stands for the whole YUYV range and two for the good MJPEG sizes, in the order the
    // driver lists them.
    QCOMPARE(formats.size(), size_t(3));   // H.264 and the impossible sizes are left out
    QCOMPARE(formats[0].fourcc, uint32_t(V4L2_PIX_FMT_YUYV));
    QCOMPARE(formats[0].minWidth, 160);
    QCOMPARE(formats[0].maxWidth, 1280);
    QCOMPARE(formats[0].stepWidth, 16);
    QCOMPARE(formats[0].stepHeight, 8);
    QCOMPARE(formats[1].width, 640);
    QCOMPARE(formats[1].intervalDenominator, 60u);   // the fastest of 15, 60 and 30
    QCOMPARE(formats[2].width, 1920);
    QCOMPARE(formats[2].intervalDenominator, 30u);

    const std::vector<CaptureControl> controls = dev->controls();
    // Brightness, gain and auto exposure remain, still in id order, so controls[1] is the gain
    // with its step of 5.
    QCOMPARE(controls.size(), size_t(3));   // no class entry, no disabled control
    QCOMPARE(QString::fromStdString(controls[0].name), QString("Brightness"));
    QCOMPARE(controls[0].value, 7);
    QCOMPARE(controls[1].step, 5);
    QVERIFY(!dev->setControl(V4L2_CID_BRIGHTNESS, 100));
    QVERIFY(dev->setControl(V4L2_CID_BRIGHTNESS, -64));
    int32_t v = 0;
    QVERIFY(dev->getControl(V4L2_CID_BRIGHTNESS, v));
    QCOMPARE(v, -64);
    uint64_t std = 0;
    QVERIFY(dev->getStandard(std));
    QCOMPARE(std, uint64_t(V4L2_STD_PAL_G));
}

void TestV4l2Device::refusesAdjustedFormats()
{
    FakeCamera cam;
    auto dev = V4l2Device::open("/dev/video7", cam);
    QVERIFY(dev);
    CaptureFormat f = dev->formats()[0];
    // Both sides lie on the camera's grid: 800 is 50 * 16 and 600 is 75 * 8. The driver therefore
    // has nothing to adjust.
    f.width = 800;
    f.height = 600;
    f.intervalNumerator = 1;
    f.intervalDenominator = 30;
    QVERIFY(dev->setFormat(f));
    QCOMPARE(dev->currentFormat().width, 800);
    f.width = 810;   // the driver would give 800: a refusal, and the format stays
    QVERIFY(!dev->setFormat(f));
    QCOMPARE(dev->currentFormat().width, 800);
    f.width = 640;
    f.height = 480;
    f.intervalDenominator = 120;   // adjusted to 60
    // Here the size is accepted and only the interval fails, so 640x480 was already active and
    // must be rolled back to 800x600.
    QVERIFY(!dev->setFormat(f));
    QCOMPARE(dev->currentFormat().width, 800);
    QVERIFY(QString::fromStdString(dev->lastError()).contains("interval"));
}

void TestV4l2Device::streamsCountsGapsAndEndsOnUnplug()
{
    FakeCamera cam;
    // Sequence numbers 3 and 4 are missing, which makes two dropped frames. Frame 2 is damaged but
    // is still delivered and does not count as dropped.
    cam.frames = {{0, false}, {1, false}, {2, true}, {5, false}, {6, false}};
    cam.vanishAfterFrames = true;
    auto dev = V4l2Device::open("/dev/video7", cam);
    QVERIFY(dev);
    std::vector<uint32_t> sequences;
    int damaged = 0;
    std::string ended;
    // The sink runs on the capture thread, so what it writes is shared with the test's thread.
    std::mutex lock;
    CaptureSink sink;
    sink.frame = [&](const CaptureFrame &f) {
        std::lock_guard guard(lock);
        sequences.push_back(f.sequence);
        damaged += f.damaged;
        QCOMPARE(f.bytes, size_t(1280 * 480));
        QCOMPARE(f.time, 10.5);
    };
    sink.ended = [&](const std::string &reason) {
        std::lock_guard guard(lock);
        ended = reason;
    };
    QVERIFY(dev->start(sink));
    // The capture thread clears the streaming state after ended() has returned, so the reason is
    // already stored when this wait succeeds.
    QTRY_VERIFY_WITH_TIMEOUT(!dev->isStreaming(), 30000);
    std::lock_guard guard(lock);
    QCOMPARE(sequences, (std::vector<uint32_t>{0, 1, 2, 5, 6}));
    QCOMPARE(damaged, 1);
    QCOMPARE(dev->droppedFrames(), uint64_t(2));
    QCOMPARE(QString::fromStdString(ended), QString("the device \"Fake Cam\" was disconnected"));
    // The stream ended by itself, but its thread is still to be joined and its buffers unmapped.
    // Holding the lock across the join cannot block, since the callbacks are over.
    dev->stop();
    QCOMPARE(cam.unmapped, 4);
}

void TestV4l2Device::refusesBadBuffers_data()
{
    QTest::addColumn<uint>("count");
    QTest::addColumn<uint>("length");
    QTest::newRow("one buffer") << 1u << 0u;
    QTest::newRow("a thousand buffers") << 1000u << 0u;
    // The length 0xFFFFFFFF is a marker for this table. The test turns it into a picture size of
    // 0, which start() refuses at the format check, before it asks for buffers.
    QTest::newRow("empty buffer") << 4u << 0xFFFFFFFFu;
    // 0xFFFFFFF0 is far above the limit for one buffer, so start() must refuse it before trying to
    // map it.
    QTest::newRow("4 GiB buffer") << 4u << 0xFFFFFFF0u;
}

void TestV4l2Device::refusesBadBuffers()
{
    QFETCH(uint, count);
    QFETCH(uint, length);
    FakeCamera cam;
    cam.bufferCount = count;
    cam.bufferLength = length == 0xFFFFFFFFu ? 0 : length;
    if (length == 0xFFFFFFFFu)
        cam.pix.sizeimage = 0;
    auto dev = V4l2Device::open("/dev/video7", cam);
    QVERIFY(dev);
    QVERIFY(!dev->start(CaptureSink{}));
    QVERIFY(!dev->isStreaming());
    QVERIFY(!dev->lastError().empty());
}

// Compares the device's lists with what v4l2-ctl prints for the same node. It is skipped where
// there is no capture node or no such tool.
void TestV4l2Device::realNodeMatchesV4l2Ctl()
{
    const auto nodes = V4l2Device::listNodes();
    if (nodes.empty())
        QSKIP("no V4L2 capture node here (no camera, no v4l2loopback): the fake device stands in");
    if (QStandardPaths::findExecutable("v4l2-ctl").isEmpty())
        QSKIP("v4l2-ctl is missing (scripts/setup.sh installs v4l-utils)");
    const auto &[path, card] = nodes.front();
    auto dev = V4l2Device::open(path);
    QVERIFY(dev);
    QProcess ctl;
    ctl.start("v4l2-ctl", {"-d", QString::fromStdString(path), "--list-formats-ext"});
    QVERIFY(ctl.waitForFinished(10000));
    const QString listing = QString::fromUtf8(ctl.readAllStandardOutput());
    for (const CaptureFormat &f : dev->formats()) {
        // A pixel format code holds its four characters from the lowest byte up, so on a
        // little-endian machine its memory reads as the text, such as YUYV.
        const QString fourcc = QString::fromLatin1(reinterpret_cast<const char *>(&f.fourcc), 4);
        QVERIFY2(listing.contains("'" + fourcc + "'"), qPrintable(fourcc));
        // A step of 0 marks a discrete size. Ranges are printed in another form, so only their
        // pixel format is checked.
        if (f.stepWidth == 0)
            QVERIFY2(listing.contains(QString("Size: Discrete %1x%2").arg(f.width).arg(f.height)), qPrintable(fourcc));
    }
    ctl.start("v4l2-ctl", {"-d", QString::fromStdString(path), "--list-ctrls"});
    QVERIFY(ctl.waitForFinished(10000));
    const QString ctrls = QString::fromUtf8(ctl.readAllStandardOutput());
    // The id is padded to eight hexadecimal digits as v4l2-ctl prints it; brightness, for example,
    // is 0x00980900.
    for (const CaptureControl &c : dev->controls())
        QVERIFY2(ctrls.contains(QString("0x%1").arg(c.id, 8, 16, QChar('0'))), c.name.c_str());
}

// No GUI application is created, so the tests run without a display.
QTEST_GUILESS_MAIN(TestV4l2Device)
#include "tst_v4l2device.moc"
