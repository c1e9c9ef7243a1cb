#pragma once
// Keeps the bridge's clock when there is no sound card: a thread that asks
// for a frame every frame time, capturing silence and discarding playback.
#include <atomic>
#include <thread>
#include <vector>

#include "engine/media/sound_device.h"

namespace media {

class NullSoundDevice : public SoundDevice {
public:
    NullSoundDevice() = default;
    ~NullSoundDevice() override { close(); }
    const std::string& name() const override { return name_; }
    bool open(const SoundDeviceParams& params, SoundFrameCallback callback) override;
    void close() override;
    bool is_running() const override { return running_; }

private:
    void run();
    std::string name_ = "null device";
    SoundDeviceParams params_;
    SoundFrameCallback callback_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace media
