#pragma once
#include <memory>
#include <string>
#include <vector>

#include "localservice/business/DemoAccount.h"
#include "localservice/http/Deployment.h"
#include "localservice/http/HttpServer.h"

namespace localservice {

// Scripts of the business server live under this path.
inline constexpr char kBusinessBasePath[] = "/api/user2.0";

// The business server's routes: "balance.php" (signed with the mobile number,
// "soft-id" and the 3-character constant), "login.php" (mobile, softid,
// password), "getmsg.php" (mobile, type, softid), "call.php" (the call-back
// request, CallBackRoute) and "/echo", which answers any request with its
// own body.
class BusinessRoutes {
public:
    BusinessRoutes(Deployment deployment, std::shared_ptr<AccountBook> accounts);

    void install(HttpServer& server) const;

    // md5 of the named fields' values in order, then the constant.
    static bool signatureMatches(const RecordedRequest& request, const std::vector<std::string>& signedFields,
                                 const std::string& constant);

    const std::shared_ptr<AccountBook>& accounts() const { return accounts_; }

    // The notice "getmsg.php" gives for type "6" (the main tab screen's).
    static constexpr char kServiceNotice[] = "欢迎使用本地演示服务,直拨和回拨均可使用。";

private:
    Reply balance(const RecordedRequest& request) const;
    Reply login(const RecordedRequest& request) const;
    Reply getmsg(const RecordedRequest& request) const;

    Deployment deployment_;
    std::shared_ptr<AccountBook> accounts_;
};

// One line for main.cpp: the business routes on the given server.
void installBusinessRoutes(HttpServer& server, const Deployment& deployment,
                           std::shared_ptr<AccountBook> accounts = std::make_shared<AccountBook>());

}  // namespace localservice
