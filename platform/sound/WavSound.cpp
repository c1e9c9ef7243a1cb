/*
 * Turns a RIFF/WAVE byte buffer into a QAudioFormat plus its raw PCM bytes. fromBytes walks the
 * chunks from offset 12. A "fmt " chunk sets the format (PCM only, one or two channels, 8-bit
 * unsigned or 16-bit signed). The first "data" chunk ends the walk, and other chunks are skipped.
 * Any inconsistency gives an empty, invalid sound. cached() keeps each result by path in a static
 * hash.
 */
#include "platform/sound/WavSound.h"

#include <QFile>
#include <QHash>

namespace {

// Little-endian, as RIFF stores it.
quint32 read32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
quint16 read16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | u[1] << 8);
}

}  // namespace

WavSound WavSound::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return fromBytes(file.readAll());
}

WavSound WavSound::fromBytes(const QByteArray& file) {
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE") return {};
    QAudioFormat format;
    // Chunks follow one another, each padded to an even length; "fmt " must
    // come before "data".
    for (qsizetype at = 12; at + 8 <= file.size();) {
        const QByteArray id = file.mid(at, 4);
        const qsizetype length = read32(file.constData() + at + 4);
        const qsizetype body = at + 8;
        // A chunk claiming more bytes than remain makes the whole file unusable.
        if (length > file.size() - body) return {};
        if (id == "fmt ") {
            // The fields read below reach up to offset 16.
            if (length < 16) return {};
            const char* fmt = file.constData() + body;
            const quint16 encoding = read16(fmt);
            const int channels = read16(fmt + 2);
            const int rate = int(read32(fmt + 4));
            const int bits = read16(fmt + 14);
            if (encoding != 1 || channels < 1 || channels > 2 || rate <= 0 || (bits != 8 && bits != 16)) return {};
            format.setSampleRate(rate);
            format.setChannelCount(channels);
            format.setSampleFormat(bits == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        } else if (id == "data") {
            // A "data" chunk before any valid "fmt " is rejected.
            if (!format.isValid()) return {};
            WavSound sound;
            sound.format_ = format;
            // Whole frames only.
            const qsizetype frameBytes = format.bytesPerFrame();
            // For example, 16-bit stereo makes frameBytes 4, so a length of 1003 keeps 1000 bytes.
            sound.samples_ = file.mid(body, length - length % frameBytes);
            return sound;
        }
        // An odd length is padded by one byte: length 3 at body 20 puts the next chunk at 24.
        at = body + length + (length & 1);
    }
    return {};
}

WavSound WavSound::cached(const QString& path) {
    static QHash<QString, WavSound> sounds;
    auto found = sounds.constFind(path);
    // A failed read is cached too, so the same path is not read again.
    if (found == sounds.constEnd()) found = sounds.insert(path, fromFile(path));
    return *found;
}
