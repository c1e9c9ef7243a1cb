#pragma once
#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>

class QWidget;

namespace platform::ui {

// Where accepted hand-offs go: the system's handlers in the application,
// a recorder in tests.
class HandOffSink {
public:
    virtual ~HandOffSink() = default;
    // True when a program took the link.
    virtual bool handOff(const QUrl& url) = 0;
};

// Keeps every hand-off it is given, for tests; takes them as it is told.
class RecordingHandOffSink : public HandOffSink {
public:
    bool handOff(const QUrl& url) override;
    QList<QUrl> urls() const;
    void clear();
    // false: as on a desktop where no program opens such links.
    void setAccepts(bool accepts);

private:
    mutable QMutex mutex_;
    QList<QUrl> urls_;
    bool accepts_ = true;
};

// Hands a link to the system: "tel:" to the dialler, "sms://" to the
// messages application, http and https to the browser. Every other scheme
// is refused and logged, so a page or a server cannot make the
// application run something of its choice.
class UrlOpener {
public:
    static bool canOpen(const QString& url);
    // True when a program took the link.
    static bool open(const QString& url);
    // Opens the link; when it is refused or no program takes it, says so in
    // a toast over the view that names the number or the address.
    static bool openOrTell(const QString& url, QWidget* over = nullptr);
    // The toast's text for a link nothing opened.
    static QString notOpenedText(const QString& url);

    // Asks the desktop at start which programs take phone and message
    // links, so no tap waits for the answer.
    static void prepare();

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
