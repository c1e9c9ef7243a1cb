#include "engine/media/portaudio_sound_device.h"

#include <portaudio.h>

#include <cstring>

#include "engine/base/pj_log.h"
#include "engine/media/null_sound_device.h"

namespace media {

namespace {
constexpr const char* kSender = "snd_device";
}

int pa_trampoline(const void* in, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
                  PaStreamCallbackFlags, void* user)
{
    return PortAudioSoundDevice::pa_callback(in, out, frames, nullptr, 0, user);
}

PortAudioSoundDevice::PortAudioSoundDevice()
{
    initialized_ = Pa_Initialize() == paNoError;
}

PortAudioSoundDevice::~PortAudioSoundDevice()
{
    close();
    if (initialized_)
        Pa_Terminate();
}

bool PortAudioSoundDevice::sound_card_present()
{
    if (Pa_Initialize() != paNoError)
        return false;
    const bool present = Pa_GetDeviceCount() > 0 && Pa_GetDefaultInputDevice() != paNoDevice &&
                         Pa_GetDefaultOutputDevice() != paNoDevice;
    Pa_Terminate();
    return present;
}

int PortAudioSoundDevice::pa_callback(const void* in, void* out, unsigned long frames, const void*,
                                      unsigned long, void* user)
{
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

bool PortAudioSoundDevice::open(const SoundDeviceParams& params, SoundFrameCallback callback)
{
    close();
    if (!initialized_)
        return false;
    params_ = params;
    callback_ = std::move(callback);
    silence_.assign(params.samples_per_frame, 0);
    const PaDeviceIndex in_dev = params.capture_dev >= 0 ? params.capture_dev : Pa_GetDefaultInputDevice();
    const PaDeviceIndex out_dev = params.playback_dev >= 0 ? params.playback_dev : Pa_GetDefaultOutputDevice();
    if (in_dev == paNoDevice || out_dev == paNoDevice)
        return false;
    PaStreamParameters ip{};
    ip.device = in_dev;
    ip.channelCount = 1;
    ip.sampleFormat = paInt16;
    ip.suggestedLatency = params.capture_latency_ms / 1000.0;
    PaStreamParameters op = ip;
    op.device = out_dev;
    op.suggestedLatency = params.playback_latency_ms / 1000.0;
    PaStream* s = nullptr;
    PaError err = Pa_OpenStream(&s, &ip, &op, params.clock_rate, params.samples_per_frame, paClipOff,
                                &pa_trampoline, this);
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

void PortAudioSoundDevice::close()
{
    if (stream_) {
        auto* s = static_cast<PaStream*>(stream_);
        Pa_StopStream(s);
        Pa_CloseStream(s);
        stream_ = nullptr;
    }
    running_ = false;
}

std::unique_ptr<SoundDevice> make_default_sound_device()
{
    if (PortAudioSoundDevice::sound_card_present())
        return std::make_unique<PortAudioSoundDevice>();
    PJ_LOG(1, (kSender, "No sound card found, using the null sound device"));
    return std::make_unique<NullSoundDevice>();
}

}  // namespace media
