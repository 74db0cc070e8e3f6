/*
 * Records one camera, and one sound input if asked, into an ASF file, with an optional live
 * preview. Set-up resolves the device names, opens the camera, fits the settings to what it
 * delivers, then opens the recording; Run starts sound first and the camera second. Frames go from
 * the capture thread through RecorderCallback into the AsfRecording, sound reaches it through a
 * sink, and the preview pulls pictures back out of it. These three use the recording by raw
 * pointer, so teardown silences or deletes them before freeing it. A stopped recording cannot be
 * resumed: the next one needs a new set-up.
 */
#include "grabdexasf.h"

#include "asfpreview.h"
#include "asfprofile.h"
#include "asfrecording.h"
#include "capture/audioinput.h"
#include "capture/capturedevice.h"
#include "grabdex.h"
#include "qtcallback.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace {

// A wide field holds its text only when its terminator lies inside the field.
bool fieldString(const unsigned short *field, size_t capacity, QString *out)
{
    // The scan ends at capacity, so a field without a terminator is never read past its end. "cam"
    // followed by 0 gives a length of 3; 64 units without a 0 give false and leave out untouched.
    for (size_t i = 0; i < capacity; ++i)
        if (field[i] == 0) {
            *out = QString::fromUtf16(reinterpret_cast<const char16_t *>(field), qsizetype(i));
            return true;
        }
    return false;
}

std::u16string wide(const QString &text) { return text.toStdU16String(); }

} // namespace

// Held by a private class that other sources name, so of external linkage, under a name of its own.
namespace grabdexasf_callback {

// Frames of the capture thread, timed on the camera's clock from the first picture after Run,
// so a frame lost on the way leaves its time empty instead of shortening the file.
class RecorderCallback final : public QtCallBack
{
public:
    void OnReset() override {}
    void OnFormat(BITMAPINFOHEADER *) override {}
    bool OnFrame(double sampleTime, unsigned char *buffer, long length) override
    {
        // Refuses frames while no recording is attached, which is the state from opening the
        // camera until set-up has opened the file.
        if (!recording || length <= 0)
            return false;
        // The first frame accepted sets time zero. If it arrives at 12.5 and a later one at 12.9,
        // they are offered at 0 and about 0.4.
        if (!anchored) {
            firstTime = sampleTime;
            anchored = true;
        }
        recording->offerFrame(buffer, size_t(length), sampleTime - firstTime);
        return true;
    }

    // Not owned. Set once the recording is open, and cleared by release before the recording is
    // destroyed.
    AsfRecording *recording = nullptr;
    bool anchored = false;
    double firstTime = 0.0;
};

} // namespace grabdexasf_callback
using grabdexasf_callback::RecorderCallback;

// State behind Grabdex_ASF. The callback is declared before the grabber, which holds its address,
// so it is destroyed after it.
struct GrabdexASFPrivate
{
    _ASF_PARAMETERS_ settings;
    std::u16string videoName;
    std::u16string audioName;
    int32_t measuredWidth = 0;
    int32_t measuredHeight = 0;
    std::string path;
    std::string failure;

    RecorderCallback callback;
    std::unique_ptr<Grabdex> grabber;
    std::unique_ptr<AudioInput> audio;
    std::unique_ptr<AsfRecording> recording;
    // Becomes null by itself if the widget is deleted elsewhere, for instance along with its
    // window; release then deletes nothing.
    QPointer<AsfPreview> preview;
    AsfRecording::PacketTap tap;   // every encoded packet, for a network server
    uint32_t previewMode = 0;
    bool running = false;
    // Set once a recording has been stopped, even after a failed start; Run refuses until a new
    // set-up clears it.
    bool finished = false;

    // Stops capture and sound before the file is finished, so no frame reaches a freed object.
    void stopRecording()
    {
        if (grabber)
            grabber->Stop();
        if (audio)
            audio->stop();
        if (recording)
            recording->finish();
        running = false;
        if (recording)
            finished = true;
    }

    // Order matters: the preview pulls pictures through a raw pointer to the recording, so it goes
    // first, and the grabber goes before the recording its callback feeds. Settings, device names
    // and packet tap survive, so values given before a set-up still apply to it.
    void release()
    {
        stopRecording();
        delete preview.data();
        grabber.reset();
        audio.reset();
        callback.recording = nullptr;
        recording.reset();
        finished = false;
    }
};

Grabdex_ASF::Grabdex_ASF() : d(std::make_unique<GrabdexASFPrivate>()) {}

Grabdex_ASF::~Grabdex_ASF()
{
    d->release();
}

// The settings are read at the next set-up; a null pointer changes nothing and still returns true.
bool Grabdex_ASF::setASFparameters(QWidget *, _ASF_PARAMETERS_ *parameters, long)
{
    if (parameters)
        d->settings = *parameters;
    return true;
}

