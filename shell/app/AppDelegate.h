#pragma once
#include "platform/core/HttpClient.h"
#include "platform/ui/LocationProvider.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "services/net/HttpForAgent.h"
#include "shell/account/BandingDelegate.h"
#include "shell/app/EnterSoftDelegate.h"
#include "shell/tabs/ViewController.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <functional>
#include <memory>

class LogUpload;
namespace services {
class ServiceContext;
}

// Owns the window and decides its root: the launch screen at start, then the
// main tab screen with a bound account or the binding screen without one.
// Sends the configuration request and the launch-picture request at start,
// takes one position after the configuration, and carries the lifecycle
// handlers.
class AppDelegate : public QObject,
                    public EnterSoftDelegate,
                    public BandingDelegate,
                    public services::requestForAgentDelegate {
    Q_OBJECT
public:
    static constexpr int kConfigTimeoutMs = 30000;

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The application delegate of this process, or nothing.
    static AppDelegate* shared();

    // The start-up sequence; returns true.
    bool didFinishLaunching();

    void initNet();
    static QString getIPWithHostName(const QString& host);

    // What builds the main tab screen with the parts it starts (the
    // program's assembly); without one the screen only draws its tabs.
    void setMainTabsMaker(std::function<ViewController*()> maker) { mainTabsMaker_ = std::move(maker); }
    // The context its jobs run on (the configuration, the launch picture,
    // the call-time report, the log upload), given by the program before the
    // launch; it measures the call time of call-backs from then on. Without
    // one the call-time report and the log upload do not run, and the others
    // run on the process's own settings and bundle.
    void setServiceContext(const services::ServiceContext& context);
    const services::ServiceContext& serviceContext() const;

    void enterSoft() override;
    void bandingSuccess() override;
    void logout();

    void getAllInfro(const QString& tag);
    void requestAllInfroSuccess(const platform::HttpResponse& response);
    void requestAllInfroError(const platform::HttpResponse& response);

    void requestForLauchAdv();
    void requestLuanchViewSuccess(const QString& reply) override;
    // Downloads on a thread of its own; keeps the bytes only when they are an
    // HTTP 200 picture (an error page would otherwise be shown for ever).
    void loadLauch(const QString& address);

    platform::ui::Window* window() const { return window_.get(); }
    ViewController* viewController() const { return viewController_; }
    platform::ui::NavigationController* loginNav() const { return loginNav_; }
    bool blnFirstOpenApp() const { return blnFirstOpenApp_; }
    services::HttpForAgent* adClient() const { return adClient_; }
    bool isConfigurationLoading() const { return http_->pendingCount() > 0; }

    // The call-time measurement runs on activation and on resigning; its
    // owner installs it here.
    void setCallTimeMeasurement(std::function<void()> onBecomeActive, std::function<void()> onResignActive);

    // Uploads the diagnostic file on the first start when the configuration
    // asks for it; nothing calls it yet.
    void checkTheBestIpComplete();

signals:
    // Observable steps: each configuration attempt with its tag, the end of
    // the reply's processing, and the end of a launch-picture download.
    void configurationRequestSent(const QString& tag);
    void configurationProcessed(bool locationStarted);
    void launchDownloadFinished(bool stored);
    void positionStored();

private:
    void startLocation();
    void onPosition(const std::optional<platform::ui::Position>& position);
    void applicationDidBecomeActive();
    void applicationWillResignActive();

    std::unique_ptr<platform::ui::Window> window_;
    QPointer<ViewController> viewController_;
    QPointer<platform::ui::NavigationController> loginNav_;
    bool blnFirstOpenApp_ = false;
    platform::HttpClient* http_ = nullptr;
    services::HttpForAgent* adClient_ = nullptr;
    platform::ui::LocationProvider* location_ = nullptr;
    // Background work of this delegate (host lookup, reply processing, the
    // picture download); waited for when the delegate goes.
    QThreadPool workers_;
    platform::HttpClient* launchHttp_ = nullptr;                // the launch picture's download
    const services::ServiceContext* context_ = nullptr;         // given
    std::unique_ptr<services::ServiceContext> processContext_;  // until one is given
    LogUpload* logUpload_ = nullptr;
    std::function<void()> callTimeActive_;
    std::function<void()> callTimeResign_;
    std::function<ViewController*()> mainTabsMaker_;
};
