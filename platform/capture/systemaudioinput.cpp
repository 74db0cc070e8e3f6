// The system's sound inputs over Qt Multimedia. The source lives on a thread with an event loop
// of its own, so sound keeps flowing whatever the GUI thread does.
#include "audioinput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QEventLoop>
#include <QIODevice>
#include <QMediaDevices>
#include <QMutex>
#include <QThread>

#include <future>

namespace {

// Sound is captured in one fixed format and passed on as interleaved 16-bit frames. Devices are
// known by their description text: a lookup takes the first input whose description equals the
// requested name and yields nothing without a match. Starting spawns a thread that creates the
// audio source, reports success or an error text back through a promise, then runs an event loop
// that feeds the sink. Stopping ends that loop and joins the thread, so the source is created,
// used and stopped on one thread.
QAudioFormat recordingFormat()
{
    QAudioFormat format;
    format.setSampleRate(AudioInput::kSampleRate);
    format.setChannelCount(AudioInput::kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QAudioDevice findDevice(const std::string &name)
{
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        if (device.description().toStdString() == name)
            return device;
    return {};
}

class SystemAudioInput final : public AudioInput
{
public:
    explicit SystemAudioInput(QAudioDevice device) : m_device(std::move(device)) {}
    ~SystemAudioInput() override { stop(); }

    std::string name() const override { return m_device.description().toStdString(); }

    bool supportsRecordingFormat() override
    {
        if (m_device.isFormatSupported(recordingFormat()))
            return true;
        setError("the sound input \"" + name() + "\" does not record 44100 Hz stereo 16-bit");
        return false;
    }

    bool start(AudioSink sink) override
    {
        // A second start replaces the running recording, since m_thread can hold only one thread.
        stop();
        if (!supportsRecordingFormat())
            return false;
        std::promise<std::string> started;
        auto result = started.get_future();
        m_thread = QThread::create([this, sink = std::move(sink), &started]() mutable {
            QAudioSource source(m_device, recordingFormat());
            QIODevice *io = source.start();
            if (!io || source.error() != QAudio::NoError) {
                started.set_value("the sound input \"" + name() + "\" does not start");
                return;
            }
            // With io as the context object, the handler runs on the recording thread, so the sink
            // is called there and not on the thread that called start().
            QObject::connect(io, &QIODevice::readyRead, io, [io, &sink] {
                const QByteArray bytes = io->readAll();
                // A frame is one sample for each channel: in stereo, 4096 bytes make 1024 frames.
                const size_t frames = size_t(bytes.size()) / (sizeof(int16_t) * kChannels);
                if (frames && sink.samples)
                    sink.samples(reinterpret_cast<const int16_t *>(bytes.constData()), frames);
            });
            started.set_value({});
            QEventLoop loop;
            loop.exec();
            source.stop();
        });
        m_thread->start();
        // Blocks until the thread has reported; an empty string means the source runs.
        const std::string failure = result.get();
        if (!failure.empty()) {
            // The function has returned without entering its loop, so no quit() is needed, but a
            // QThread must have finished before it is deleted.
            m_thread->wait();
            delete m_thread;
            m_thread = nullptr;
            setError(failure);
            return false;
        }
        return true;
    }

    void stop() override
    {
        if (!m_thread)
            return;
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }

    std::string lastError() const override
    {
        QMutexLocker guard(&m_errorLock);
        return m_error;
    }

private:
    void setError(std::string text)
    {
        QMutexLocker guard(&m_errorLock);
        m_error = std::move(text);
    }

    QAudioDevice m_device;
    // Null whenever nothing is recording; stop() relies on this to be harmless when called twice
    // or before start().
    QThread *m_thread = nullptr;
    mutable QMutex m_errorLock;
    // Holds the latest failure; a later successful start does not clear it.
    std::string m_error;
};

} // namespace

std::vector<std::string> listSystemAudioInputs()
{
    std::vector<std::string> names;
    // Qt Multimedia needs an application object, so without one the list is empty instead of
    // querying the devices.
    if (!QCoreApplication::instance())
        return names;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        names.push_back(device.description().toStdString());
    return names;
}

std::unique_ptr<AudioInput> openSystemAudioInput(const std::string &name)
{
    if (!QCoreApplication::instance())
        return nullptr;
    QAudioDevice device = findDevice(name);
    if (device.isNull())
        return nullptr;
    return std::make_unique<SystemAudioInput>(std::move(device));
}
