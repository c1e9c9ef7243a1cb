/*
 * Plays bundle WAV files through a QAudioSink owned by the player, and records each play and stop
 * in a process-wide list under a mutex. play() stops any current sound and resolves the file
 * through Paths. It records the request and marks the player as playing before any output opens.
 * Output opens only when audio is enabled globally, so events() and isPlaying() reflect requests
 * even when nothing sounds. closeOutput() is the one teardown path, used by stop(), the
 * destructor, the drain timer and a failed start.
 */
#include "platform/sound/TonePlayer.h"

#include "platform/core/Paths.h"
#include "platform/sound/PcmSource.h"
#include "platform/sound/WavSound.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>
#include <atomic>
#include <mutex>

namespace {
std::mutex eventsMutex;
QStringList& eventList() {
    static QStringList list;
    return list;
}
void record(const QString& event) {
    std::lock_guard lock(eventsMutex);
    eventList().append(event);
}
std::atomic<bool> outputEnabled{true};

// How long a sound played once keeps its output after its last sample was
// handed over, so the device plays what it still holds.
constexpr int kDrainMs = 500;
}  // namespace

TonePlayer::TonePlayer(QObject* parent) : QObject(parent) {}

// Stopping closes the output: nothing of it outlives the player.
TonePlayer::~TonePlayer() {
    stop();
}

bool TonePlayer::play(const QString& name, const QString& type, bool loop, double volume) {
    stop();
    const QString path = platform::Paths::pathForResource(name, type);
    if (path.isEmpty()) return false;
    // Kept so the stop event names the same file as the play event.
    file_ = name + QLatin1Char('.') + type;
    record(QStringLiteral("play ") + file_);
    // Set even if the WAV turns out invalid or there is no device.
    playing_ = true;
    if (outputEnabled.load()) openOutput(path, loop, volume);
    return true;
}

void TonePlayer::stop() {
    // Only the first stop after a play is recorded.
    if (playing_) {
        playing_ = false;
        record(QStringLiteral("stop ") + file_);
    }
    closeOutput();
}

void TonePlayer::openOutput(const QString& path, bool loop, double volume) {
    closeOutput();
    const WavSound sound = WavSound::cached(path);
    if (!sound.isValid()) return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return;
    output_ = new QAudioSink(device, sound.format(), this);
    output_->setVolume(volume);
    // The source is a child of the sink, so deleting the sink in closeOutput() frees it too.
    auto* source = new PcmSource(sound.samples(), loop, output_);
    if (!loop) {
        // A sound played once is over when the output has taken every sample.
        connect(output_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state != QAudio::IdleState) return;
            // The timer is made once and reused. Each new idle restarts it, so the output closes
            // kDrainMs after the last idle.
            if (!closeTimer_) {
                closeTimer_ = new QTimer(this);
                closeTimer_->setSingleShot(true);
                connect(closeTimer_, &QTimer::timeout, this, &TonePlayer::closeOutput);
            }
            closeTimer_->start(kDrainMs);
        });
    }
    output_->start(source);
    // A sink that fails to start is closed at once rather than left open.
    if (output_->error() != QAudio::NoError) closeOutput();
}

void TonePlayer::closeOutput() {
    // A pending drain must not fire later against an output opened after this one.
    if (closeTimer_) closeTimer_->stop();
    if (!output_) return;
    QAudioSink* output = output_;
    output_ = nullptr;
    // output_ is cleared and the player disconnected first, so state changes from stop() never
    // reach the drain handler.
    output->disconnect(this);
    output->stop();
    delete output;  // and its source with it
}

QStringList TonePlayer::events() {
    std::lock_guard lock(eventsMutex);
    return eventList();
}

void TonePlayer::clearEvents() {
    std::lock_guard lock(eventsMutex);
    eventList().clear();
}

void TonePlayer::setAudioOutputEnabled(bool enabled) {
    outputEnabled.store(enabled);
}
