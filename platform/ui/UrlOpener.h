#pragma once
#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

class QObject;
class QWidget;

namespace platform::ui {

class SchemeHandlerQuery;

// Where accepted hand-offs go: the system's handlers in the application,
// a recorder in tests.
class HandOffSink {
public:
    virtual ~HandOffSink() = default;
    // True when a program took the link.
    virtual bool handOff(const QUrl& url) = 0;
    // Hands the link on now or, when the sink first has to learn which
    // program takes such links, once it knows; `done` learns on the UI
    // thread whether a program took it. Never waits.
    virtual void handOffWhenReady(const QUrl& url, std::function<void(bool taken)> done) { done(handOff(url)); }
};

// The desktop's handlers. The desktop starts its opener for any link and
// reports success even when nothing then takes a phone or message link, so
// for those the registered program is looked up first (once per scheme,
// off the UI thread) and the link waits for that answer, never the UI.
class DesktopHandOffSink : public HandOffSink {
public:
    using Opener = std::function<bool(const QUrl&)>;
    // The opener hands a link to the desktop (QDesktopServices by default).
    explicit DesktopHandOffSink(Opener opener = {});
    ~DesktopHandOffSink() override;

    // Without waiting: a phone or message link counts as taken only when
    // the answer is already in and names a program.
    bool handOff(const QUrl& url) override;
    void handOffWhenReady(const QUrl& url, std::function<void(bool taken)> done) override;
    // Starts the questions for phone and message links.
    void prepare();

private:
    static bool isWebScheme(const QString& scheme);
    SchemeHandlerQuery& query(const QString& scheme);
    bool openNow(const QUrl& url);

    Opener opener_;
    QMutex mutex_;
    std::map<QString, std::unique_ptr<SchemeHandlerQuery>> queries_;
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
    // False when the link is refused or no program took it; true when one
    // did or, for a phone or message link whose program the desktop has not
    // named yet, when the link waits for that answer. `done`, when given,
    // learns on the UI thread whether a program took the link in the end.
    static bool open(const QString& url, std::function<void(bool taken)> done = {});
    // Opens the link; when it is refused or no program takes it, says so in
    // a toast over the view that names the number or the address (when
    // the desktop's answer comes, for a link that waits for it). While a
    // link waits for that answer, the busy wheel turns over the view's window.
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
