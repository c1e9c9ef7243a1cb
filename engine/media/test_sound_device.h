#pragma once
// A sound device for tests: nothing runs by itself; each tick() is one
// frame time. It feeds a chosen capture signal and records what is played.
// It plays a sound system of four capture and four playback devices
// (indexes 0 to 3) unless told otherwise.
#include <functional>
#include <mutex>
#include <vector>

#include "engine/media/sound_device.h"

namespace media {

class TestSoundDevice : public SoundDevice {
public:
    // Fills one captured frame; the argument is the index of the first sample.
    using SignalSource = std::function<void(std::int16_t* frame, unsigned samples, std::uint64_t first_sample)>;

    explicit TestSoundDevice(std::string name = "test device") : name_(std::move(name)) {}

    const std::string& name() const override { return name_; }
    bool open(const SoundDeviceParams& params, SoundFrameCallback callback) override;
    void close() override;
    bool is_running() const override;
    bool has_capture_device(int index) const override;
    bool has_playback_device(int index) const override;

    // How many devices of each kind the sound system has.
    void set_device_count(int count);
    // Every open() fails from now on (a device that is there but busy).
    void set_open_fails(bool fails);

    void set_capture_signal(SignalSource source);
    // Runs n frame times; returns how many ran (fewer when the device stops).
    unsigned tick(unsigned frames = 1);
    // Everything played since open (or since take_played()).
    std::vector<std::int16_t> take_played();
    unsigned open_count() const { return open_count_; }
    const SoundDeviceParams& params() const { return params_; }

private:
    std::string name_;
    mutable std::mutex lock_;
    SoundDeviceParams params_;
    SoundFrameCallback callback_;
    SignalSource source_;
    bool running_ = false;
    int device_count_ = 4;
    bool open_fails_ = false;
    unsigned open_count_ = 0;
    std::uint64_t captured_samples_ = 0;
    std::vector<std::int16_t> capture_frame_;
    std::vector<std::int16_t> play_frame_;
    std::vector<std::int16_t> played_;
};

}  // namespace media
