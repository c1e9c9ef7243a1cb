#pragma once
// Conference bridge: ports in slots, one-way connections, mixing with
// saturation. Slot 0 is the sound device; the device's clock drives tick().
// The device is opened when slot 0 gains a connection and closed after a
// second of device time without one.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/media/media_port.h"
#include "engine/media/port_resampler.h"
#include "engine/media/sound_device.h"

namespace media {

class ConferenceBridge {
public:
    struct Config {
        unsigned clock_rate = 16000;
        unsigned ptime_ms = 20;
        unsigned max_slots = 16;
        unsigned auto_close_ms = 1000;
        SoundDeviceParams device;
    };
    // Told "ON"/"OFF" transitions of the sound device (true = on).
    using DeviceEventHandler = std::function<void(bool on)>;

    ConferenceBridge(const Config& config, SoundDeviceFactory factory);
    ~ConferenceBridge();
    ConferenceBridge(const ConferenceBridge&) = delete;
    ConferenceBridge& operator=(const ConferenceBridge&) = delete;

    // Returns the slot, or -1 when full or the port's frame time differs.
    int add_port(MediaPort* port);
    bool remove_port(int slot);
    bool connect(int source, int sink);
    bool disconnect(int source, int sink);
    bool is_connected(int source, int sink) const;
    unsigned slot_count() const { return static_cast<unsigned>(slots_.size()); }

    void set_device_event_handler(DeviceEventHandler handler);
    enum class DeviceSelection { Selected, NoSuchDevice, OpenFailed };
    // Takes the sound card's capture and playback devices (-1: the system's
    // default) and opens them now (reopens a running device), so
    // that a device that is missing or will not open shows at once. Without
    // a connection to slot 0 the device closes after the quiet time as usual.
    DeviceSelection select_devices(int capture_dev, int playback_dev);
    bool device_running() const;
    // The device in use (for tests that tick a test device).
    SoundDevice* device() { return device_.get(); }

    unsigned clock_rate() const { return config_.clock_rate; }
    unsigned samples_per_frame() const { return spf_; }

    // One frame time. Normally called by the device; public for benchmarks.
    bool tick(const std::int16_t* captured, std::int16_t* playback);

private:
    struct Slot {
        MediaPort* port = nullptr;
        bool used = false;
        std::vector<std::uint8_t> listeners;  // listeners[j] != 0: this -> j
        unsigned sources = 0;
        std::unique_ptr<PortResampler> up;    // port rate -> bridge rate
        std::unique_ptr<PortResampler> down;  // bridge rate -> port rate
        std::vector<std::int16_t> port_frame;
        std::vector<std::int16_t> bridge_frame;  // what this port gave, at bridge rate
        std::vector<std::int16_t> out_frame;     // what this port is given, at bridge rate
        bool has_frame = false;
        std::vector<std::int32_t> mix;
    };
    bool slot0_has_connection() const;
    void after_connection_change();
    void ensure_device_open();
    bool open_device();  // with device_lock_ held

    Config config_;
    unsigned spf_;
    SoundDeviceFactory factory_;
    mutable std::recursive_mutex lock_;
    std::vector<Slot> slots_;
    std::unique_ptr<SoundDevice> device_;
    bool device_on_ = false;
    unsigned idle_ticks_ = 0;
    DeviceEventHandler device_event_;
    std::mutex device_lock_;  // serialises open/close of the device
};

}  // namespace media
