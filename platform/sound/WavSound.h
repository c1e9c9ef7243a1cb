#pragma once
#include <QAudioFormat>
#include <QByteArray>
#include <QString>

// The samples of a PCM WAV file (8 or 16 bits, one or two channels), read
// whole into memory so that playing it needs no loader.
class WavSound {
public:
    // Empty (not valid) when the file cannot be read or is no PCM WAV.
    static WavSound fromFile(const QString& path);
    static WavSound fromBytes(const QByteArray& file);
    // The file read once per process and kept (main thread only).
    static WavSound cached(const QString& path);

    bool isValid() const { return format_.isValid() && !samples_.isEmpty(); }
    const QAudioFormat& format() const { return format_; }
    const QByteArray& samples() const { return samples_; }

private:
    QAudioFormat format_;
    QByteArray samples_;
};
