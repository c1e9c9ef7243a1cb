#include "engine/media/portaudio_sound_device.h"

#include <portaudio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "engine/base/pj_log.h"
#include "engine/media/null_sound_device.h"

namespace media {

namespace {
constexpr const char* kSender = "snd_device";

// The sound libraries behind PortAudio (ALSA, JACK) print every failed probe
// of a machine without a sound card on stderr; a probe is not an error.
class QuietStderr {
public:
    QuietStderr() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

struct SoundDeviceChoice {
    std::mutex mutex;
    bool probed = false;
    bool present = false;
} g_choice;

PaError quietInitialize() {
    QuietStderr quiet;
    return Pa_Initialize();
}
}  // namespace

int pa_trampoline(const void* in, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
                  PaStreamCallbackFlags, void* user) {
    return PortAudioSoundDevice::pa_callback(in, out, frames, nullptr, 0, user);
}

PortAudioSoundDevice::PortAudioSoundDevice() {
    initialized_ = quietInitialize() == paNoError;
}

PortAudioSoundDevice::~PortAudioSoundDevice() {
    close();
    if (initialized_) Pa_Terminate();
}

bool PortAudioSoundDevice::sound_card_present() {
    if (quietInitialize() != paNoError) return false;
    const bool present = Pa_GetDeviceCount() > 0 && Pa_GetDefaultInputDevice() != paNoDevice &&
                         Pa_GetDefaultOutputDevice() != paNoDevice;
    Pa_Terminate();
    return present;
}

bool PortAudioSoundDevice::has_capture_device(int index) const {
    if (index == -1) return true;
    const PaDeviceInfo* info =
        initialized_ && index >= 0 && index < Pa_GetDeviceCount() ? Pa_GetDeviceInfo(index) : nullptr;
    return info && info->maxInputChannels > 0;
}

bool PortAudioSoundDevice::has_playback_device(int index) const {
    if (index == -1) return true;
    const PaDeviceInfo* info =
        initialized_ && index >= 0 && index < Pa_GetDeviceCount() ? Pa_GetDeviceInfo(index) : nullptr;
    return info && info->maxOutputChannels > 0;
}

int PortAudioSoundDevice::pa_callback(const void* in, void* out, unsigned long frames, const void*, unsigned long,
                                      void* user) {
    auto* self = static_cast<PortAudioSoundDevice*>(user);
    if (frames != self->params_.samples_per_frame) {
        std::memset(out, 0, frames * sizeof(std::int16_t));
        return paContinue;
    }
    const auto* captured = in ? static_cast<const std::int16_t*>(in) : self->silence_.data();
    if (!self->callback_(captured, static_cast<std::int16_t*>(out))) {
        self->running_ = false;
        return paComplete;
    }
    return paContinue;
}

bool PortAudioSoundDevice::open(const SoundDeviceParams& params, SoundFrameCallback callback) {
    close();
    if (!initialized_) return false;
    params_ = params;
    callback_ = std::move(callback);
    silence_.assign(params.samples_per_frame, 0);
    const PaDeviceIndex in_dev = params.capture_dev >= 0 ? params.capture_dev : Pa_GetDefaultInputDevice();
    const PaDeviceIndex out_dev = params.playback_dev >= 0 ? params.playback_dev : Pa_GetDefaultOutputDevice();
    if (in_dev == paNoDevice || out_dev == paNoDevice) return false;
    PaStreamParameters ip{};
    ip.device = in_dev;
    ip.channelCount = 1;
    ip.sampleFormat = paInt16;
    ip.suggestedLatency = params.capture_latency_ms / 1000.0;
    PaStreamParameters op = ip;
    op.device = out_dev;
    op.suggestedLatency = params.playback_latency_ms / 1000.0;
    PaStream* s = nullptr;
    PaError err =
        Pa_OpenStream(&s, &ip, &op, params.clock_rate, params.samples_per_frame, paClipOff, &pa_trampoline, this);
    if (err != paNoError) {
        PJ_LOG(2, (kSender, "Unable to open sound device: %s", Pa_GetErrorText(err)));
        return false;
    }
    stream_ = s;
    running_ = true;
    err = Pa_StartStream(s);
    if (err != paNoError) {
        PJ_LOG(2, (kSender, "Unable to start sound device: %s", Pa_GetErrorText(err)));
        close();
        return false;
    }
    return true;
}

void PortAudioSoundDevice::close() {
    if (stream_) {
        auto* s = static_cast<PaStream*>(stream_);
        Pa_StopStream(s);
        Pa_CloseStream(s);
        stream_ = nullptr;
    }
    running_ = false;
}

std::unique_ptr<SoundDevice> make_default_sound_device() {
    // Probed once per process; the choice is logged once.
    std::lock_guard lock(g_choice.mutex);
    if (!g_choice.probed) {
        g_choice.probed = true;
        g_choice.present = PortAudioSoundDevice::sound_card_present();
        if (g_choice.present)
            PJ_LOG(3, (kSender, "Sound device: the system's default input and output"));
        else
            PJ_LOG(3, (kSender, "No sound card found, using the null sound device"));
    }
    if (g_choice.present) return std::make_unique<PortAudioSoundDevice>();
    return std::make_unique<NullSoundDevice>();
}

void forget_sound_device_choice() {
    std::lock_guard lock(g_choice.mutex);
    g_choice.probed = false;
}

}  // namespace media