void Grabdex_ASF::getASFparameters(QWidget *, _ASF_PARAMETERS_ *parameters, long)
{
    if (parameters)
        *parameters = d->settings;
}

// Looks a name up without regard to case and keeps the device's own spelling, which set-up then
// opens. The first match wins. Returns 1 when found, else 0, and the name kept before stays.
int Grabdex_ASF::EnumDevice(unsigned short *name, int video)
{
    if (!name)
        return 0;
    QString wanted;
    if (!fieldString(name, 64, &wanted))
        return 0;
    if (video) {
        for (const CaptureDeviceEntry &e : listCaptureDevices()) {
            const QString n = QString::fromStdString(e.name);
            if (n.compare(wanted, Qt::CaseInsensitive) == 0) {
                d->videoName = wide(n);
                return 1;
            }
        }
        return 0;
    }
    for (const std::string &a : listAudioInputs()) {
        const QString n = QString::fromStdString(a);
        if (n.compare(wanted, Qt::CaseInsensitive) == 0) {
            d->audioName = wide(n);
            return 1;
        }
    }
    return 0;
}

// Prepares everything but starts nothing. When it fails after the camera is opened, the grabber
// stays but no recording exists, so Run returns -1 until a set-up succeeds.
long Grabdex_ASF::OnInitGrabdex_ASF(QWidget *window, _MAIN_PARAMETERS_ *parameters)
{
    // A recording still going is finished first: each set-up writes a file of its own.
    d->release();
    d->failure.clear();
    d->path.clear();
    if (!parameters)
        return E_POINTER;
    // Only the value 1 turns sound on; otherwise the audio device field is not even examined.
    const bool sound = d->settings.recordSound == 1;
    QString video, audioName, path;
    if (!fieldString(parameters->videoDevice, 64, &video) || (sound && !fieldString(parameters->audioDevice, 64, &audioName))) {
        d->failure = "a device name is longer than its field";
        return E_INVALIDARG;
    }
    if (!fieldString(parameters->outputFile, 256, &path) || path.isEmpty()) {
        d->failure = "the output path is empty or longer than its field";
        return E_INVALIDARG;
    }
    // More than a check: this call also fills videoName, which is opened below.
    if (!EnumDevice(parameters->videoDevice, 1)) {
        d->failure = "no camera is named \"" + video.toStdString() + "\"";
        return -1;
    }
    if (sound && !EnumDevice(parameters->audioDevice, 0)) {
        d->failure = "no sound input is named \"" + audioName.toStdString() + "\"";
        return -1;
    }
    if (d->settings.fps == 0) {
        d->failure = "the frame rate is 0";
        return E_INVALIDARG;
    }

    d->grabber = std::make_unique<Grabdex>();
    // The encoder side is fed YUY2, not the grabber's RGB32 default.
    d->grabber->EnforceMediaType(MEDIASUBTYPE_YUY2);
    int format = 0;
    if (!d->grabber->OnInitGrabdex(&d->callback, reinterpret_cast<const unsigned short *>(d->videoName.c_str()),
                                   &format)) {
        d->failure = d->grabber->lastError();
        return E_FAIL;
    }
    // The operator's choice here lasts only if the size in the settings is not offered in YUY2;
    // otherwise the exact format below replaces it.
    if (window)
        d->grabber->DisplayPinProperties(window);

    // The exact size in YUY2 when the camera offers it; else the format chosen stays.
    const int exact = d->grabber->formatIndex(MEDIASUBTYPE_YUY2, int(d->settings.width), int(d->settings.height));
    if (exact >= 0)
        d->grabber->setFormat(nullptr, exact);

    auto *device = static_cast<CaptureDevice *>(d->grabber->getVideoCaptureRef());
    if (!device) {
        d->failure = "the camera is not open";
        return -1;
    }
    // Read after the dialog and setFormat, so the measured size is that of the format finally in
    // use. From getFormat below, only bitCount is used.
    const CaptureFormat current = device->currentFormat();
    int index = 0;
    long width = 0, height = 0, bitCount = 0;
    float fps = 0;
    d->grabber->getFormat(index, width, height, bitCount, fps);
    d->measuredWidth = int32_t(current.width);
    d->measuredHeight = int32_t(current.height);
    // Frame time in units of 100 ns: an interval of 1/30 s gives 333333. A zero denominator gives
    // 0, which disables the rate adaptation.
    const int64_t frameTime = current.intervalDenominator
                                  ? int64_t(10000000) * current.intervalNumerator / current.intervalDenominator
                                  : 0;
    // Bits per second: the rate the format states, else its frames' bytes times 8 at our rate.
    uint64_t delivered = current.bitRate;
    // Rows are padded to 4 bytes: 640 pixels of 16 bits make 1280 bytes, and 480 rows 614400. At
    // 30 frames per second that is 147456000 bits per second. MJPG is excluded because its
    // compressed size does not follow from the geometry.
    const uint64_t sampleBytes = uint64_t(current.height) * ((uint64_t(current.width) * uint64_t(bitCount) + 31) / 32 * 4);
    if (delivered == 0 && sampleBytes != 0 && current.fourcc != captureFourcc('M', 'J', 'P', 'G'))
        delivered = uint64_t(d->settings.fps) * sampleBytes * 8;

    if (d->settings.autoAdjustGeometry == 1) {
        d->settings.width = uint32_t(d->measuredWidth);
        d->settings.height = uint32_t(d->measuredHeight);
    }
    if (d->settings.autoOptimize == 1) {
        if (delivered != 0) {
            // Caps the bit rate at a quarter above what the camera delivers, and never raises it.
            // With 8000000 delivered the limit is 10000000: a setting of 12000000 drops to that,
            // one of 6000000 stays.
            const uint64_t limit = delivered + delivered / 4;
            if (limit < d->settings.bitRate)
                d->settings.bitRate = uint32_t(limit);
        }
        // Frame times under 1 ms say nothing usable about the rate: no adaptation then.
        const int32_t ms = int32_t(uint32_t(frameTime)) / 10000;
        if (frameTime > 0 && ms > 0) {
            // Works in whole milliseconds: 333333 units become 33 ms and 1000 / 33 = 30. For 1/60
            // s it is 16 ms and 62, so a setting of 60 stays. The rate is only ever lowered.
            const int32_t deviceRate = 1000 / ms;
            if (deviceRate < int32_t(d->settings.fps))
                d->settings.fps = uint32_t(deviceRate);
        }
    }

    // Must follow the adjustments above, since the profile is built from the adapted settings.
    // Those stay in settings, so getASFparameters reports them and the next set-up starts from
    // them.
    const AsfProfile profile = configureAsfWriterProfile(d->settings, sound);
    if (!profile.valid) {
        d->failure = "the frame rate or the size is 0";
        return E_INVALIDARG;
    }
    uint32_t nextWidth = 0, nextHeight = 0;
    // Checked before the sound input and the file are opened. A nextWidth still 0 means there is
    // no size to suggest.
    if (!asfVideoSizeTaken(d->settings.width, d->settings.height, &nextWidth, &nextHeight)) {
        const auto size = [](uint32_t w, uint32_t h) { return std::to_string(w) + " x " + std::to_string(h); };
        d->failure = "the video encoder cannot record " + size(d->settings.width, d->settings.height) + " pixels";
        if (nextWidth != 0)
            d->failure += "; the nearest size it takes is " + size(nextWidth, nextHeight);
        return E_INVALIDARG;
    }

    if (sound) {
        d->audio = openAudioInput(QString::fromStdU16String(d->audioName).toStdString());
        if (!d->audio || !d->audio->supportsRecordingFormat()) {
            // The error text is copied before the object that holds it is destroyed.
            d->failure = d->audio ? d->audio->lastError() : "the sound input cannot be opened";
            d->audio.reset();
            return E_FAIL;
        }
    }

    d->path = path.toStdString();
    d->recording = std::make_unique<AsfRecording>();
    AsfRecording::Setup setup;
    setup.profile = profile;
    setup.captureWidth = d->measuredWidth;
    setup.captureHeight = d->measuredHeight;
    setup.path = d->path;
    d->recording->setPacketTap(d->tap);
    if (!d->recording->open(setup)) {
        d->failure = d->recording->error();
        d->recording.reset();
        return E_FAIL;
    }
    // Attached only after open succeeded; from here on OnFrame accepts pictures.
    d->callback.recording = d->recording.get();

    d->previewMode = parameters->previewMode;
    if (parameters->ownerWindow) {
        AsfRecording *recording = d->recording.get();
        auto *preview = new AsfPreview(
            parameters->ownerWindow,
            [recording](std::vector<uint8_t> &frame, int &w, int &h) { return recording->takePreview(frame, w, h); },
            parameters->previewMode != 0);
        const RECT &r = parameters->previewRect;
        preview->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        preview->show();
        d->preview = preview;
    }
    return S_OK;
}

