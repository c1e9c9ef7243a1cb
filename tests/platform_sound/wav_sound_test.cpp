/*
 * Builds RIFF/WAVE files in memory to check which ones WavSound::fromBytes accepts, and the rate,
 * channel count, sample format and sample bytes it reports. The bundled key tones and ring tone
 * are then loaded with fromFile through Paths::pathForResource. PcmSource is checked for handing
 * out a sample buffer once or looping it.
 */
#include "platform/core/Paths.h"
#include "platform/sound/PcmSource.h"
#include "platform/sound/WavSound.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray le32(quint32 v) {
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}
QByteArray le16(quint16 v) {
    QByteArray out(2, '\0');
    qToLittleEndian(v, out.data());
    return out;
}
// The size field holds the body's own length, and an odd body gets one zero pad byte. For example,
// "abc" is written with size 3 plus one pad byte, so the next chunk still starts on an even
// offset.
QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray out = QByteArray(id) + le32(quint32(body.size())) + body;
    if (body.size() % 2) out += '\0';
    return out;
}
QByteArray fmt(quint16 encoding, quint16 channels, quint32 rate, quint16 bits) {
    // The frame size is channels × bits / 8, and the byte rate is rate × frame. For stereo 16-bit
    // at 8000 Hz that gives 4 and 32000.
    const quint16 frame = quint16(channels * bits / 8);
    return chunk("fmt ", le16(encoding) + le16(channels) + le32(rate) + le32(rate * frame) + le16(frame) + le16(bits));
}
QByteArray riff(const QByteArray& chunks) {
    // The RIFF size counts the four "WAVE" bytes plus every chunk after them.
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

TEST(WavSound, ReadsPcmFilesAndRefusesWhatItCannotPlay) {
    const QByteArray six("\x01\x02\x03\x04\x05\x06", 6);
    struct Case {
        const char* what;
        QByteArray file;
        // A zero rate marks a file that must be refused, and the remaining fields are then unused.
        int rate;  // 0: refused
        int channels;
        QAudioFormat::SampleFormat sampleFormat;
        QByteArray samples;
    } cases[] = {
        {"16-bit mono", riff(fmt(1, 1, 8000, 16) + chunk("data", six)), 8000, 1, QAudioFormat::Int16, six},
        {"8-bit stereo", riff(fmt(1, 2, 44100, 8) + chunk("data", six)), 44100, 2, QAudioFormat::UInt8, six},
        {"a list chunk of odd length before the data",
         riff(fmt(1, 1, 8000, 16) + chunk("LIST", "abc") + chunk("data", six)), 8000, 1, QAudioFormat::Int16, six},
        {"a half frame at the end is dropped", riff(fmt(1, 2, 8000, 16) + chunk("data", six)), 8000, 2,
         QAudioFormat::Int16, six.left(4)},
        {"no RIFF", "RIFX" + riff(fmt(1, 1, 8000, 16) + chunk("data", six)).mid(4), 0, 0, {}, {}},
        {"not PCM", riff(fmt(3, 1, 8000, 32) + chunk("data", six)), 0, 0, {}, {}},
        {"24 bits", riff(fmt(1, 1, 8000, 24) + chunk("data", six)), 0, 0, {}, {}},
        {"data before fmt", riff(chunk("data", six) + fmt(1, 1, 8000, 16)), 0, 0, {}, {}},
        {"no data", riff(fmt(1, 1, 8000, 16)), 0, 0, {}, {}},
        {"data longer than the file", riff(fmt(1, 1, 8000, 16)) + "data" + le32(100) + six, 0, 0, {}, {}},
        {"truncated header", riff(fmt(1, 1, 8000, 16)).left(20), 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WavSound sound = WavSound::fromBytes(c.file);
        EXPECT_EQ(sound.isValid(), c.rate != 0);
        if (!c.rate) continue;
        EXPECT_EQ(sound.format().sampleRate(), c.rate);
        EXPECT_EQ(sound.format().channelCount(), c.channels);
        EXPECT_EQ(sound.format().sampleFormat(), c.sampleFormat);
        EXPECT_EQ(sound.samples(), c.samples);
    }
}

TEST(WavSound, TheBundlesKeyTonesAndRingToneAreReadWhole) {
    // PHONE_BUNDLE_DIR must be defined when the test is built and points at the real bundle.
    platform::Paths::setBundleDir(QStringLiteral(PHONE_BUNDLE_DIR));
    for (const char* name : {"dtmf-0", "dtmf-1", "dtmf-2", "dtmf-3", "dtmf-4", "dtmf-5", "dtmf-6", "dtmf-7", "dtmf-8",
                             "dtmf-9", "dtmf-star", "dtmf-pound", "ring"}) {
        SCOPED_TRACE(name);
        const WavSound sound = WavSound::fromFile(platform::Paths::pathForResource(name, "wav"));
        ASSERT_TRUE(sound.isValid());
        EXPECT_EQ(sound.format().sampleRate(), 8000);
        EXPECT_EQ(sound.format().channelCount(), 1);
        // 150 ms a key, three seconds of ring cadence.
        EXPECT_EQ(sound.samples().size(), QString(name) == "ring" ? 48000 : 2400);
    }
}

TEST(PcmSource, HandsTheSamplesOnceOrRoundAndRound) {
    const QByteArray samples("abcdef");
    // Without looping, reads stop at the end and then return empty.
    PcmSource once(samples, false);
    EXPECT_EQ(once.read(4), "abcd");
    EXPECT_EQ(once.read(4), "ef");
    EXPECT_EQ(once.read(4), "");
    PcmSource looping(samples, true);
    EXPECT_EQ(looping.read(4), "abcd");
    // Looping wraps: after "abcd", ten bytes give "ef", then "abcdef", then "ab". bytesAvailable
    // never drops to zero.
    EXPECT_EQ(looping.read(10), "efabcdefab");
    EXPECT_GT(looping.bytesAvailable(), 0);
}

}  // namespace
