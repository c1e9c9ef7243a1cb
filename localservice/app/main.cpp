// The service's servers played on loopback: started with the demo, stopped by
// SIGINT or SIGTERM.
//   localservice [--bundle DIR] [--host ADDR] [--business-port N] [--sipapi-port N]
//                [--sip-port N] [--line-port N] [--sip-account USER:PASSWORD]... [--call-hangup-after SECONDS]
// Calls to any number ring (180), are answered after about 2 s with G.729A,
// have their audio echoed, and are hung up by the service after the given
// time (0: never).
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "localservice/account/AccountRoutes.h"
#include "localservice/ad/AdRoutes.h"
#include "localservice/lookup/LineServer.h"
#include "localservice/lookup/LookupRoutes.h"
#include "localservice/business/BusinessRoutes.h"
#include "localservice/calltime/CallTimeRoutes.h"
#include "localservice/config/ConfigRoutes.h"
#include "localservice/pay/PayRoutes.h"
#include "localservice/sipapi/SipApiRoutes.h"
#include "localservice/update/UpdateRoutes.h"
#include "localservice/web/WebSiteRoutes.h"
#include "localservice/http/Deployment.h"
#include "localservice/http/ServiceRunner.h"
#include "localservice/sip/SipCallPeer.h"
#include "localservice/sip/SipTestService.h"

namespace {

struct Options {
    std::string bundleDir;
    std::string host = "127.0.0.1";
    int businessPort = 8008;  // business, information, call-time, pay, configuration, ad, update
    int sipapiPort = 8881;    // direct-dial account server
    int sipPort = 5060;       // SIP registrar (UDP), plain or "KS" framed
    int linePort = 8181;      // the one-line JSON service (TCP)
    std::vector<std::pair<std::string, std::string>> sipAccounts;
    int callHangupAfter = 0;  // seconds; 0: the service never hangs up
};

bool parse(int argc, char** argv, Options& options) {
    const char* env = std::getenv("PHONE_BUNDLE_DIR");
    options.bundleDir = env && *env ? env : PHONE_BUNDLE_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (arg == "--bundle")
            options.bundleDir = value;
        else if (arg == "--host")
            options.host = value;
        else if (arg == "--business-port")
            options.businessPort = std::atoi(value.c_str());
        else if (arg == "--sipapi-port")
            options.sipapiPort = std::atoi(value.c_str());
        else if (arg == "--sip-port")
            options.sipPort = std::atoi(value.c_str());
        else if (arg == "--line-port")
            options.linePort = std::atoi(value.c_str());
        else if (arg == "--call-hangup-after")
            options.callHangupAfter = std::atoi(value.c_str());
        else if (arg == "--sip-account" && value.find(':') != std::string::npos)
            options.sipAccounts.emplace_back(value.substr(0, value.find(':')), value.substr(value.find(':') + 1));
        else
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: localservice [--bundle DIR] [--host ADDR] [--business-port N] "
                     "[--sipapi-port N] [--sip-port N] [--line-port N] [--sip-account USER:PASSWORD] "
                     "[--call-hangup-after SECONDS]\n";
        return 2;
    }

    // Wait for the stop signals in this thread only; the servers' threads
    // inherit the mask and never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    const auto deployment = localservice::Deployment::load(options.bundleDir, &error);
    if (!error.empty()) std::cerr << "localservice: " << error << "\n";

    localservice::ServiceRunner runner;
    auto& port8008 = runner.server(options.host, options.businessPort);
    // One line per role.
    // One demo subscriber for every role: it binds, and its SIP account registers.
    auto accounts = std::make_shared<localservice::AccountBook>();
    localservice::installBusinessRoutes(port8008, deployment, accounts);
    localservice::installConfigRoutes(port8008, deployment, accounts);
    localservice::installAccountRoutes(port8008, deployment, accounts);
    localservice::installLookupRoutes(port8008);
    // The pay host and the business server are both this address here.
    localservice::installPayRoutes(port8008, port8008, deployment, accounts);
    localservice::installAdRoutes(port8008, deployment);
    localservice::installUpdateRoutes(port8008, deployment);
    localservice::installWebSiteRoutes(port8008, deployment);
    localservice::installCallTimeRoutes(port8008, deployment);
    localservice::installSipApiRoutes(runner.server(options.host, options.sipapiPort), deployment, accounts,
                                      options.host, options.sipPort);

    if (!runner.startAll(&error)) {
        std::cerr << "localservice: " << error << "\n";
        return 1;
    }
    for (const auto& server : runner.servers())
        std::cout << "localservice: listening on " << server->baseUrl() << std::endl;
    localservice::LineServer lineService;
    if (!lineService.start(options.host, options.linePort)) {
        std::cerr << "localservice: cannot listen on tcp " << options.host << ":" << options.linePort
                  << " (line service)\n";
        runner.stopAll();
        return 1;
    }
    std::cout << "localservice: line service on tcp://" << options.host << ":" << lineService.port() << std::endl;

    // The registrar's realm is the host the phone is given as SIP server.
    sipservice::SipTestService sip({options.host, options.sipPort, options.host, 300});
    sip.addAccount(accounts->get().sipUser, accounts->get().sipPassword);
    for (const auto& [user, password] : options.sipAccounts) sip.addAccount(user, password);
    sipservice::SipCallPeer::Options callOptions;
    callOptions.answerDelay = std::chrono::seconds(2);
    callOptions.hangupAfter = std::chrono::seconds(options.callHangupAfter);
    callOptions.rtpAddress = options.host;
    sipservice::SipCallPeer calls(sip, callOptions);
    if (!calls.start()) {
        std::cerr << "localservice: cannot open the call audio socket on " << options.host << "\n";
        runner.stopAll();
        return 1;
    }
    if (!sip.start()) {
        std::cerr << "localservice: cannot listen on udp " << options.host << ":" << options.sipPort << " (SIP)\n";
        runner.stopAll();
        return 1;
    }
    std::cout << "localservice: SIP on udp://" << options.host << ":" << sip.port() << std::endl;
    // Every server is up: whoever starts the service waits for this line.
    std::cout << "localservice: ready" << std::endl;

    // Tells once when the demo user's SIP account has registered, so a demo
    // or a test watching the output knows the phone is reachable.
    const std::string demoSipUser = accounts->get().sipUser;
    bool toldRegistered = false;
    const timespec tick{0, 200 * 1000 * 1000};
    while (sigtimedwait(&stopSignals, nullptr, &tick) < 0) {
        if (!toldRegistered && sip.isRegistered(demoSipUser)) {
            toldRegistered = true;
            std::cout << "localservice: SIP user " << demoSipUser << " registered" << std::endl;
        }
    }
    std::cout << "localservice: stopping" << std::endl;
    calls.stop();
    sip.stop();
    runner.stopAll();
    return 0;
}
