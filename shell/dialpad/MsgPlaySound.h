#pragma once
#include <QObject>
#include <QString>

class TonePlayer;

// One key sound: a sound file of the bundle, played once.
class MsgPlaySound : public QObject {
    Q_OBJECT
public:
    MsgPlaySound(const QString& name, const QString& type, QObject* parent = nullptr);
    void play();

private:
    QString name_;
    QString type_;
    TonePlayer* player_;
};
