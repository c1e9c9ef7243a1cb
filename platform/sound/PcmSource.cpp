/*
 * A read-only sequential device over an in-memory sample buffer. readData copies from at_ onward
 * and, when looping, wraps to the start so that reads never run short.
 */
#include "platform/sound/PcmSource.h"

#include <algorithm>
#include <cstring>

// Looping is forced off for empty samples; otherwise readData would spin forever copying nothing.
PcmSource::PcmSource(const QByteArray& samples, bool loop, QObject* parent)
    : QIODevice(parent), samples_(samples), loop_(loop && !samples.isEmpty()) {
    open(QIODevice::ReadOnly);
}

qint64 PcmSource::bytesAvailable() const {
    // While looping, one full buffer is reported as available, even though reads never run out.
    return (loop_ ? samples_.size() : samples_.size() - at_) + QIODevice::bytesAvailable();
}

qint64 PcmSource::readData(char* data, qint64 maxSize) {
    qint64 done = 0;
    while (done < maxSize) {
        if (at_ == samples_.size()) {
            if (!loop_) break;
            at_ = 0;
        }
        const qint64 n = std::min<qint64>(maxSize - done, samples_.size() - at_);
        std::memcpy(data + done, samples_.constData() + at_, size_t(n));
        at_ += n;
        done += n;
    }
    return done;
}
