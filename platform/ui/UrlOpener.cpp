#include "platform/ui/UrlOpener.h"

#include <QDebug>
#include <QDesktopServices>
#include <atomic>

namespace platform::ui {

namespace {

class SystemHandOffSink : public HandOffSink {
public:
    void handOff(const QUrl& url) override {
        if (!QDesktopServices::openUrl(url)) {
            qInfo().noquote() << "no system handler took" << url.toString();
        }
    }
};

std::atomic<HandOffSink*> g_sink{nullptr};

HandOffSink& currentSink() {
    static SystemHandOffSink system;
    HandOffSink* sink = g_sink.load();
    return sink ? *sink : system;
}

}  // namespace

void RecordingHandOffSink::handOff(const QUrl& url) {
    QMutexLocker lock(&mutex_);
    urls_.append(url);
}

QList<QUrl> RecordingHandOffSink::urls() const {
    QMutexLocker lock(&mutex_);
    return urls_;
}

void RecordingHandOffSink::clear() {
    QMutexLocker lock(&mutex_);
    urls_.clear();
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
    currentSink().handOff(QUrl(text.trimmed(), QUrl::StrictMode));
    return true;
}

void UrlOpener::setSink(HandOffSink* sink) {
    g_sink = sink;
}

}  // namespace platform::ui
