#pragma once
// A full-duplex sound device that drives the bridge's clock: every frame
// time it hands over one captured frame and asks for one frame to play.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace media {

// Returns false to ask the device to stop itself (it may be on the device's
// own thread, where closing is not allowed).
using SoundFrameCallback = std::function<bool(const std::int16_t* captured, std::int16_t* playback)>;

struct SoundDeviceParams {
    unsigned clock_rate = 16000;
    unsigned samples_per_frame = 320;
    unsigned capture_latency_ms = 100;
    unsigned playback_latency_ms = 140;
    int capture_dev = -1;  // -1: the system's default
    int playback_dev = -1;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    virtual const std::string& name() const = 0;
    // Opens and starts; the callback runs until close() or until it returns false.
    virtual bool open(const SoundDeviceParams& params, SoundFrameCallback callback) = 0;
    // Must not be called from inside the callback.
    virtual void close() = 0;
    virtual bool is_running() const = 0;
    // Whether the sound system has a capture (playback) device of that index.
    // -1, the system's default, is always accepted; whether it opens is
    // open()'s answer.
    virtual bool has_capture_device(int index) const { return index == -1; }
    virtual bool has_playback_device(int index) const { return index == -1; }
};

using SoundDeviceFactory = std::function<std::unique_ptr<SoundDevice>()>;

}  // namespace media
