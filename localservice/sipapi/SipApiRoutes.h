#pragma once
#include <memory>
#include <string>

#include "localservice/business/DemoAccount.h"
#include "localservice/http/Deployment.h"
#include "localservice/http/HttpServer.h"

namespace localservice {

inline constexpr char kSipApiPath[] = "/sipapi/sipapi.php";

// The direct-dial account server: a JSON body {"phone", "agentid", "md5"}
// (md5 of phone, agentid and the 11-character constant) answered with the
// subscriber's SIP account on the given SIP server, or a code other than 0.
class SipApiRoutes {
public:
    SipApiRoutes(Deployment deployment, std::shared_ptr<AccountBook> accounts, std::string sipHost, int sipPort);

    void install(HttpServer& server) const;
    Reply answer(const RecordedRequest& request) const;

private:
    Deployment deployment_;
    std::shared_ptr<AccountBook> accounts_;
    std::string sipHost_;
    int sipPort_;
};

void installSipApiRoutes(HttpServer& server, const Deployment& deployment, std::shared_ptr<AccountBook> accounts,
                         const std::string& sipHost, int sipPort);

}  // namespace localservice
