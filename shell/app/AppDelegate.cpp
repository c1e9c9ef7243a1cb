/*
 * Builds the window and runs the start-up: it resolves the business host, shows the launch screen,
 * requests the configuration with one retry, fetches the launch picture, and takes one position
 * fix once the configuration reply has been handled. Services come from the context given by the
 * program, or from the delegate's own process context when none is given. Blocking work runs on
 * the delegate's own thread pool, and its results come back to the main thread through queued
 * calls. The destructor waits for that pool. The launch screen later calls enterSoft, which picks
 * the main tabs or the binding screen from whether a login number is stored.
 */
#include "shell/app/AppDelegate.h"
#include "shell/calltime/CallTimeReport.h"
#include "shell/calltime/LogUpload.h"

#include "services/state/ProcessSources.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/HostResolver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SmsHandOff.h"
#include "platform/ui/UrlOpener.h"
#include "services/net/XmlDictionary.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/ServiceContext.h"
#include "shell/account/BangDing_ViewControl.h"
#include "shell/app/ConfigurationReply.h"
#include "shell/app/ConfigurationRequest.h"
#include "shell/app/MainViewController.h"
#include "shell/call/CallViewController.h"
#include "shell/call/CallType.h"
#include "shell/tabs/ViewController.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QImage>
#include <QThread>
#include <QThreadPool>

namespace {
// Read by shared(). As a QPointer it reads null once the delegate is destroyed, and the
// constructor overwrites it, so the delegate built last wins.
QPointer<AppDelegate> g_shared;
}  // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent),
      http_(new platform::HttpClient(this)),
      processContext_(std::make_unique<services::ServiceContext>(services::processSources())) {
    // Registered first, so the delegate can be reached through shared() as soon as it exists.
    g_shared = this;
    auto& lifecycle = platform::ui::AppLifecycle::instance();
    // Only activation and resigning do real work, running the call-time hooks and closing screens.
    // The other three lifecycle signals only log.
    connect(&lifecycle, &platform::ui::AppLifecycle::didBecomeActive, this, &AppDelegate::applicationDidBecomeActive);
    connect(&lifecycle, &platform::ui::AppLifecycle::willResignActive, this, &AppDelegate::applicationWillResignActive);
    connect(&lifecycle, &platform::ui::AppLifecycle::didEnterBackground, this,
            [] { qInfo() << "=====applicationDidEnterBackground====="; });
    connect(&lifecycle, &platform::ui::AppLifecycle::willEnterForeground, this,
            [] { qInfo() << "=====applicationWillEnterForeground====="; });
    connect(&lifecycle, &platform::ui::AppLifecycle::willTerminate, this,
            [] { qInfo() << "=====applicationWillTerminate====="; });
}

void AppDelegate::setServiceContext(const services::ServiceContext& context) {
    // Only a pointer is kept, so the context must outlive the delegate. The report is parented to
    // the delegate, and its two hooks replace any call-time pair installed earlier.
    context_ = &context;
    auto* callTime = new CallTimeReport(context, this);
    setCallTimeMeasurement([callTime] { callTime->applicationDidBecomeActive(); },
                           [callTime] { callTime->applicationWillResignActive(); });
}

const services::ServiceContext& AppDelegate::serviceContext() const {
    // A given context always wins. Otherwise the process context built in the constructor is used.
    return context_ ? *context_ : *processContext_;
}

AppDelegate::~AppDelegate() {
    // The ad client is detached first, so a reply arriving during teardown does not call into a
    // delegate being destroyed.
    if (adClient_) adClient_->setDelegate(nullptr);
    // Jobs on the pool hold references to the settings store and to the delegate's members, so
    // they must finish before anything is released.
    workers_.waitForDone();
    // Screens go before the window that shows them.
    window_.reset();
}

AppDelegate* AppDelegate::shared() {
    // Null before any delegate is built and after the last one is destroyed.
    return g_shared.data();
}

