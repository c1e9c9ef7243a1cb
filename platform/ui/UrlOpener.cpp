#include "platform/ui/UrlOpener.h"

#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SchemeHandlerQuery.h"
#include "platform/ui/Toast.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QPointer>
#include <atomic>
#include <memory>
#include <optional>

namespace platform::ui {

namespace {

std::atomic<HandOffSink*> g_sink{nullptr};

DesktopHandOffSink& systemSink() {
    static DesktopHandOffSink system;
    return system;
}

HandOffSink& currentSink() {
    HandOffSink* sink = g_sink.load();
    return sink ? *sink : systemSink();
}

}  // namespace

DesktopHandOffSink::DesktopHandOffSink(Opener opener) : opener_(std::move(opener)) {
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

DesktopHandOffSink::~DesktopHandOffSink() = default;

bool DesktopHandOffSink::isWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

SchemeHandlerQuery& DesktopHandOffSink::query(const QString& scheme) {
    QMutexLocker lock(&mutex_);
    auto& slot = queries_[scheme];
    if (!slot) slot = std::make_unique<SchemeHandlerQuery>(scheme);
    return *slot;
}

bool DesktopHandOffSink::openNow(const QUrl& url) {
    if (opener_(url)) return true;
    qInfo().noquote() << "no system handler took" << url.toString();
    return false;
}

bool DesktopHandOffSink::handOff(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!isWebScheme(scheme) && query(scheme).answer() != SchemeHandlerQuery::Answer::Registered) {
        qInfo().noquote() << "no program known for" << scheme << "links";
        return false;
    }
    return openNow(url);
}

void DesktopHandOffSink::handOffWhenReady(const QUrl& url, std::function<void(bool taken)> done) {
    const QString scheme = url.scheme().toLower();
    if (isWebScheme(scheme)) {
        done(openNow(url));
        return;
    }
    // The link goes even when the screen that asked has gone meanwhile.
    query(scheme).whenAnswered(QCoreApplication::instance(),
                               [this, url, scheme, done = std::move(done)](SchemeHandlerQuery::Answer answer) {
                                   if (answer != SchemeHandlerQuery::Answer::Registered) {
                                       qInfo().noquote() << "no program registered for" << scheme << "links";
                                       done(false);
                                       return;
                                   }
                                   done(openNow(url));
                               });
}

void DesktopHandOffSink::prepare() {
    for (const char* scheme : {"tel", "sms"}) query(QString::fromLatin1(scheme));
}

bool RecordingHandOffSink::handOff(const QUrl& url) {
    QMutexLocker lock(&mutex_);
    urls_.append(url);
    return accepts_;
}

QList<QUrl> RecordingHandOffSink::urls() const {
    QMutexLocker lock(&mutex_);
    return urls_;
}

void RecordingHandOffSink::clear() {
    QMutexLocker lock(&mutex_);
    urls_.clear();
}

void RecordingHandOffSink::setAccepts(bool accepts) {
    QMutexLocker lock(&mutex_);
    accepts_ = accepts;
}

bool UrlOpener::canOpen(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("tel") || scheme == QLatin1String("sms")) {
        return true;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return !url.host().isEmpty();
    }
    return false;
}

bool UrlOpener::open(const QString& text, std::function<void(bool taken)> done) {
    if (!canOpen(text)) {
        qWarning().noquote() << "refused to open link with scheme" << QUrl(text.trimmed()).scheme();
        if (done) done(false);
        return false;
    }
    // Told at once by most sinks; later for a link that waits for the desktop.
    auto outcome = std::make_shared<std::optional<bool>>();
    currentSink().handOffWhenReady(QUrl(text.trimmed(), QUrl::StrictMode), [outcome, done](bool taken) {
        *outcome = taken;
        if (done) done(taken);
    });
    return outcome->value_or(true);
}

bool UrlOpener::openOrTell(const QString& url, QWidget* over) {
    QPointer<QWidget> where(over);
    // The link may wait for the desktop to name the program that takes it:
    // the busy wheel turns over the window until the answer comes. A link
    // taken or refused at once shows none.
    struct Waiting {
        bool answered = false;
        QPointer<ProgressOverlay> wheel;
    };
    auto waiting = std::make_shared<Waiting>();
    const bool opened = open(url, [url, where, waiting](bool taken) {
        waiting->answered = true;
        if (waiting->wheel) waiting->wheel->hideOverlay(false);
        if (!taken) Toast::show(notOpenedText(url), where.data());
    });
    if (!waiting->answered && over) waiting->wheel = ProgressOverlay::showOn(over->window(), QString());
    return opened;
}

QString UrlOpener::notOpenedText(const QString& text) {
    const QString link = text.trimmed();
    const int colon = link.indexOf(QLatin1Char(':'));
    const QString scheme = colon > 0 ? link.left(colon).toLower() : QString();
    if (scheme == QLatin1String("tel")) {
        return QStringLiteral("没有可以拨打 %1 的程序").arg(link.mid(colon + 1));
    }
    if (scheme == QLatin1String("sms")) {
        QString number = link.mid(colon + 1);
        while (number.startsWith(QLatin1Char('/'))) number.remove(0, 1);
        return QStringLiteral("没有可以给 %1 发短信的程序").arg(number);
    }
    return QStringLiteral("没有可以打开 %1 的程序").arg(link);
}

void UrlOpener::prepare() {
    systemSink().prepare();
}

void UrlOpener::setSink(HandOffSink* sink) {
    g_sink = sink;
}

}  // namespace platform::ui
