/*
 * Mixes audio among numbered slots: slot 0 is the sound device and the other slots hold
 * MediaPorts. Each source slot has a listeners row naming its sinks, and each sink counts its
 * sources. On each device period, tick gathers one frame from every slot that has a listener,
 * resampling to the bridge rate. It then sums and clamps the frames for each sink and hands the
 * result to the device buffer or, resampled back, to the port. The device is opened when slot 0
 * gains a connection and stopped by tick after auto_close_ms without one. device_lock_ serialises
 * opening and closing and is taken before lock_, which guards the slots and state.
 */
#include "engine/media/conference_bridge.h"

#include <algorithm>
#include <cstring>

namespace media {

// Samples per bridge frame, for example 16000 Hz * 20 ms / 1000 = 320. The device is configured to
// match. There are at least two slots, and each slot's listeners row has one flag per slot.
ConferenceBridge::ConferenceBridge(const Config& config, SoundDeviceFactory factory)
    : config_(config), spf_(config.clock_rate * config.ptime_ms / 1000), factory_(std::move(factory)) {
    config_.device.clock_rate = config_.clock_rate;
    config_.device.samples_per_frame = spf_;
    const unsigned n = std::max(2u, config_.max_slots);
    slots_.resize(n);
    for (auto& s : slots_) {
        s.listeners.assign(n, 0);
        s.bridge_frame.assign(spf_, 0);
        s.out_frame.assign(spf_, 0);
        s.mix.assign(spf_, 0);
    }
    // Slot 0 has no port; its audio comes and goes through tick's buffers.
    slots_[0].used = true;  // the sound device
}

ConferenceBridge::~ConferenceBridge() {
    std::lock_guard<std::mutex> dev(device_lock_);
    if (device_) device_->close();
}

// The port's frame duration must equal the bridge's. With a 16000 Hz bridge of 320 samples, a 8000
// Hz port of 160 passes (160*16000 = 320*8000), but 80 samples fails. The lowest free slot from 1
// up is taken; -1 means none is free.
int ConferenceBridge::add_port(MediaPort* port) {
    if (!port || port->clock_rate() == 0 || port->samples_per_frame() == 0) return -1;
    // Frame times must agree: the bridge hands over whole frames.
    if (std::uint64_t(port->samples_per_frame()) * config_.clock_rate != std::uint64_t(spf_) * port->clock_rate())
        return -1;
    std::lock_guard<std::recursive_mutex> g(lock_);
    for (std::size_t i = 1; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (s.used) continue;
        s.used = true;
        s.port = port;
        s.sources = 0;
        std::fill(s.listeners.begin(), s.listeners.end(), 0);
        s.port_frame.assign(port->samples_per_frame(), 0);
        s.up.reset();
        s.down.reset();
        // Resamplers are made in both directions. If either fails, the slot is released again.
        if (port->clock_rate() != config_.clock_rate) {
            s.up = std::make_unique<PortResampler>(port->clock_rate(), config_.clock_rate, port->samples_per_frame(),
                                                   spf_);
            s.down = std::make_unique<PortResampler>(config_.clock_rate, port->clock_rate(), spf_,
                                                     port->samples_per_frame());
            if (!s.up->ok() || !s.down->ok()) {
                s.used = false;
                s.port = nullptr;
                return -1;
            }
        }
        return static_cast<int>(i);
    }
    return -1;
}

// Slot 0 cannot be removed. Clearing the column removes this slot as a sink; clearing its row
// decrements each sink it fed. after_connection_change runs after lock_ is released, since opening
// the device takes device_lock_, which must come before lock_.
bool ConferenceBridge::remove_port(int slot) {
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (slot <= 0 || slot >= static_cast<int>(slots_.size()) || !slots_[slot].used) return false;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].listeners[slot]) {
                slots_[i].listeners[slot] = 0;
            }
            if (slots_[slot].listeners[i]) {
                slots_[slot].listeners[i] = 0;
                --slots_[i].sources;
            }
        }
        Slot& s = slots_[slot];
        s.used = false;
        s.port = nullptr;
        s.sources = 0;
        s.up.reset();
        s.down.reset();
    }
    after_connection_change();
    return true;
}

// Repeating a connection leaves the sources count unchanged. A connection touching slot 0 opens
// the device if it is off.
bool ConferenceBridge::connect(int source, int sink) {
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        const int n = static_cast<int>(slots_.size());
        if (source < 0 || sink < 0 || source >= n || sink >= n || !slots_[source].used || !slots_[sink].used)
            return false;
        if (!slots_[source].listeners[sink]) {
            slots_[source].listeners[sink] = 1;
            ++slots_[sink].sources;
        }
    }
    after_connection_change();
    return true;
}

// Leaves the device running.
bool ConferenceBridge::disconnect(int source, int sink) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const int n = static_cast<int>(slots_.size());
    if (source < 0 || sink < 0 || source >= n || sink >= n || !slots_[source].listeners[sink]) return false;
    slots_[source].listeners[sink] = 0;
    --slots_[sink].sources;
    // The device closes itself after a quiet second (see tick).
    return true;
}

bool ConferenceBridge::is_connected(int source, int sink) const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const int n = static_cast<int>(slots_.size());
    return source >= 0 && sink >= 0 && source < n && sink < n && slots_[source].listeners[sink];
}

void ConferenceBridge::set_device_event_handler(DeviceEventHandler handler) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    device_event_ = std::move(handler);
}

bool ConferenceBridge::device_running() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return device_on_;
}

