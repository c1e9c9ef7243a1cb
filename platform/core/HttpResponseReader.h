#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>

namespace platform {

// Reads one HTTP/1.x answer as its bytes arrive: status line, header
// fields, then a body framed by Content-Length, by chunks, or by the end
// of the connection. Interim 1xx answers are skipped. An answer whose head
// or body outgrows its bound fails, whatever the server keeps sending.
class HttpResponseReader {
public:
    // The status lines and header fields together (interim answers and a
    // chunked body's trailer included), and the line of a chunk's size.
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    // The body: far above any reply, page or picture of the servers.
    static constexpr qint64 kMaxBodyBytes = 16 * 1024 * 1024;

    // Takes the next bytes; false when they cannot be an HTTP answer.
    bool feed(const QByteArray& bytes);
    // The peer closed the connection; true when the answer is complete then.
    bool closed();

    bool complete() const { return state_ == State::Done; }
    bool failed() const { return state_ == State::Broken; }
    int status() const { return status_; }
    const QByteArray& body() const { return body_; }
    QByteArray header(const QByteArray& name) const;  // first value, any case

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done, Broken };
    bool parseHead(qsizetype end);
    // Moves what the buffer holds of the remaining body bytes to the body;
    // true when none remain.
    bool takeRemaining();
    void step();
    State fail() { return state_ = State::Broken; }

    State state_ = State::Head;
    QByteArray buffer_;
    int status_ = 0;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
    qint64 remaining_ = 0;
    qsizetype headBytes_ = 0;  // head bytes taken so far
};

}  // namespace platform
