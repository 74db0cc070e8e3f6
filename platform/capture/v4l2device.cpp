/*
 * Opens a V4L2 capture node, lists its formats and controls, and streams its frames to a sink on a
 * thread of its own. start() has the driver allocate buffers, maps and queues them, and launches
 * run(), which takes out a filled buffer, shows it to the sink and queues it again. stop() wakes
 * that thread through an eventfd, joins it and only then unmaps the buffers. If the device fails
 * while streaming, run() stores the reason, tells the sink and ends, leaving the join and the
 * buffers to stop(). Calls on the device go through a V4l2Io, which can be replaced by a scripted
 * one.
 */
#include "v4l2device.h"

#include "frameconverter.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Only a wish: the driver writes the number it really grants into the request, and start() accepts
// 2 to 32.
constexpr uint32_t kBufferCount = 4;
// 256 MiB, the limit for the reported picture size and for the length of each single buffer.
constexpr size_t kMaxBufferBytes = size_t(256) << 20;
constexpr int kMaxEntries = 256;   // bound on every enumeration a driver answers

// A driver's text field may be filled to its last byte without a terminating zero, so the scan
// stops at the field's size as well.
std::string fixedText(const uint8_t *text, size_t size)
{
    size_t n = 0;
    while (n < size && text[n])
        ++n;
    return std::string(reinterpret_cast<const char *>(text), n);
}

// Tests the driver's unsigned numbers before they are turned into int. A zero side fails too.
bool sizeOk(uint32_t w, uint32_t h)
{
    constexpr uint32_t kMaxSide = FrameConverter::kMaxSide;
    return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide;
}

// The fastest interval the device offers for this format and size; 1/30 when it does not say.
void fastestInterval(V4l2Io &io, int fd, uint32_t fourcc, uint32_t w, uint32_t h, CaptureFormat &f)
{
    // Set first, so that a device without interval information still yields a usable value.
    f.intervalNumerator = 1;
    f.intervalDenominator = 30;
    bool found = false;
    for (uint32_t i = 0; i < kMaxEntries; ++i) {
        v4l2_frmivalenum iv{};
        iv.index = i;
        iv.pixel_format = fourcc;
        iv.width = w;
        iv.height = h;
        if (io.ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) < 0)
            break;
        v4l2_fract fr{};
        if (iv.type == V4L2_FRMIVAL_TYPE_DISCRETE)
            fr = iv.discrete;
        else
            fr = iv.stepwise.min;
        // A numerator of 0 would win every comparison below as the fastest interval, and a
        // denominator of 0 is no fraction at all.
        if (fr.numerator == 0 || fr.denominator == 0)
            continue;
        // Compares the fractions by cross-multiplying, in 64 bits so that the products cannot
        // overflow. With 1/15, 1/60 and 1/30, 1 * 15 < 1 * 60 lets 1/60 replace 1/15, and 1 * 60 <
        // 1 * 30 fails for 1/30. The found flag lets the first real answer replace the default,
        // even a slower one.
        if (!found || uint64_t(fr.numerator) * f.intervalDenominator < uint64_t(f.intervalNumerator) * fr.denominator) {
            f.intervalNumerator = fr.numerator;
            f.intervalDenominator = fr.denominator;
            found = true;
        }
        // A stepwise or continuous answer covers the whole range in a single entry.
        if (iv.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            break;
    }
}

// The request that sets a capture format: progressive frames of that size and pixel format.
v4l2_format requestOf(const CaptureFormat &format)
{
    // Line length and picture size stay 0, which leaves them to the driver.
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = uint32_t(format.width);
    fmt.fmt.pix.height = uint32_t(format.height);
    fmt.fmt.pix.pixelformat = format.fourcc;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    return fmt;
}

} // namespace

int V4l2Io::open(const char *path, int flags) { return ::open(path, flags); }
int V4l2Io::close(int fd) { return ::close(fd); }
int V4l2Io::ioctl(int fd, unsigned long request, void *arg) { return ::ioctl(fd, request, arg); }
void *V4l2Io::mmap(size_t length, int prot, int flags, int fd, long offset)
{
    return ::mmap(nullptr, length, prot, flags, fd, offset);
}
int V4l2Io::munmap(void *address, size_t length) { return ::munmap(address, length); }
int V4l2Io::poll(pollfd *fds, unsigned count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }

// Devices keep using their V4l2Io for as long as they live, so it must outlive them. A static
// object, built at first use, does.
V4l2Io &V4l2Io::system()
{
    static V4l2Io io;
    return io;
}

