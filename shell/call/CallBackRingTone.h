#pragma once
#include <QObject>

class TonePlayer;

// The ring a call-back plays while the server rings both parties: the
// bundle's ring sound, looped at 0.3 of full volume until stopped.
class CallBackRingTone : public QObject {
public:
    explicit CallBackRingTone(QObject* parent = nullptr);

    void start();
    // Without a start nothing was playing and nothing happens.
    void stop();

private:
    TonePlayer* player_ = nullptr;
};
