#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QAudioSink;
class QTimer;

// Plays one of the bundle's own WAV files: read into memory once, played
// through a sound output this player owns and closes when it stops or goes.
// Nothing is left to a loader thread or an exit handler, so the application
// quits at once even right after a sound. Without an audio device it stays
// silent. Tests read what was asked to play.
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
    void openOutput(const QString& path, bool loop, double volume);
    void closeOutput();

    QAudioSink* output_ = nullptr;
    QTimer* closeTimer_ = nullptr;
    QString file_;
    bool playing_ = false;
};