bool AppDelegate::didFinishLaunching() {
    // The stale call-time key is only cleared when a context has been given.
    if (context_) CallTimeReport::clearStaleKey(context_->settings());
    // Which programs take message and phone links is asked now, off the main
    // thread, so no screen waits for the desktop when it needs the answer.
    platform::ui::SmsHandOff::prepare();
    platform::ui::UrlOpener::prepare();
    // initNet runs before any request, so the fallback business address is already stored when the
    // first request needs it.
    initNet();

    window_ = std::make_unique<platform::ui::Window>();
    const services::ServiceContext& context = serviceContext();
    // The title is the bundle's software name, or "Phone" when the bundle has none.
    window_->setWindowTitle(context.soft(QString::fromLatin1(keys::soft::SoftName)).value_or(QStringLiteral("Phone")));
    // The launch screen calls enterSoft on this delegate once its delay is over.
    auto* launch = new MainViewController;
    launch->setDelegate(this);
    window_->setRootViewController(launch);
    window_->makeKeyAndVisible();

    context.diagnose(QStringLiteral("启动\n"));
    context.diagnose(QStringLiteral("%1\n").arg(context.signalStrength()));

    // Tag "1" marks the first attempt. A failure on it triggers exactly one retry, sent with tag
    // "2".
    getAllInfro(QStringLiteral("1"));

    adClient_ = new services::HttpForAgent(context, this);
    // requestForLauchAdv makes the delegate the ad client's delegate just before it sends, so the
    // reply reaches requestLuanchViewSuccess.
    requestForLauchAdv();

    // Set only once start-up has run. checkTheBestIpComplete passes it on to the log upload.
    blnFirstOpenApp_ = true;
    return true;
}

void AppDelegate::initNet() {
    auto& settings = serviceContext().settings();
    const QString requestIpKey = QString::fromLatin1(keys::RequsetIp);
    const QString fallback =
        serviceContext().deploy(QString::fromLatin1(keys::deploy::BusinessFallbackIp)).value_or(QString());
    // The fallback address is written at once, on the main thread. The worker overwrites it only
    // if the lookup succeeds.
    settings.setString(requestIpKey, services::BusinessRequest::baseAddressForHost(fallback));
    const QString host = serviceContext().deploy(QString::fromLatin1(keys::deploy::BusinessHost)).value_or(QString());
    // The lookup blocks, so it runs on a worker; until it answers, requests
    // go to the fallback address. The store outlives the worker, which the
    // delegate waits for when it goes.
    workers_.start([host, requestIpKey, &settings] {
        const QString address = getIPWithHostName(host);
        // An empty result means the lookup failed, and the fallback address then stays in place.
        if (!address.isEmpty())
            settings.setString(requestIpKey, services::BusinessRequest::baseAddressForHost(address));
    });
}

QString AppDelegate::getIPWithHostName(const QString& host) {
    return platform::ui::HostResolver::firstIPv4(host);
}

void AppDelegate::enterSoft() {
    // Only the key's presence is checked, so a stored but empty number still counts as bound.
    if (serviceContext().settings().contains(QString::fromLatin1(keys::LoginUserNumber))) {
        bandingSuccess();
    } else {
        logout();
    }
}

void AppDelegate::bandingSuccess() {
    serviceContext().log(QStringLiteral("======bandingSuccess=邦定成功，进入主界面====="));
    // The program's maker is used when one is set. Setting the new root replaces the binding
    // navigation or the launch screen.
    auto* main = mainTabsMaker_ ? mainTabsMaker_() : new ViewController;
    viewController_ = main;
    window_->setRootViewController(main);
}

void AppDelegate::logout() {
    serviceContext().log(QStringLiteral("======logout====邦定界面=="));
    auto* binding = new BangDing_ViewControl;
    binding->setDelegate(this);
    auto* nav = new platform::ui::NavigationController(binding);
    // loginNav_ is a QPointer, so it reads null once the navigation controller is destroyed.
    loginNav_ = nav;
    window_->setRootViewController(nav);
}

