#pragma once
#include <memory>
#include <string>

#include "localservice/business/DemoAccount.h"
#include "localservice/http/Deployment.h"
#include "localservice/http/HttpServer.h"

namespace localservice {

// The account scripts beside the business server's:
// - "modipass.php" (mobile, softid signed): "1" and the demo password
//   changed when "oldpass" is right, else "0|原密码错误";
// - "recom.php" (mobile, softid signed): "1|推荐成功";
// - "getpass.php" under the public interface ("soft-public-interface-url"
//   + "/proxy.php"): a raw body "mobile=…&softid=…&KEY&md5=…&…" signed with
//   mobile, softid and the constant; "1" for the demo number, else "0|号码未注册".
// A bad signature gets "0|签名错误".
class AccountRoutes {
public:
    AccountRoutes(Deployment deployment, std::shared_ptr<AccountBook> accounts)
        : deployment_(std::move(deployment)), accounts_(std::move(accounts)) {}

    void install(HttpServer& server) const;

    // Where "getpass.php" is served for this deployment.
    static std::string recoveryPath(const Deployment& deployment);

private:
    Reply modipass(const RecordedRequest& request) const;
    Reply recom(const RecordedRequest& request) const;
    Reply getpass(const RecordedRequest& request) const;

    Deployment deployment_;
    std::shared_ptr<AccountBook> accounts_;
};

void installAccountRoutes(HttpServer& server, const Deployment& deployment, std::shared_ptr<AccountBook> accounts);

}  // namespace localservice
