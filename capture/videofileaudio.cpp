/*
 * Plays 16-bit sound through Qt's default output device and supplies do-nothing defaults for the
 * audio interface. Samples written by the player go into a locked byte queue, and the Qt sink
 * pulls them out again through the QIODevice interface. An output is opened first, then takes
 * writes, and starts to sound at the first setPaused(false). The volume is only stored here; the
 * samples have to arrive already scaled.
 */
#include "videofileplayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

bool VideoFileAudio::open(int, int) { return false; }
void VideoFileAudio::write(const int16_t *, size_t) {}
void VideoFileAudio::setPaused(bool) {}
void VideoFileAudio::discard() {}
void VideoFileAudio::close() {}

namespace {

// The sink pulls from here on its own thread while the player pushes; when the player is behind
// the sink hears silence instead of stopping, so a late frame never stalls the sound for good.
class SampleQueue : public QIODevice
{
public:
    void push(const int16_t *samples, size_t count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto *bytes = reinterpret_cast<const char *>(samples);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count * sizeof(int16_t));
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bytes.clear();
    }
    bool isSequential() const override { return true; }
    // A constant 1 MiB is reported even when the queue is empty, because readData() can fill up
    // any request with silence.
    qint64 bytesAvailable() const override { return qint64(1) << 20; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Whole samples only, so the channels never swap.
        maxSize &= ~qint64(3);
        std::lock_guard<std::mutex> lock(m_mutex);
        // If 4098 bytes are asked for and 1000 are queued, the request has been cut to 4096, so
        // 1000 bytes are copied and 3096 zeroed.
        const qint64 n = std::min<qint64>(maxSize, qint64(m_bytes.size()));
        std::copy(m_bytes.begin(), m_bytes.begin() + n, data);
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + n);
        std::memset(data + n, 0, size_t(maxSize - n));
        return maxSize;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::mutex m_mutex;
    std::deque<char> m_bytes;
};

class QtVideoFileAudio : public VideoFileAudio
{
public:
    explicit QtVideoFileAudio(const QAudioDevice &device) : m_device(device) {}
    // m_queue is declared after m_sink and would be destroyed first, so close() has to drop the
    // sink while the queue it reads from still exists.
    ~QtVideoFileAudio() override { close(); }

    void putVolume(long hundredthsDb) override { m_level = hundredthsDb; }
    long getVolume() const override { return m_level; }

    bool open(int sampleRate, int channels) override
    {
        close();
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!m_device.isFormatSupported(format))
            return false;
        m_sink = std::make_unique<QAudioSink>(m_device, format);
        m_channels = channels;
        m_queue.open(QIODevice::ReadOnly);
        return true;
    }
    void write(const int16_t *samples, size_t frames) override
    {
        m_queue.push(samples, frames * size_t(m_channels));
    }
    void setPaused(bool paused) override
    {
        if (!m_sink)
            return;
        if (paused) {
            // A sink that was not started yet is in StoppedState and is left alone.
            if (m_sink->state() == QAudio::ActiveState || m_sink->state() == QAudio::IdleState)
                m_sink->suspend();
        } else if (m_sink->state() == QAudio::StoppedState) {
            // First start after open(): the sink begins to pull from the queue, which may already
            // hold samples.
            m_sink->start(&m_queue);
        } else if (m_sink->state() == QAudio::SuspendedState) {
            m_sink->resume();
        }
    }
    void discard() override { m_queue.clear(); }
    void close() override
    {
        if (m_sink) {
            m_sink->stop();
            m_sink.reset();
        }
        m_queue.close();
        m_queue.clear();
    }

private:
    QAudioDevice m_device;
    std::unique_ptr<QAudioSink> m_sink;
    SampleQueue m_queue;
    long m_level = 0;
    int m_channels = 1;
};

} // namespace

namespace {

QtMessageHandler previousHandler = nullptr;

// Without a sound server the audio backend warns once on its first use; no device is an
// ordinary case here (the picture plays on), not one to alarm anybody with.
void quietAboutMissingServer(QtMsgType type, const QMessageLogContext &context,
                             const QString &message)
{
    if (message.startsWith(QLatin1String("PulseAudioService:")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

std::unique_ptr<VideoFileAudio> makeDefaultVideoFileAudio()
{
    // Without an application object, or without a default output further down, the result is null
    // and the player runs without sound.
    if (!QCoreApplication::instance())
        return nullptr;
    // The message handler is process-wide, so the filter is in place only around the device query
    // and the former handler is put back right after.
    previousHandler = qInstallMessageHandler(quietAboutMissingServer);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    qInstallMessageHandler(previousHandler);
    if (device.isNull())
        return nullptr;
    return std::make_unique<QtVideoFileAudio>(device);
}
