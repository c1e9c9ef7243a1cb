#pragma once
#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>

namespace platform::ui {

// Where accepted hand-offs go: the system's handlers in the application,
// a recorder in tests.
class HandOffSink {
public:
    virtual ~HandOffSink() = default;
    virtual void handOff(const QUrl& url) = 0;
};

// Keeps every hand-off it is given, for tests.
class RecordingHandOffSink : public HandOffSink {
public:
    void handOff(const QUrl& url) override;
    QList<QUrl> urls() const;
    void clear();

private:
    mutable QMutex mutex_;
    QList<QUrl> urls_;
};

// Hands a link to the system: "tel:" to the dialler, "sms://" to the
// messages application, http and https to the browser. Every other scheme
// is refused and logged, so a page or a server cannot make the
// application run something of its choice.
class UrlOpener {
public:
    static bool canOpen(const QString& url);
    static bool open(const QString& url);

    // Installs a sink (not owned); nullptr puts the system's handlers back.
    static void setSink(HandOffSink* sink);
};

// Scope guard for tests: records hand-offs while it lives.
class ScopedHandOffRecorder {
public:
    ScopedHandOffRecorder() { UrlOpener::setSink(&sink_); }
    ~ScopedHandOffRecorder() { UrlOpener::setSink(nullptr); }
    RecordingHandOffSink& sink() { return sink_; }

private:
    RecordingHandOffSink sink_;
};

}  // namespace platform::ui
