#include "platform/ui/UrlOpener.h"

#include "platform/ui/SchemeHandlerQuery.h"
#include "platform/ui/Toast.h"

#include <QDebug>
#include <QDesktopServices>
#include <atomic>
#include <map>
#include <memory>

namespace platform::ui {

namespace {

class SystemHandOffSink : public HandOffSink {
public:
    bool handOff(const QUrl& url) override {
        // The desktop starts its opener for any link and reports success even
        // when nothing then takes a phone or message link: for those the
        // registered program is looked up first.
        const QString scheme = url.scheme().toLower();
        if (!isWebScheme(scheme) && query(scheme).answer() != SchemeHandlerQuery::Answer::Registered) {
            qInfo().noquote() << "no program registered for" << scheme << "links";
            return false;
        }
        if (!QDesktopServices::openUrl(url)) {
            qInfo().noquote() << "no system handler took" << url.toString();
            return false;
        }
        return true;
    }

    void prepare() {
        for (const char* scheme : {"tel", "sms"}) query(QString::fromLatin1(scheme));
    }

private:
    static bool isWebScheme(const QString& scheme) {
        return scheme == QLatin1String("http") || scheme == QLatin1String("https");
    }

    // One query per scheme, asked once and kept.
    SchemeHandlerQuery& query(const QString& scheme) {
        QMutexLocker lock(&mutex_);
        auto& slot = queries_[scheme];
        if (!slot) slot = std::make_unique<SchemeHandlerQuery>(scheme);
        return *slot;
    }

    QMutex mutex_;
    std::map<QString, std::unique_ptr<SchemeHandlerQuery>> queries_;
};

std::atomic<HandOffSink*> g_sink{nullptr};

SystemHandOffSink& systemSink() {
    static SystemHandOffSink system;
    return system;
}

HandOffSink& currentSink() {
    HandOffSink* sink = g_sink.load();
    return sink ? *sink : systemSink();
}

}  // namespace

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

bool UrlOpener::open(const QString& text) {
    if (!canOpen(text)) {
        qWarning().noquote() << "refused to open link with scheme" << QUrl(text.trimmed()).scheme();
        return false;
    }
    return currentSink().handOff(QUrl(text.trimmed(), QUrl::StrictMode));
}

bool UrlOpener::openOrTell(const QString& url, QWidget* over) {
    if (open(url)) return true;
    Toast::show(notOpenedText(url), over);
    return false;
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
