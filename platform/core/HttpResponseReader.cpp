/*
 * Parses an HTTP/1.x answer incrementally, driven by state_. feed appends to buffer_, and step
 * advances through the states as far as the buffered bytes allow, returning when it needs more.
 * The parsed head chooses the framing: none, Content-Length, chunks, or the end of the connection,
 * and closed() is the only way out of UntilClose. headBytes_ adds up across interim heads and
 * trailer lines, so kMaxHeadBytes bounds them together. Done and Broken are final, and later input
 * is ignored.
 */
#include "platform/core/HttpResponseReader.h"

namespace platform {

QByteArray HttpResponseReader::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers_)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

bool HttpResponseReader::feed(const QByteArray& bytes) {
    // After a final state, new bytes are ignored, and the result is false only when the reader is
    // Broken.
    if (state_ == State::Done || state_ == State::Broken) return !failed();
    buffer_ += bytes;
    step();
    return !failed();
}

bool HttpResponseReader::closed() {
    if (state_ == State::UntilClose) {
        step();
        // Any other state returns complete() as it stands, so a Content-Length body cut short
        // stays incomplete.
        if (state_ == State::UntilClose) state_ = State::Done;
    }
    return complete();
}

bool HttpResponseReader::parseHead(qsizetype end) {
    // The bound is checked before parsing, and the 4 counts the blank line; the length counts only
    // this head, so earlier interim heads add to it.
    headBytes_ += end + 4;
    if (headBytes_ > kMaxHeadBytes) return false;
    // Lines are split at LF, and the trimming below strips each CR.
    const QList<QByteArray> lines = buffer_.left(end).split('\n');
    buffer_.remove(0, end + 4);
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    // "HTTP/1.1 200 OK" splits into version, code and reason; the reason phrase may be missing.
    if (statusLine.size() < 2 || !statusLine[0].startsWith("HTTP/1.")) return false;
    bool ok = false;
    status_ = statusLine[1].toInt(&ok);
    if (!ok || status_ < 100 || status_ > 999) return false;
    // Cleared so that an interim answer's fields do not carry over into the final answer.
    headers_.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or one that starts with a colon, is skipped.
        if (colon <= 0) continue;
        headers_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

bool HttpResponseReader::takeRemaining() {
    // For example, with 10 bytes remaining and 4 buffered, it takes 4, leaves 6 and returns false.
    const qint64 take = qMin<qint64>(remaining_, buffer_.size());
    body_ += buffer_.left(take);
    buffer_.remove(0, take);
    remaining_ -= take;
    return remaining_ == 0;
}

void HttpResponseReader::step() {
    for (;;) {
        switch (state_) {
        case State::Head: {
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end < 0) {
                // No blank line yet: fail only when the head bytes so far plus the waiting bytes
                // already exceed the bound.
                if (headBytes_ + buffer_.size() > kMaxHeadBytes) fail();
                return;
            }
            if (!parseHead(end)) {
                fail();
                return;
            }
            // A 1xx head is skipped, and the loop parses the next head from what remains in the
            // buffer.
            if (status_ < 200) continue;  // an interim answer; the real one follows
            const QByteArray length = header("Content-Length");
            // 204 and 304 never carry a body, and chunked encoding takes precedence over
            // Content-Length.
            if (status_ == 204 || status_ == 304) {
                state_ = State::Done;
            } else if (header("Transfer-Encoding").toLower().contains("chunked")) {
                state_ = State::ChunkSize;
            } else if (!length.isEmpty()) {
                bool ok = false;
                remaining_ = length.toLongLong(&ok);
                if (!ok || remaining_ < 0 || remaining_ > kMaxBodyBytes) {
                    fail();
                    return;
                }
                state_ = remaining_ == 0 ? State::Done : State::Body;
            } else {
                // With no length and no chunks, the body runs until the peer closes.
                state_ = State::UntilClose;
            }
            continue;
        }
        case State::Body:
            if (!takeRemaining()) return;
            state_ = State::Done;
            continue;
        case State::ChunkSize: {
            const qsizetype end = buffer_.indexOf("\r\n");
            if (end < 0) {
                if (buffer_.size() > kMaxHeadBytes) fail();
                return;
            }
            QByteArray size = buffer_.left(end);
            buffer_.remove(0, end + 2);
            // Chunk extensions after ';' are dropped, and the size is hexadecimal, so "1a;x=y"
            // means 26 bytes.
            if (const qsizetype semi = size.indexOf(';'); semi >= 0) size.truncate(semi);
            bool ok = false;
            remaining_ = size.trimmed().toLongLong(&ok, 16);
            // The bound is measured against the body so far, so all chunks together stay within
            // kMaxBodyBytes.
            if (!ok || remaining_ < 0 || remaining_ > kMaxBodyBytes - body_.size()) {
                fail();
                return;
            }
            state_ = remaining_ == 0 ? State::Trailer : State::ChunkData;
            continue;
        }
        case State::ChunkData:
            if (!takeRemaining()) return;
            state_ = State::ChunkEnd;
            continue;
        case State::ChunkEnd:
            // Both CRLF bytes are needed before the check can decide.
            if (buffer_.size() < 2) return;
            if (!buffer_.startsWith("\r\n")) {
                fail();
                return;
            }
            buffer_.remove(0, 2);
            state_ = State::ChunkSize;
            continue;
        case State::Trailer: {
            const qsizetype end = buffer_.indexOf("\r\n");
            if (end < 0) {
                if (headBytes_ + buffer_.size() > kMaxHeadBytes) fail();
                return;
            }
            headBytes_ += end + 2;
            if (headBytes_ > kMaxHeadBytes) {
                fail();
                return;
            }
            buffer_.remove(0, end + 2);
            // Trailer lines are discarded, and the empty line ends the answer.
            if (end == 0) state_ = State::Done;
            continue;
        }
        case State::UntilClose:
            // The check comes before appending, so the body never grows past the bound.
            if (body_.size() + buffer_.size() > kMaxBodyBytes) {
                fail();
                return;
            }
            body_ += buffer_;
            buffer_.clear();
            return;
        case State::Done:
        case State::Broken:
            return;
        }
    }
}

}  // namespace platform
