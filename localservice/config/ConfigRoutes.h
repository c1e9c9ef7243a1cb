#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "localservice/business/DemoAccount.h"
#include "localservice/http/Deployment.h"
#include "localservice/http/HttpServer.h"

namespace localservice {

// The configuration server at the path of "soft-exta-url": the XML request
// with "productid", "agentid", "platform" and "md5" (md5 of the product id,
// the certificate number, "iphone" and the 3-character constant) is
// answered with the service's settings under "Root" and "<rcode>0</rcode>";
// a request signed otherwise gets "<rcode>1</rcode>". The certificate
// number is empty, or the subscriber's once a bound phone sends it (with
// "agentAd" "1").
class ConfigRoutes {
public:
    explicit ConfigRoutes(Deployment deployment, std::shared_ptr<AccountBook> accounts = nullptr)
        : deployment_(std::move(deployment)),
          accounts_(accounts ? std::move(accounts) : std::make_shared<AccountBook>()) {}
    void install(HttpServer& server) const;

    // The demo settings, in reply order; hostPort is where the demo pages live.
    static std::vector<std::pair<std::string, std::string>> demoSettings(const std::string& hostPort);
    static std::string replyDocument(const std::vector<std::pair<std::string, std::string>>& settings);

private:
    Deployment deployment_;
    std::shared_ptr<AccountBook> accounts_;
};

void installConfigRoutes(HttpServer& server, const Deployment& deployment,
                         std::shared_ptr<AccountBook> accounts = nullptr);

}  // namespace localservice
