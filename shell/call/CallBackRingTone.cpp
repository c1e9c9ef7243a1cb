#include "shell/call/CallBackRingTone.h"

#include "services/state/DefaultsKeys.h"
#include "platform/sound/TonePlayer.h"

CallBackRingTone::CallBackRingTone(QObject* parent) : QObject(parent) {}

void CallBackRingTone::start() {
    if (!player_) player_ = new TonePlayer(this);
    player_->play(QString::fromLatin1(keys::files::Ring), QStringLiteral("wav"), true, 0.3);
}

void CallBackRingTone::stop() {
    if (player_) player_->stop();
}
