#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QSoundEffect;

// Plays one of the bundle's own sound files through Qt Multimedia; without
// an audio device it stays silent. Tests read what was asked to play.
class TonePlayer : public QObject {
    Q_OBJECT
public:
    explicit TonePlayer(QObject* parent = nullptr);
    ~TonePlayer() override;

    // name.type from the bundle; loops forever when asked. False when the
    // file is missing (nothing plays).
    bool play(const QString& name, const QString& type, bool loop, double volume);
    void stop();
    bool isPlaying() const { return playing_; }

    // "play NAME.TYPE" and "stop NAME.TYPE", oldest first (for tests).
    static QStringList events();
    static void clearEvents();
    // Tests may switch the sound device off so no audio back end starts.
    static void setAudioOutputEnabled(bool enabled);

private:
    QSoundEffect* effect_ = nullptr;
    QString file_;
    bool playing_ = false;
};
