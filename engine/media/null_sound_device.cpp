/*
 * Keeps the bridge ticking without hardware: a thread calls the callback once per frame period
 * with a silent capture buffer, and the playback it gets back is ignored. open restarts the
 * thread, and close stops and joins it.
 */
#include "engine/media/null_sound_device.h"

#include <chrono>

namespace media {

bool NullSoundDevice::open(const SoundDeviceParams& params, SoundFrameCallback callback) {
    // Stops any thread left from an earlier open before params and callback, which that thread
    // reads, are replaced.
    close();
    params_ = params;
    callback_ = std::move(callback);
    stop_ = false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void NullSoundDevice::close() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    running_ = false;
}

void NullSoundDevice::run() {
    std::vector<std::int16_t> captured(params_.samples_per_frame, 0);
    std::vector<std::int16_t> played(params_.samples_per_frame, 0);
    // Frame period in microseconds; e.g. 320 samples at 16000 Hz is 20000 µs. A zero rate falls
    // back to 8000.
    const auto period = std::chrono::microseconds(std::uint64_t(params_.samples_per_frame) * 1000000 /
                                                  (params_.clock_rate ? params_.clock_rate : 8000));
    auto next = std::chrono::steady_clock::now();
    while (!stop_) {
        // The callback returning false ends the loop, just as close does.
        if (!callback_(captured.data(), played.data())) break;
        // Deadlines build up from the start time, so one slow callback does not push every later
        // frame back.
        next += period;
        std::this_thread::sleep_until(next);
    }
    running_ = false;
}

}  // namespace media
