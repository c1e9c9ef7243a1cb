/*
 * Wraps a child TonePlayer that plays the named file of the given type on every play.
 */
#include "shell/dialpad/MsgPlaySound.h"

#include "platform/sound/TonePlayer.h"

MsgPlaySound::MsgPlaySound(const QString& name, const QString& type, QObject* parent)
    : QObject(parent), name_(name), type_(type), player_(new TonePlayer(this)) {}

void MsgPlaySound::play() {
    player_->play(name_, type_, false, 1.0);
}
