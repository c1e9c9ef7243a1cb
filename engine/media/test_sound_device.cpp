/*
 * Stands in for a sound device in tests. tick() drives the frame callback from the caller's
 * thread, fills capture frames from an optional signal source and collects what is played for
 * take_played(). Setters control open() failures and the device count.
 */
#include "engine/media/test_sound_device.h"

#include <algorithm>

namespace media {

bool TestSoundDevice::open(const SoundDeviceParams& params, SoundFrameCallback callback) {
    std::lock_guard<std::mutex> g(lock_);
    // A forced failure changes nothing, so an earlier open stays as it was.
    if (open_fails_) return false;
    params_ = params;
    callback_ = std::move(callback);
    capture_frame_.assign(params.samples_per_frame, 0);
    play_frame_.assign(params.samples_per_frame, 0);
    running_ = true;
    ++open_count_;
    return true;
}

void TestSoundDevice::close() {
    std::lock_guard<std::mutex> g(lock_);
    running_ = false;
}

bool TestSoundDevice::is_running() const {
    std::lock_guard<std::mutex> g(lock_);
    return running_;
}

bool TestSoundDevice::has_capture_device(int index) const {
    std::lock_guard<std::mutex> g(lock_);
    // Indices -1 through device_count_ - 1 exist.
    return index >= -1 && index < device_count_;
}

bool TestSoundDevice::has_playback_device(int index) const {
    return has_capture_device(index);
}

void TestSoundDevice::set_device_count(int count) {
    std::lock_guard<std::mutex> g(lock_);
    device_count_ = count;
}

void TestSoundDevice::set_open_fails(bool fails) {
    std::lock_guard<std::mutex> g(lock_);
    open_fails_ = fails;
}

void TestSoundDevice::set_capture_signal(SignalSource source) {
    std::lock_guard<std::mutex> g(lock_);
    source_ = std::move(source);
}

unsigned TestSoundDevice::tick(unsigned frames) {
    unsigned ran = 0;
    for (; ran < frames; ++ran) {
        SoundFrameCallback cb;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (!running_) break;
            cb = callback_;
            const unsigned n = params_.samples_per_frame;
            if (source_)
                source_(capture_frame_.data(), n, captured_samples_);
            else
                std::fill(capture_frame_.begin(), capture_frame_.end(), 0);
            captured_samples_ += n;
        }
        // The callback runs unlocked, as a real device's would.
        const bool keep = cb(capture_frame_.data(), play_frame_.data());
        std::lock_guard<std::mutex> g(lock_);
        // The frame is kept even when the callback asks to stop.
        played_.insert(played_.end(), play_frame_.begin(), play_frame_.end());
        if (!keep) running_ = false;
    }
    return ran;
}

std::vector<std::int16_t> TestSoundDevice::take_played() {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<std::int16_t> out;
    // Swapping empties the buffer, so each call returns only what has played since the last call.
    out.swap(played_);
    return out;
}

}  // namespace media
