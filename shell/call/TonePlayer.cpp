#include "shell/call/TonePlayer.h"

#include "platform/core/Paths.h"

#include <QSoundEffect>
#include <QUrl>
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
}  // namespace

TonePlayer::TonePlayer(QObject* parent) : QObject(parent) {}

TonePlayer::~TonePlayer() { stop(); }

bool TonePlayer::play(const QString& name, const QString& type, bool loop, double volume) {
    stop();
    const QString path = platform::Paths::pathForResource(name, type);
    if (path.isEmpty()) return false;
    file_ = name + QLatin1Char('.') + type;
    record(QStringLiteral("play ") + file_);
    playing_ = true;
    if (!outputEnabled.load()) return true;
    if (!effect_) effect_ = new QSoundEffect(this);
    effect_->setSource(QUrl::fromLocalFile(path));
    effect_->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    effect_->setVolume(static_cast<float>(volume));
    effect_->play();
    return true;
}

void TonePlayer::stop() {
    if (!playing_) return;
    playing_ = false;
    record(QStringLiteral("stop ") + file_);
    if (effect_) effect_->stop();
}

QStringList TonePlayer::events() {
    std::lock_guard lock(eventsMutex);
    return eventList();
}

void TonePlayer::clearEvents() {
    std::lock_guard lock(eventsMutex);
    eventList().clear();
}

void TonePlayer::setAudioOutputEnabled(bool enabled) { outputEnabled.store(enabled); }
