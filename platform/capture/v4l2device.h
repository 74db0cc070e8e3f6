#pragma once

#include "capturedevice.h"

#include <atomic>
#include <mutex>
#include <thread>

struct pollfd;

// The system calls a V4L2 device makes, so that tests can script a device.
class V4l2Io
{
public:
    virtual ~V4l2Io() = default;
    virtual int open(const char *path, int flags);
    virtual int close(int fd);
    virtual int ioctl(int fd, unsigned long request, void *arg);
    virtual void *mmap(size_t length, int prot, int flags, int fd, long offset);
    virtual int munmap(void *address, size_t length);
    virtual int poll(pollfd *fds, unsigned count, int timeoutMs);

    static V4l2Io &system();
};

// A V4L2 capture node through the kernel API: memory-mapped buffers, poll with a wake-up
// descriptor, one format entry per pixel format and size at its fastest interval.
//
// Driver answers are outside input: sizes, strides and buffer lengths are checked before they
// are used; a vanished device (ENODEV) ends the stream with a message.
class V4l2Device final : public CaptureDevice
{
public:
    // Null when the node cannot be opened or does not capture video by streaming.
    static std::unique_ptr<V4l2Device> open(const std::string &path, V4l2Io &io = V4l2Io::system(),
                                            std::string *error = nullptr);
    // The capture nodes /dev/video0..63 with their card names, in node order.
    static std::vector<std::pair<std::string, std::string>> listNodes(V4l2Io &io = V4l2Io::system());
    ~V4l2Device() override;

    std::string name() const override;
    std::vector<CaptureFormat> formats() const override;
    CaptureFormat currentFormat() const override;
    bool setFormat(const CaptureFormat &format) override;
    std::vector<CaptureControl> controls() const override;
    bool getControl(uint32_t id, int32_t &value) const override;
    bool setControl(uint32_t id, int32_t value) override;
    bool getStandard(uint64_t &standard) const override;
    bool setStandard(uint64_t standard) override;
    bool start(CaptureSink sink) override;
    void stop() override;
    bool isStreaming() const override;
    uint64_t droppedFrames() const override;
    uint64_t deliveredFrames() const override;
    std::string lastError() const override;

private:
    V4l2Device(V4l2Io &io, int fd, std::string path);
    int xioctl(unsigned long request, void *arg) const;
    void enumerateFormats();
    void releaseBuffers();
    void run(CaptureSink sink);

    struct Buffer { void *start = nullptr; size_t length = 0; };

    V4l2Io &m_io;
    int m_fd = -1;
    int m_wakeFd = -1;
    std::string m_path;
    std::string m_card;
    std::vector<CaptureFormat> m_formats;
    std::vector<Buffer> m_buffers;
    size_t m_imageSize = 0;
    std::thread m_thread;
    std::atomic<bool> m_streaming{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_delivered{0};
    mutable std::mutex m_errorLock;
    mutable std::string m_error;
    void setError(const std::string &text) const;
};
