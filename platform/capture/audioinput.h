#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Sound input for recordings: 44100 Hz, two channels, signed 16-bit interleaved, nothing else.
// A device that cannot give exactly that is refused; there is no fallback format.
//
// Samples reach the sink on a thread of the input's own, in chunks of any length.
struct AudioSink
{
    std::function<void(const int16_t *interleaved, size_t frames)> samples;
};

class AudioInput
{
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    virtual ~AudioInput() = default;
    virtual std::string name() const = 0;
    // Whether the device offers the format above; false with the reason in lastError().
    virtual bool supportsRecordingFormat() { return true; }
    // False with the reason in lastError() when the device does not start in the format above.
    virtual bool start(AudioSink sink) = 0;
    // Returns once no sink call runs and none will start; not from the sink.
    virtual void stop() = 0;
    virtual std::string lastError() const = 0;
};

// The names of the sound inputs the environment variable OPTRIX_CAPTURE selects: the system's
// inputs for "v4l2" (the default), the synthetic tone for "simulated", both for "all".
std::vector<std::string> listAudioInputs();
// Opens an input by its listed name (exact); null when there is none of that name.
std::unique_ptr<AudioInput> openAudioInput(const std::string &name);

// A 1 kHz sine on both channels at a quarter of full scale, paced in 10 ms chunks by the clock.
class SyntheticTone final : public AudioInput
{
public:
    static constexpr const char *kName = "Synthetic 1 kHz Tone";
    SyntheticTone();
    ~SyntheticTone() override;
    std::string name() const override { return kName; }
    bool start(AudioSink sink) override;
    void stop() override;
    std::string lastError() const override { return {}; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
