#pragma once
#include <QByteArray>
#include <QIODevice>

// Hands samples held in memory to an audio sink, once or round and round.
class PcmSource : public QIODevice {
    Q_OBJECT
public:
    PcmSource(const QByteArray& samples, bool loop, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray samples_;
    bool loop_;
    qsizetype at_ = 0;
};
