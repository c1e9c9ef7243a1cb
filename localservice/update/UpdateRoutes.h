#pragma once
#include <string>

#include "localservice/http/Deployment.h"
#include "localservice/http/HttpServer.h"

namespace localservice {

// The update server at the path of "soft-update-url": the XML request with
// "productid", "platform" and "version". A version other than the newest
// (the bundle's "soft-version" unless given) is offered the newer one with
// "<code>0</code>" and the download page between "<url>" and "</url>";
// the newest version gets "<code>1</code>". Also serves the download page.
class UpdateRoutes {
public:
    explicit UpdateRoutes(Deployment deployment, std::string newestVersion = {});
    void install(HttpServer& server) const;

    std::string replyFor(const std::string& version, const std::string& hostPort) const;

private:
    Deployment deployment_;
    std::string newest_;
};

void installUpdateRoutes(HttpServer& server, const Deployment& deployment);

}  // namespace localservice