// Returns -1 without a complete set-up and S_OK when already running. If sound or camera fails to
// start, the recording is finished too, so trying again needs a new set-up.
long Grabdex_ASF::Run()
{
    if (!d->grabber || !d->recording)
        return -1;
    if (d->running)
        return S_OK;
    if (d->finished) {
        d->failure = "the file is finished; a new recording needs a new set-up";
        return E_FAIL;
    }
    // Cleared before the camera starts, so that its first frame becomes time zero.
    d->callback.anchored = false;
    if (d->audio) {
        AsfRecording *recording = d->recording.get();
        AudioSink sink;
        sink.samples = [recording](const int16_t *samples, size_t frames) { recording->offerAudio(samples, frames); };
        if (!d->audio->start(std::move(sink))) {
            d->failure = d->audio->lastError();
            d->stopRecording();
            return E_FAIL;
        }
    }
    const HRESULT hr = d->grabber->Run();
    if (hr < 0) {
        d->failure = d->grabber->lastError();
        d->stopRecording();
        return hr;
    }
    d->running = true;
    return S_OK;
}

long Grabdex_ASF::Stop()
{
    if (!d->grabber)
        return -1;
    d->stopRecording();
    return S_OK;
}

// Ends the file like Stop; Run cannot continue it afterwards.
long Grabdex_ASF::Pause() { return Stop(); }