// Callers hold lock_. True when anything feeds slot 0 or slot 0 feeds anything.
bool ConferenceBridge::slot0_has_connection() const {
    if (slots_[0].sources > 0) return true;
    return std::any_of(slots_[0].listeners.begin(), slots_[0].listeners.end(), [](std::uint8_t v) { return v != 0; });
}

void ConferenceBridge::after_connection_change() {
    bool want;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        want = slot0_has_connection() && !device_on_;
        // Resets the quiet count so a pending auto-close starts over.
        if (slot0_has_connection()) idle_ticks_ = 0;
    }
    if (want) ensure_device_open();
}

// Holds device_lock_ throughout. device_on_ is cleared so open_device closes and reopens the
// device with the new indices.
ConferenceBridge::DeviceSelection ConferenceBridge::select_devices(int capture_dev, int playback_dev) {
    std::lock_guard<std::mutex> dev(device_lock_);
    if (!device_ && factory_) device_ = factory_();
    if (!device_) return DeviceSelection::OpenFailed;
    if (!device_->has_capture_device(capture_dev) || !device_->has_playback_device(playback_dev))
        return DeviceSelection::NoSuchDevice;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        config_.device.capture_dev = capture_dev;
        config_.device.playback_dev = playback_dev;
        device_on_ = false;
    }
    return open_device() ? DeviceSelection::Selected : DeviceSelection::OpenFailed;
}

// device_on_ is checked again under device_lock_, so two concurrent connects open the device once.
void ConferenceBridge::ensure_device_open() {
    std::lock_guard<std::mutex> dev(device_lock_);
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (device_on_) return;
    }
    open_device();
}

// Callers hold device_lock_. An existing device is closed and reused; otherwise the factory makes
// one.
bool ConferenceBridge::open_device() {
    if (device_)
        device_->close();  // one that stopped itself still needs its close
    else if (factory_)
        device_ = factory_();
    if (!device_) return false;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        device_on_ = true;
        idle_ticks_ = 0;
    }
    // The handler is copied under lock_ and called without it, so it may call back into the
    // bridge.
    DeviceEventHandler handler;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        handler = device_event_;
    }
    if (handler) handler(true);
    // From here the device calls tick each period; false from open means it did not start.
    if (!device_->open(config_.device, [this](const std::int16_t* c, std::int16_t* p) { return tick(c, p); })) {
        std::lock_guard<std::recursive_mutex> g(lock_);
        device_on_ = false;
        return false;
    }
    return true;
}

// captured or playback may be null. Returning false asks the device to stop.
bool ConferenceBridge::tick(const std::int16_t* captured, std::int16_t* playback) {
    DeviceEventHandler off_handler;
    bool keep = true;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        const std::size_t n = slots_.size();
        // 1. Gather one frame from every port that someone listens to.
        for (std::size_t i = 0; i < n; ++i) {
            Slot& s = slots_[i];
            s.has_frame = false;
            // Slots no one listens to are skipped, so their get_frame is not called.
            if (!s.used || std::none_of(s.listeners.begin(), s.listeners.end(), [](std::uint8_t v) { return v; }))
                continue;
            if (i == 0) {
                if (captured) {
                    std::memcpy(s.bridge_frame.data(), captured, spf_ * sizeof(std::int16_t));
                    s.has_frame = true;
                }
                continue;
            }
            // A non-audio frame leaves has_frame false, and that source adds nothing this period.
            if (s.port->get_frame(s.port_frame.data()) != FrameType::Audio) continue;
            if (s.up)
                s.up->process(s.port_frame.data(), s.bridge_frame.data());
            else
                std::memcpy(s.bridge_frame.data(), s.port_frame.data(), spf_ * sizeof(std::int16_t));
            s.has_frame = true;
        }
        // 2. Mix for every port that has sources, saturating to 16 bits.
        for (std::size_t j = 0; j < n; ++j) {
            Slot& sink = slots_[j];
            // Slot 0 with no sources plays silence.
            if (!sink.used || sink.sources == 0) {
                if (j == 0 && playback) std::memset(playback, 0, spf_ * sizeof(std::int16_t));
                continue;
            }
            std::fill(sink.mix.begin(), sink.mix.end(), 0);
            for (std::size_t i = 0; i < n; ++i) {
                const Slot& src = slots_[i];
                if (!src.has_frame || !src.listeners[j]) continue;
                // Sums are kept in int before clamping. For example, two sources at 20000 give
                // 40000, which is written as 32767.
                for (unsigned k = 0; k < spf_; ++k) sink.mix[k] += src.bridge_frame[k];
            }
            std::int16_t* out = (j == 0) ? playback : sink.out_frame.data();
            if (!out) continue;
            for (unsigned k = 0; k < spf_; ++k)
                out[k] = static_cast<std::int16_t>(std::clamp(sink.mix[k], -32768, 32767));
            // Slot 0's mix is already in the device buffer.
            if (j == 0) continue;
            if (sink.down) {
                sink.down->process(out, sink.port_frame.data());
                sink.port->put_frame(sink.port_frame.data());
            } else {
                sink.port->put_frame(out);
            }
        }
        // 3. Count quiet device time; stop the device after the set time.
        if (slot0_has_connection()) {
            idle_ticks_ = 0;
        } else if (++idle_ticks_ * config_.ptime_ms >= config_.auto_close_ms) {
            idle_ticks_ = 0;
            device_on_ = false;
            keep = false;
            off_handler = device_event_;
        }
    }
    // Called outside lock_, like the on-notice in open_device.
    if (off_handler) off_handler(false);
    return keep;
}

}  // namespace media