void AppDelegate::getAllInfro(const QString& tag) {
    // The request is built anew for each attempt, so a retry reads the settings as they stand at
    // that moment.
    const platform::HttpRequest request = ConfigurationRequest(serviceContext()).make(tag, kConfigTimeoutMs);
    // The signal is emitted before the send, once per attempt with that attempt's tag.
    emit configurationRequestSent(tag);
    http_->send(
        request, [this](const platform::HttpResponse& r) { requestAllInfroSuccess(r); },
        [this](const platform::HttpResponse& r) { requestAllInfroError(r); });
}

void AppDelegate::requestAllInfroError(const platform::HttpResponse& response) {
    qInfo() << "====requestAllInfroError====";
    // Trace: tag "1" fails, and a retry goes out with tag "2". If that one fails too, this branch
    // is skipped and the alert is shown. Any tag other than "1" goes straight to the alert.
    if (response.tag == QLatin1String("1")) {
        getAllInfro(QStringLiteral("2"));
        return;
    }
    auto* alert =
        new platform::ui::AlertView(QStringLiteral("提示"), QStringLiteral("网络连接超时"), QStringLiteral("确定"), {});
    // The alert reports a network timeout. It is tagged 200 and has no actions beyond its confirm
    // button.
    alert->setTag(200);
    alert->show();
}

void AppDelegate::requestAllInfroSuccess(const platform::HttpResponse& response) {
    const QString text = response.text();
    // The main-thread step checks this pointer, so a delegate destroyed in the meantime is simply
    // skipped.
    QPointer<AppDelegate> self(this);
    // The workers are waited for before the delegate goes, and the context outlives it.
    const ConfigurationReply reply(
        serviceContext(), services::GlobalVar::getFilePath(QString::fromLatin1(keys::files::ZhongzhuanUrlPlist)));
    // The job captures the reply by value, and the copy refers to the same context the delegate
    // uses.
    workers_.start([self, text, reply] {
        const ConfigurationReply::Outcome outcome = reply.apply(text);
        // Only Unreadable skips the location fix. An empty reply (NotCounted) still starts
        // location, as does an applied one.
        const bool startLocation = outcome != ConfigurationReply::Outcome::Unreadable;
        // The location service belongs to the main thread here.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, startLocation] {
                if (!self) return;
                if (startLocation) self->startLocation();
                emit self->configurationProcessed(startLocation);
            },
            Qt::QueuedConnection);
    });
}

void AppDelegate::startLocation() {
    // The provider and its connections are made only once. Later calls just restart updates, so no
    // duplicate connections pile up.
    if (!location_) {
        location_ = new platform::ui::LocationProvider(this);
        connect(location_, &platform::ui::LocationProvider::positionUpdated, this, &AppDelegate::onPosition);
        connect(location_, &platform::ui::LocationProvider::authorizationChanged, this,
                [](int status) { qInfo().noquote() << QStringLiteral("locationManager=====%1").arg(status); });
    }
    location_->startUpdatingLocation();
}

void AppDelegate::onPosition(const std::optional<platform::ui::Position>& position) {
    qInfo() << "location update" << (position ? "with a position" : "without a position");
    auto& state = services::GlobalVar::sharedInstance();
    // Millionths of a degree, cut toward zero.
    state.setLatitude(position ? static_cast<int>(position->latitude * 1000000.0) : 0);
    state.setLonggitude(position ? static_cast<int>(position->longitude * 1000000.0) : 0);
    // Updates stop after the first callback, whether or not it carried a position, so each start
    // yields one fix.
    location_->stopUpdatingLocation();
    emit positionStored();
}

void AppDelegate::requestForLauchAdv() {
    adClient_->setDelegate(this);
    adClient_->requestData(QStringLiteral("3"), QStringLiteral("getLaunchView"));
}

