#include "tests/support/BusinessServerPlace.h"

#include "platform/ui/Toast.h"
#include "services/state/GlobalVar.h"

#include <utility>

namespace test_support {

BusinessServerPlace::BusinessServerPlace(std::string serverName)
    : ownBundle_(std::make_unique<TestBundle>()), bundle(*ownBundle_), business(std::move(serverName)) {
    bundle.install();
    platform::ui::Toast::clearShownTexts();
}

BusinessServerPlace::BusinessServerPlace(TestBundle& processBundle, std::string serverName)
    : bundle(processBundle), business(std::move(serverName)) {
    platform::ui::Toast::clearShownTexts();
}

BusinessServerPlace::~BusinessServerPlace() {
    business.stop();
}

QString BusinessServerPlace::base() const {
    return QString::fromStdString(business.baseUrl());
}

std::string BusinessServerPlace::path(const char* script) {
    return std::string(localservice::kBusinessBasePath) + "/" + script;
}

void BusinessServerPlace::routeBusiness() {
    deployment = localservice::Deployment::load(bundle.bundleDir().toStdString());
    localservice::installBusinessRoutes(business, deployment, accounts);
}

::testing::AssertionResult BusinessServerPlace::startBusiness(const std::string& host, int port) {
    const bool started = business.start(host, port);
    services::GlobalVar::sharedInstance().setRequestIp(base() + QString::fromLatin1(localservice::kBusinessBasePath));
    if (started) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << business.name() << " server could not take " << host << ":" << port;
}

}  // namespace test_support
