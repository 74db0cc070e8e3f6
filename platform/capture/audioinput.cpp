/*
 * Selects audio inputs by an environment variable and generates a sine tone as one of them.
 * Listing and opening each read the variable afresh, so a listed name opens only while its kind is
 * still selected. The tone runs on its own thread, handing chunks to the sink until stop() sets a
 * flag under the mutex and joins.
 */
#include "audioinput.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <thread>

// The system's inputs live beside this file, over Qt Multimedia.
std::vector<std::string> listSystemAudioInputs();
std::unique_ptr<AudioInput> openSystemAudioInput(const std::string &name);

namespace {

std::string selection()
{
    const char *env = std::getenv("OPTRIX_CAPTURE");
    // An empty variable counts as unset; an unrecognised value lists nothing and opens nothing.
    return env && *env ? env : "v4l2";
}

} // namespace

std::vector<std::string> listAudioInputs()
{
    const std::string which = selection();
    std::vector<std::string> names;
    if (which == "v4l2" || which == "all")
        names = listSystemAudioInputs();
    if (which == "simulated" || which == "all")
        names.emplace_back(SyntheticTone::kName);
    return names;
}

std::unique_ptr<AudioInput> openAudioInput(const std::string &name)
{
    const std::string which = selection();
    if (name == SyntheticTone::kName && (which == "simulated" || which == "all"))
        return std::make_unique<SyntheticTone>();
    if (which == "v4l2" || which == "all")
        return openSystemAudioInput(name);
    return nullptr;
}

struct SyntheticTone::Impl
{
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    bool stopRequested = false;
};

SyntheticTone::SyntheticTone() : d(std::make_unique<Impl>()) {}

SyntheticTone::~SyntheticTone() { stop(); }

bool SyntheticTone::start(AudioSink sink)
{
    // Ends an earlier run first, since assigning to a joinable std::thread terminates the program.
    stop();
    d->stopRequested = false;
    d->thread = std::thread([this, sink = std::move(sink)] {
        constexpr size_t chunk = kSampleRate / 100;
        std::vector<int16_t> buffer(chunk * kChannels);
        uint64_t produced = 0;
        const auto begin = std::chrono::steady_clock::now();
        std::unique_lock guard(d->lock);
        while (!d->stopRequested) {
            for (size_t i = 0; i < chunk; ++i) {
                const double t = double(produced + i) / kSampleRate;
                const auto v = int16_t(std::lround(8192.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * t)));
                buffer[2 * i] = buffer[2 * i + 1] = v;
            }
            produced += chunk;
            // Unlocked during the sink call so that stop() can set the flag meanwhile.
            guard.unlock();
            if (sink.samples)
                sink.samples(buffer.data(), chunk);
            guard.lock();
            // Paced by the clock, not by sleeps, so the count of samples follows real time.
            const auto due = begin + std::chrono::microseconds(produced * 1000000 / kSampleRate);
            // Due times come from the running total: 441 frames fall due 10000 microseconds after
            // begin, 882 at 20000, so delays do not add up.
            d->wake.wait_until(guard, due, [this] { return d->stopRequested; });
        }
    });
    return true;
}

void SyntheticTone::stop()
{
    {
        std::lock_guard guard(d->lock);
        d->stopRequested = true;
    }
    d->wake.notify_all();
    // Waits out a sink call in progress; called from the sink, the thread would be joining itself.
    if (d->thread.joinable())
        d->thread.join();
}