std::unique_ptr<V4l2Device> V4l2Device::open(const std::string &path, V4l2Io &io, std::string *error)
{
    // Non-blocking, so that VIDIOC_DQBUF answers EAGAIN instead of holding up the capture thread.
    // The descriptor is not passed on to child processes.
    const int fd = io.open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno == EACCES ? "no permission to open " + path + " (the user must be in the \"video\" group)"
                                     : "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    v4l2_capability cap{};
    if (io.ioctl(fd, VIDIOC_QUERYCAP, &cap) < 0) {
        if (error)
            *error = path + " is not a video device";
        io.close(fd);
        return nullptr;
    }
    // One camera can own several nodes. capabilities describes the whole device and device_caps
    // this node, so a camera's metadata node would look like a capture node if only the first were
    // read.
    const uint32_t caps = cap.capabilities & V4L2_CAP_DEVICE_CAPS ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        if (error)
            *error = path + " does not capture video";
        io.close(fd);
        return nullptr;
    }
    // From here on the object owns the descriptor and its destructor closes it; the failures above
    // had to close it themselves.
    std::unique_ptr<V4l2Device> dev(new V4l2Device(io, fd, path));
    dev->m_card = fixedText(cap.card, sizeof cap.card);
    if (dev->m_card.empty())
        dev->m_card = path;
    dev->enumerateFormats();
    return dev;
}

std::vector<std::pair<std::string, std::string>> V4l2Device::listNodes(V4l2Io &io)
{
    std::vector<std::pair<std::string, std::string>> nodes;
    // Tries video0 to video63. Each node is really opened and closed again, so one that is
    // missing, forbidden or unable to capture is passed over without an error.
    for (int n = 0; n < 64; ++n) {
        const std::string path = "/dev/video" + std::to_string(n);
        if (auto dev = open(path, io))
            nodes.emplace_back(path, dev->name());
    }
    return nodes;
}