void AppDelegate::requestLuanchViewSuccess(const QString& reply) {
    QString error;
    const auto dictionary = services::XmlDictionary::parse(reply, &error);
    if (!dictionary) {
        qInfo().noquote() << "parseError=====" + error;
        return;
    }
    // Only a code of exactly "0" goes on. A missing code yields no value, which never equals "0".
    if (services::XmlDictionary::textAt(*dictionary, {"root", "ret", "code"}) != QStringLiteral("0")) return;
    // Once a picture has been kept (status "1"), no further download is made, so the first kept
    // picture stays.
    if (serviceContext().settings().string(QString::fromLatin1(keys::SaveImgStatus)) == QStringLiteral("1")) return;
    const QString address = services::HttpForAgent::pictureBaseAddress(serviceContext()) +
                            services::XmlDictionary::textAt(*dictionary, {"root", "ret", "url0"}).value_or(QString());
    loadLauch(address);
}

void AppDelegate::loadLauch(const QString& address) {
    // Fetched without holding up the start; the client lives and dies on the
    // main thread with this delegate, so a download still running at exit
    // is simply dropped.
    if (!launchHttp_) launchHttp_ = new platform::HttpClient(this);
    platform::HttpRequest request;
    request.method = platform::HttpRequest::Method::Get;
    request.url = address;
    launchHttp_->send(
        request,
        [this](const platform::HttpResponse& answer) {
            bool stored = false;
            // There are three checks. For example, a 200 reply carrying an HTML error page fails
            // to decode as an image, so nothing is stored.
            if (answer.status == 200 && !answer.body.isEmpty() && !QImage::fromData(answer.body).isNull()) {
                auto& defaults = serviceContext().settings();
                // The flag and the bytes are written together and then flushed, so the launch
                // screen finds both at its next load.
                defaults.setString(keys::SaveImgStatus, QStringLiteral("1"));
                defaults.setData(keys::LaunchData, answer.body);
                defaults.synchronize();
                stored = true;
            } else {
                qInfo() << "launch picture not kept: status" << answer.status;
            }
            emit launchDownloadFinished(stored);
        },
        [this](const platform::HttpResponse&) { emit launchDownloadFinished(false); });
}

void AppDelegate::checkTheBestIpComplete() {
    // Without a given context there is no log upload.
    if (!context_) return;
    // The uploader is created on the first call and reused afterwards.
    if (!logUpload_)
        logUpload_ = new LogUpload(
            *context_, services::GlobalVar::getFilePath(QString::fromLatin1(keys::files::ResultTxt)),
            platform::Paths::pathForResource(QString::fromLatin1(keys::files::ResultName), QStringLiteral("txt")),
            this);
    logUpload_->checkTheBestIpComplete(blnFirstOpenApp_);
}

void AppDelegate::setCallTimeMeasurement(std::function<void()> onBecomeActive, std::function<void()> onResignActive) {
    // Each call replaces both hooks. Either one may be empty.
    callTimeActive_ = std::move(onBecomeActive);
    callTimeResign_ = std::move(onResignActive);
}

void AppDelegate::applicationDidBecomeActive() {
    if (callTimeActive_) callTimeActive_();
    // Nothing is closed when the main tab screen does not exist.
    if (ViewController* main = ViewController::sharedInstance()) {
        // A direct call's screen stays: it is the only way to hang up the call
        // that goes on in the engine. A call-back's screen closes itself.
        auto* presented = main->presentedViewController();
        auto* call = qobject_cast<CallViewController*>(presented);
        // There are three cases. With nothing presented, nothing happens. A Direct call screen
        // stays open. A call-back call screen, or any other presented screen, is dismissed without
        // animation.
        if (presented && !(call && call->dialType() == CallType::Direct)) main->dismissViewController(false);
    }
}

void AppDelegate::applicationWillResignActive() {
    if (callTimeResign_) callTimeResign_();
}
