#include "platform/web/WebPage.h"

#include "platform/core/WebAddress.h"

#include "platform/web/WebEngineSetup.h"

#include <QDebug>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

// The web engine's prebuilt library frees some of its objects with a sized
// delete of another type, which AddressSanitizer reports in every program
// that shows a page; the check stays on for everything else.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}

namespace platform::web {

namespace {
// The engine's net error codes (net_error_list.h).
constexpr int kNetAborted = -3;
constexpr int kNetTimedOut = -7;
constexpr int kNetConnectionClosed = -100;
constexpr int kNetConnectionReset = -101;
constexpr int kNetConnectionRefused = -102;
constexpr int kNetConnectionAborted = -103;
constexpr int kNetNameNotResolved = -105;
constexpr int kNetInternetDisconnected = -106;
constexpr int kNetConnectionTimedOut = -118;
constexpr int kNetAddressUnreachable = -109;
constexpr int kNetEmptyResponse = -324;
constexpr int kNetUnknownUrlScheme = -302;
constexpr int kNetInvalidUrl = -300;
constexpr int kNetDisallowedUrlScheme = -301;
constexpr int kNetUnsafePort = -312;
}  // namespace

int LoadOutcome::codeForEngineError(int engineCode) {
    switch (engineCode) {
    case kNetAborted:
        return kCancelled;
    case kNetTimedOut:
    case kNetConnectionTimedOut:
        return kTimedOut;
    case kNetNameNotResolved:
        return kCannotFindHost;
    case kNetConnectionRefused:
    case kNetAddressUnreachable:
    case kNetUnsafePort:
        return kCannotConnectToHost;
    case kNetConnectionClosed:
    case kNetConnectionReset:
    case kNetConnectionAborted:
    case kNetEmptyResponse:
        return kConnectionLost;
    case kNetInternetDisconnected:
        return kNotConnectedToInternet;
    case kNetInvalidUrl:
    case kNetUnknownUrlScheme:
    case kNetDisallowedUrlScheme:
        return kUnsupportedUrl;
    default:
        return engineCode < 0 ? engineCode : kUnknown;
    }
}

LoadOutcome LoadOutcome::from(const QWebEngineLoadingInfo& info) {
    LoadOutcome outcome;
    outcome.description = info.errorString();
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        outcome.kind = Kind::Started;
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        outcome.kind = Kind::Finished;
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        outcome.kind = Kind::Failed;
        outcome.code = kCancelled;
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            // The server answered; its error page is what the user sees.
            outcome.kind = Kind::Finished;
        } else {
            outcome.kind = Kind::Failed;
            outcome.code = codeForEngineError(info.errorCode());
        }
        break;
    }
    return outcome;
}

WebPage::WebPage(QWidget* parent) : QObject(parent) {
    WebEngineSetup::prepare();
    view_ = new QWebEngineView(parent);
    // As on the phone, a load that fails leaves an empty page, not the
    // engine's own error page: the screens tell the failure in their words.
    view_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(view_->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) { report(info); });
}

WebPage::~WebPage() = default;

QWidget* WebPage::view() const {
    return view_;
}

bool WebPage::isLoadableAddress(const QString& address) {
    return WebAddress::isWeb(address, QUrl::StrictMode);
}

void WebPage::loadAddress(const QString& address) {
    if (!isLoadableAddress(address)) {
        refuse(address);
        return;
    }
    view_->load(QUrl(address));
}

void WebPage::refuse(const QString& address) {
    qWarning().noquote() << "web page: address refused (only http and https are loaded):" << address;
    // Told after the caller's own statement, as a load that starts and
    // fails at once would be.
    QTimer::singleShot(0, this, [this] {
        ++activeLoads_;
        emit loadStarted();
        --activeLoads_;
        emit loadFailed(LoadOutcome::kUnsupportedUrl, QStringLiteral("unsupported address"));
    });
}

void WebPage::loadHtml(const QString& html, const QUrl& base) {
    view_->setHtml(html, base);
}

bool WebPage::canGoBack() const {
    return view_->history()->canGoBack();
}

void WebPage::goBack() {
    view_->back();
}

void WebPage::stop() {
    view_->stop();
}

void WebPage::reload() {
    // A load stopped before it showed anything left no page to reload:
    // its address is loaded again instead.
    if (lastStarted_.isValid() && lastStarted_ != lastFinished_)
        view_->load(lastStarted_);
    else
        view_->reload();
}

QUrl WebPage::url() const {
    return view_->url();
}

void WebPage::report(const QWebEngineLoadingInfo& info) {
    const LoadOutcome outcome = LoadOutcome::from(info);
    switch (outcome.kind) {
    case LoadOutcome::Kind::Started:
        lastStarted_ = info.url();
        ++activeLoads_;
        emit loadStarted();
        break;
    case LoadOutcome::Kind::Finished:
        lastFinished_ = info.url();
        if (activeLoads_ > 0) --activeLoads_;
        emit loadFinished();
        break;
    case LoadOutcome::Kind::Failed:
        if (activeLoads_ > 0) --activeLoads_;
        emit loadFailed(outcome.code, outcome.description);
        break;
    }
}

}  // namespace platform::web