V4l2Device::V4l2Device(V4l2Io &io, int fd, std::string path)
    : m_io(io), m_fd(fd), m_path(std::move(path))
{
    // Non-blocking, because start() reads it until it is empty and would otherwise hang there.
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

V4l2Device::~V4l2Device()
{
    // Must come first: the capture thread waits on both descriptors and reads the mapped buffers.
    stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    if (m_fd >= 0)
        m_io.close(m_fd);
}

// Repeats a call that a signal interrupted. On any other failure errno is left as it was, and
// callers build their messages from it.
int V4l2Device::xioctl(unsigned long request, void *arg) const
{
    int r;
    do
        r = m_io.ioctl(m_fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

void V4l2Device::setError(const std::string &text) const
{
    // The capture thread reports its end through here while other threads may be reading
    // lastError().
    std::lock_guard guard(m_errorLock);
    m_error = text;
}

std::string V4l2Device::lastError() const
{
    std::lock_guard guard(m_errorLock);
    return m_error;
}

std::string V4l2Device::name() const { return m_card; }
std::vector<CaptureFormat> V4l2Device::formats() const { return m_formats; }

void V4l2Device::enumerateFormats()
{
    m_formats.clear();
    for (uint32_t i = 0; i < kMaxEntries; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(VIDIOC_ENUM_FMT, &desc) < 0)
            break;
        // Skips only this pixel format; later ones may still be convertible.
        if (!FrameConverter::isSupported(desc.pixelformat))
            continue;
        for (uint32_t s = 0; s < kMaxEntries; ++s) {
            v4l2_frmsizeenum fs{};
            fs.index = s;
            fs.pixel_format = desc.pixelformat;
            if (xioctl(VIDIOC_ENUM_FRAMESIZES, &fs) < 0)
                break;
            CaptureFormat f;
            f.fourcc = desc.pixelformat;
            if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                // A bad discrete size is passed over, as the next index may hold a good one. A bad
                // range ends the loop instead, since a range is the only entry for its format.
                if (!sizeOk(fs.discrete.width, fs.discrete.height))
                    continue;
                f.width = f.minWidth = f.maxWidth = int(fs.discrete.width);
                f.height = f.minHeight = f.maxHeight = int(fs.discrete.height);
            } else {
                const auto &sw = fs.stepwise;
                if (!sizeOk(sw.min_width, sw.min_height) || !sizeOk(sw.max_width, sw.max_height)
                    || sw.min_width > sw.max_width || sw.min_height > sw.max_height)
                    break;
                f.minWidth = int(sw.min_width), f.maxWidth = int(sw.max_width);
                f.minHeight = int(sw.min_height), f.maxHeight = int(sw.max_height);
                // The step is at least 1 even if the driver says 0, because it is a divisor below.
                f.stepWidth = fs.type == V4L2_FRMSIZE_TYPE_CONTINUOUS ? 1 : int(std::max(1u, sw.step_width));
                f.stepHeight = fs.type == V4L2_FRMSIZE_TYPE_CONTINUOUS ? 1 : int(std::max(1u, sw.step_height));
                // The largest size that lies on the grid counted from the minimum. In a range from
                // 160 to 1290 by 16, (1290 - 160) % 16 = 10, which gives 1280.
                f.width = f.maxWidth - (f.maxWidth - f.minWidth) % f.stepWidth;
                f.height = f.maxHeight - (f.maxHeight - f.minHeight) % f.stepHeight;
            }
            fastestInterval(m_io, m_fd, f.fourcc, uint32_t(f.width), uint32_t(f.height), f);
            m_formats.push_back(f);
            if (fs.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                break;
        }
    }
}

CaptureFormat V4l2Device::currentFormat() const
{
    CaptureFormat f;
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // On failure the caller gets a default CaptureFormat, not an error.
    if (xioctl(VIDIOC_G_FMT, &fmt) < 0 || !sizeOk(fmt.fmt.pix.width, fmt.fmt.pix.height))
        return f;
    f.fourcc = fmt.fmt.pix.pixelformat;
    f.width = f.minWidth = f.maxWidth = int(fmt.fmt.pix.width);
    f.height = f.minHeight = f.maxHeight = int(fmt.fmt.pix.height);
    f.bytesPerLine = fmt.fmt.pix.bytesperline;
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Some drivers report no interval or a zero one; the default values then stay in place.
    if (xioctl(VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator
        && parm.parm.capture.timeperframe.denominator) {
        f.intervalNumerator = parm.parm.capture.timeperframe.numerator;
        f.intervalDenominator = parm.parm.capture.timeperframe.denominator;
    }
    return f;
}

bool V4l2Device::setFormat(const CaptureFormat &format)
{
    if (m_streaming) {
        setError("the device is streaming");
        return false;
    }
    // Remembered because VIDIOC_S_FMT takes effect at once, even when the driver changes the
    // request.
    const CaptureFormat before = currentFormat();
    v4l2_format fmt = requestOf(format);
    if (xioctl(VIDIOC_S_FMT, &fmt) < 0) {
        setError(std::string("the device refuses the format: ") + std::strerror(errno));
        return false;
    }
    auto restore = [&] {
        v4l2_format old = requestOf(before);
        xioctl(VIDIOC_S_FMT, &old);
    };
    // Drivers adjust instead of failing: anything else than the wish is a refusal.
    if (fmt.fmt.pix.pixelformat != format.fourcc || int(fmt.fmt.pix.width) != format.width
        || int(fmt.fmt.pix.height) != format.height) {
        restore();
        setError("the device does not offer this format");
        return false;
    }
    // A zero in either part means that the caller does not care about the interval.
    if (format.intervalNumerator && format.intervalDenominator) {
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe.numerator = format.intervalNumerator;
        parm.parm.capture.timeperframe.denominator = format.intervalDenominator;
        // A reference into the request, so after the call it shows what the driver really chose.
        const auto &got = parm.parm.capture.timeperframe;
        if (xioctl(VIDIOC_S_PARM, &parm) < 0
            || uint64_t(got.numerator) * format.intervalDenominator
                   != uint64_t(got.denominator) * format.intervalNumerator) {
            restore();
            setError("the device refuses this frame interval");
            return false;
        }
    }
    return true;
}

std::vector<CaptureControl> V4l2Device::controls() const
{
    std::vector<CaptureControl> list;
    v4l2_queryctrl q{};
    // With this flag the driver returns the first control whose id is larger than the given one,
    // so starting from 0 finds them all without knowing their ids.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    for (int i = 0; i < 1024 && xioctl(VIDIOC_QUERYCTRL, &q) == 0; ++i) {
        // Class entries are headings without a value. Types numbered above the bitmask, such as
        // compound controls, are left out too.
        if (!(q.flags & V4L2_CTRL_FLAG_DISABLED) && q.type != V4L2_CTRL_TYPE_CTRL_CLASS
            && q.type <= V4L2_CTRL_TYPE_BITMASK) {
            CaptureControl c;
            c.id = q.id;
            c.name = fixedText(q.name, sizeof q.name);
            c.minimum = q.minimum;
            c.maximum = q.maximum;
            c.step = q.step;
            c.defaultValue = q.default_value;
            // Stands when the control is write-only or cannot be read.
            c.value = q.default_value;
            v4l2_control ctl{q.id, 0};
            if (!(q.flags & V4L2_CTRL_FLAG_WRITE_ONLY) && xioctl(VIDIOC_G_CTRL, &ctl) == 0)
                c.value = ctl.value;
            list.push_back(c);
        }
        // The driver has replaced the id with the one it found. Without the flag the next query
        // would return that same control again.
        q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return list;
}

bool V4l2Device::getControl(uint32_t id, int32_t &value) const
{
    v4l2_control ctl{id, 0};
    // On failure the caller's value is left untouched.
    if (xioctl(VIDIOC_G_CTRL, &ctl) < 0)
        return false;
    value = ctl.value;
    return true;
}

bool V4l2Device::setControl(uint32_t id, int32_t value)
{
    v4l2_control ctl{id, value};
    if (xioctl(VIDIOC_S_CTRL, &ctl) < 0) {
        setError(std::string("the device refuses the control: ") + std::strerror(errno));
        return false;
    }
    return true;
}

bool V4l2Device::getStandard(uint64_t &standard) const
{
    v4l2_std_id id = 0;
    if (xioctl(VIDIOC_G_STD, &id) < 0)
        return false;
    standard = id;
    return true;
}

bool V4l2Device::setStandard(uint64_t standard)
{
    v4l2_std_id id = standard;
    return xioctl(VIDIOC_S_STD, &id) == 0;
}

void V4l2Device::releaseBuffers()
{
    // Unmapped before the request below, because a driver may refuse to free buffers that are
    // still mapped. After a start() that failed halfway, the list holds just the buffers mapped so
    // far.
    for (Buffer &b : m_buffers)
        if (b.start)
            m_io.munmap(b.start, b.length);
    m_buffers.clear();
    v4l2_requestbuffers req{};
    // A count of 0 tells the driver to free its buffers. The result is ignored, as the device may
    // already be gone.
    req.count = 0;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    xioctl(VIDIOC_REQBUFS, &req);
}

bool V4l2Device::start(CaptureSink sink)
{
    if (m_streaming)
        return false;
    // A stream that ended by itself leaves a finished thread that was not joined, and assigning a
    // new one over it would terminate the program.
    if (m_thread.joinable())
        m_thread.join();
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(VIDIOC_G_FMT, &fmt) < 0 || !sizeOk(fmt.fmt.pix.width, fmt.fmt.pix.height)
        || fmt.fmt.pix.sizeimage == 0 || fmt.fmt.pix.sizeimage > kMaxBufferBytes) {
        setError("the device reports no usable format");
        return false;
    }
    m_imageSize = fmt.fmt.pix.sizeimage;
    v4l2_requestbuffers req{};
    req.count = kBufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // With a single buffer the driver would have nowhere to write while the sink reads it. The
    // upper bound limits how many are mapped.
    if (xioctl(VIDIOC_REQBUFS, &req) < 0 || req.count < 2 || req.count > 32) {
        setError("the device gives no capture buffers");
        releaseBuffers();
        return false;
    }
    for (uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (xioctl(VIDIOC_QUERYBUF, &buf) < 0 || buf.length == 0 || buf.length > kMaxBufferBytes) {
            setError("the device reports a bad buffer");
            releaseBuffers();
            return false;
        }
        void *p = m_io.mmap(buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, long(buf.m.offset));
        if (p == MAP_FAILED) {
            setError("cannot map the capture buffers");
            releaseBuffers();
            return false;
        }
        // Recorded before it is queued, so that releaseBuffers() also unmaps this one if queueing
        // fails.
        m_buffers.push_back({p, buf.length});
        if (xioctl(VIDIOC_QBUF, &buf) < 0) {
            setError("cannot queue the capture buffers");
            releaseBuffers();
            return false;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(VIDIOC_STREAMON, &type) < 0) {
        setError(errno == ENODEV ? "the device \"" + m_card + "\" was disconnected"
                                 : std::string("the device does not start: ") + std::strerror(errno));
        releaseBuffers();
        return false;
    }
    uint64_t drain;
    // stop() writes to the eventfd even when no thread is waiting. A leftover count would make the
    // new thread quit at its first poll. One read clears the counter and the next one fails, which
    // ends the loop.
    while (::read(m_wakeFd, &drain, sizeof drain) > 0) {
    }
    m_dropped = 0;
    m_delivered = 0;
    // These are set before the thread exists. run() checks the stop request at once and may clear
    // m_streaming very soon, which a later assignment here would overwrite.
    m_stopRequested = false;
    m_streaming = true;
    m_thread = std::thread(&V4l2Device::run, this, std::move(sink));
    return true;
}

// Does no harm when nothing is streaming or the stream has already ended. It must not be called
// from a sink callback, because the capture thread cannot join itself.
void V4l2Device::stop()
{
    m_stopRequested = true;
    const uint64_t one = 1;
    // The flag alone would be noticed only after the current wait, up to two seconds later; this
    // write ends the wait at once.
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
    // The sink may still be reading a mapped buffer, so the thread has to finish before anything
    // is unmapped.
    if (m_thread.joinable())
        m_thread.join();
    if (!m_buffers.empty()) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(VIDIOC_STREAMOFF, &type);
        releaseBuffers();
    }
    m_streaming = false;
}

bool V4l2Device::isStreaming() const { return m_streaming; }
uint64_t V4l2Device::droppedFrames() const { return m_dropped; }
uint64_t V4l2Device::deliveredFrames() const { return m_delivered; }

void V4l2Device::run(CaptureSink sink)
{
    bool haveSequence = false;
    uint32_t expected = 0;
    std::string endReason;
    while (!m_stopRequested) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // The timeout only sends the loop round again; a camera that delivers nothing for a while
        // is not an error.
        const int r = m_io.poll(fds, 2, 2000);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            endReason = std::string("waiting for frames failed: ") + std::strerror(errno);
            break;
        }
        // Checked before the frame, so a stop request wins over a picture that is ready at the
        // same time.
        if (m_stopRequested || (fds[1].revents & POLLIN))
            break;
        if (r == 0)
            continue;
        // If POLLIN is set as well, the dequeue below is still tried, and its errno then tells
        // what happened.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL) && !(fds[0].revents & POLLIN)) {
            endReason = "the device \"" + m_card + "\" was disconnected";
            break;
        }
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        if (xioctl(VIDIOC_DQBUF, &buf) < 0) {
            // Readiness does not guarantee a frame, so the loop simply waits again.
            if (errno == EAGAIN)
                continue;
            endReason = errno == ENODEV ? "the device \"" + m_card + "\" was disconnected"
                                        : std::string("reading a frame failed: ") + std::strerror(errno);
            break;
        }
        // The index comes from the driver and is used to address m_buffers, so it is checked
        // first.
        if (buf.index >= m_buffers.size()) {
            endReason = "the device returned an unknown buffer";
            break;
        }
        // The first frame only sets the starting point, so a stream that begins at 7 has lost
        // nothing. If 3 is expected and 5 arrives, 2 frames are missing. Unsigned arithmetic keeps
        // this right when the counter wraps from 0xFFFFFFFF to 0.
        if (haveSequence && buf.sequence != expected)
            m_dropped += uint32_t(buf.sequence - expected);
        haveSequence = true;
        expected = buf.sequence + 1;
        CaptureFrame frame;
        // Points straight into the mapped buffer. The sink may read it only until it returns,
        // because the driver can overwrite it once it is queued again.
        frame.data = static_cast<const uint8_t *>(m_buffers[buf.index].start);
        // The driver's byte count is limited to what is mapped, so a wrong one cannot lead the
        // sink past the end.
        frame.bytes = std::min<size_t>(buf.bytesused, m_buffers[buf.index].length);
        frame.sequence = buf.sequence;
        frame.time = double(buf.timestamp.tv_sec) + double(buf.timestamp.tv_usec) / 1e6;
        frame.damaged = (buf.flags & V4L2_BUF_FLAG_ERROR) != 0;
        // Runs on this thread. A slow sink keeps the buffer from the driver, and if all of them
        // are held up, frames are lost and show as a gap in the sequence.
        if (sink.frame)
            sink.frame(frame);
        ++m_delivered;
        if (xioctl(VIDIOC_QBUF, &buf) < 0) {
            endReason = errno == ENODEV ? "the device \"" + m_card + "\" was disconnected"
                                        : std::string("requeueing a frame failed: ") + std::strerror(errno);
            break;
        }
    }
    // The reason stays empty when stop() ended the loop. ended() is then not called, and stop()
    // itself clears m_streaming.
    if (!endReason.empty()) {
        // The reason first: whoever sees the stream stopped may at once ask why.
        setError(endReason);
        if (sink.ended)
            sink.ended(endReason);
        // Comes last, so whoever sees the stream stopped can also rely on ended() having returned.
        m_streaming = false;
    }
}
