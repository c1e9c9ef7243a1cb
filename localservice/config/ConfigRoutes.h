#pragma once
#include <map>
#include <string>
#include <vector>

#include "localservice/http/Deployment.h"
#include "localservice/http/HttpServer.h"

namespace localservice {

// The configuration server at the path of "soft-exta-url": the XML request
// with "productid", "agentid", "platform" and "md5" (md5 of the product id,
// an empty certificate number, "iphone" and the 3-character constant) is
// answered with the service's settings under "Root" and "<rcode>0</rcode>";
// a request signed otherwise gets "<rcode>1</rcode>".
class ConfigRoutes {
public:
    explicit ConfigRoutes(Deployment deployment) : deployment_(std::move(deployment)) {}
    void install(HttpServer& server) const;

    // The demo settings, in reply order; hostPort is where the demo pages live.
    static std::vector<std::pair<std::string, std::string>> demoSettings(const std::string& hostPort);
    static std::string replyDocument(const std::vector<std::pair<std::string, std::string>>& settings);

private:
    Deployment deployment_;
};

void installConfigRoutes(HttpServer& server, const Deployment& deployment);

}  // namespace localservice