bool Grabdex_ASF::IsGraphRunning()
{
    // Also false once the recording has ended by itself, although running stays set until Stop.
    return d->running && d->recording && !d->recording->ended();
}

void Grabdex_ASF::SetASFWindowPosition(RECT r)
{
    // Moves the preview only in mode 0; in other modes the call is ignored.
    if (d->preview && d->previewMode == 0)
        d->preview->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

long Grabdex_ASF::DisplayPinProperties(QWidget *window)
{
    return d->grabber ? d->grabber->DisplayPinProperties(window) : E_POINTER;
}

long Grabdex_ASF::DisplayFilterProperties(QWidget *window)
{
    return d->grabber ? d->grabber->DisplayFilterProperties(window) : E_POINTER;
}

void *Grabdex_ASF::getVideoCaptureRef() { return d->grabber ? d->grabber->getVideoCaptureRef() : nullptr; }

// Refreshes the measured size as well, but a recording already open keeps the size it was given at
// set-up.
long Grabdex_ASF::getVideoGeometyRef(long &width, long &height, long &bitCount)
{
    if (!d->grabber || !d->grabber->getVideoCaptureRef())
        return E_POINTER;
    int index = 0;
    float fps = 0;
    const HRESULT hr = d->grabber->getFormat(index, width, height, bitCount, fps);
    if (hr >= 0) {
        d->measuredWidth = int32_t(width);
        d->measuredHeight = int32_t(height);
    }
    return hr;
}

// Unlike release alone, this also forgets the settings, device names and packet tap. A fresh state
// is made at once because the other methods use d without checking it.
void Grabdex_ASF::OnCloseGrabdex_ASF()
{
    d->release();
    // The old state goes before the new one is made.
    d.reset();
    d = std::make_unique<GrabdexASFPrivate>();
}

bool Grabdex_ASF::recordingEnded() const { return d->recording && d->recording->ended(); }

// The recording's own error takes precedence over a set-up or start failure. The latter is kept
// until the next set-up or close.
std::string Grabdex_ASF::stopReason() const
{
    if (d->recording && !d->recording->error().empty())
        return d->recording->error();
    return d->failure;
}

std::string Grabdex_ASF::outputPath() const { return d->path; }
// The recording is kept after Stop, so these figures stay readable until the next set-up or close;
// without one they are 0.
int64_t Grabdex_ASF::framesWritten() const { return d->recording ? d->recording->framesWritten() : 0; }
int64_t Grabdex_ASF::framesDropped() const { return d->recording ? d->recording->framesDropped() : 0; }
double Grabdex_ASF::recordedSeconds() const { return d->recording ? d->recording->seconds() : 0.0; }

void Grabdex_ASF::setFreeSpaceQuery(std::function<int64_t(const std::string &)> query)
{
    AsfRecording::setFreeSpaceQuery(std::move(query));
}

long Grabdex_ASF::DestroyGraph(unsigned short *) { return 0; }

// Handed over during set-up, before the recording opens; a tap set later waits for the next
// set-up.
void Grabdex_ASF::setPacketTap(std::function<void(const AVPacket *, int)> tap) { d->tap = std::move(tap); }
// Still owned here: the pointer is null before a set-up and dangles after the next set-up or
// close.
const AsfRecording *Grabdex_ASF::recording() const { return d->recording.get(); }

// Appends to the lists without clearing them, and a null list skips that kind of device. The
// result is always 0.
int EnumDevices(std::vector<std::u16string> *videoDevices, std::vector<std::u16string> *audioDevices)
{
    if (videoDevices)
        for (const CaptureDeviceEntry &e : listCaptureDevices())
            videoDevices->push_back(wide(QString::fromStdString(e.name)));
    if (audioDevices)
        for (const std::string &a : listAudioInputs())
            audioDevices->push_back(wide(QString::fromStdString(a)));
    return 0;
}

void EnumProfiles(std::vector<std::u16string> *) {}
void EnumSystemProfiles(std::vector<std::u16string> *) {}
