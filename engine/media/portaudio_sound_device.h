#pragma once
// Full-duplex sound card through PortAudio, with the configured capture and
// playback latencies.
#include <atomic>
#include <vector>

#include "engine/media/sound_device.h"

namespace media {

class PortAudioSoundDevice : public SoundDevice {
public:
    PortAudioSoundDevice();
    ~PortAudioSoundDevice() override;
    const std::string& name() const override { return name_; }
    bool open(const SoundDeviceParams& params, SoundFrameCallback callback) override;
    void close() override;
    bool is_running() const override { return running_; }
    bool has_capture_device(int index) const override;
    bool has_playback_device(int index) const override;

    // True when PortAudio sees a default input and output device.
    static bool sound_card_present();

    static int pa_callback(const void* in, void* out, unsigned long frames, const void* time_info, unsigned long flags,
                           void* user);

private:
    std::string name_ = "PortAudio";
    bool initialized_ = false;
    void* stream_ = nullptr;
    SoundDeviceParams params_;
    SoundFrameCallback callback_;
    std::atomic<bool> running_{false};
    std::vector<std::int16_t> silence_;
};

// The device the engine uses: the sound card, or the null device when there
// is none. The machine is probed quietly once per process, and the choice
// logged once at level 3.
std::unique_ptr<SoundDevice> make_default_sound_device();
// Probe again at the next make_default_sound_device() (for tests).
void forget_sound_device_choice();

}  // namespace media
