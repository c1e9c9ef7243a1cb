#include "localservice/account/AccountRoutes.h"

#include "localservice/business/BusinessRoutes.h"
#include "localservice/http/BodyRules.h"
#include "localservice/http/FormCodec.h"
#include "localservice/http/Md5.h"
#include "localservice/http/XmlText.h"

namespace localservice {

void AccountRoutes::install(HttpServer& server) const {
    auto self = std::make_shared<AccountRoutes>(*this);
    server.route(
        std::string(kBusinessBasePath) + "/modipass.php",
        [self](const RecordedRequest& r) { return self->modipass(r); }, "POST");
    server.route(
        std::string(kBusinessBasePath) + "/recom.php", [self](const RecordedRequest& r) { return self->recom(r); },
        "POST");
    server.route(
        recoveryPath(deployment_), [self](const RecordedRequest& r) { return self->getpass(r); }, "POST");
}

std::string AccountRoutes::recoveryPath(const Deployment& deployment) {
    return XmlText::pathOf(deployment.softValue("soft-public-interface-url"), "/public") + "/proxy.php/getpass.php";
}

Reply AccountRoutes::modipass(const RecordedRequest& request) const {
    if (auto refusal = BodyRules::formRefusal(
            request, {"softid", "mobile", "oldpass", "newpass", "md5", "multiAgent", "apn", "version"}))
        return *refusal;
    if (!BusinessRoutes::signatureMatches(request, {"mobile", "softid"}, deployment_.signKey3()))
        return Reply::text("0|签名错误");
    DemoAccount account = accounts_->get();
    if (request.fieldOr("mobile") != account.number) return Reply::text("0|账户不存在");
    if (request.fieldOr("oldpass") != account.password) return Reply::text("0|原密码错误");
    account.password = request.fieldOr("newpass");
    accounts_->set(account);
    return Reply::text("1");
}

Reply AccountRoutes::recom(const RecordedRequest& request) const {
    if (auto refusal =
            BodyRules::formRefusal(request, {"softid", "mobile", "friend", "md5", "multiAgent", "apn", "version"}))
        return *refusal;
    if (!BusinessRoutes::signatureMatches(request, {"mobile", "softid"}, deployment_.signKey3()))
        return Reply::text("0|签名错误");
    return Reply::text("1|推荐成功");
}

Reply AccountRoutes::getpass(const RecordedRequest& request) const {
    if (auto refusal = BodyRules::rawRefusal(request)) return *refusal;
    // The body is a form without its content type; the signing constant
    // travels in it as a bare token.
    std::string mobile, softid, md5;
    bool constantPresent = false;
    for (const auto& [name, value] : FormCodec::decode(request.body)) {
        if (name == "mobile")
            mobile = value;
        else if (name == "softid")
            softid = value;
        else if (name == "md5")
            md5 = value;
        else if (name == deployment_.signKey3() && value.empty())
            constantPresent = true;
    }
    if (!constantPresent || md5 != md5Hex(mobile + softid + deployment_.signKey3())) return Reply::text("0|签名错误");
    if (!accounts_->knows(mobile)) return Reply::text("0|号码未注册");
    return Reply::text("1");
}

void installAccountRoutes(HttpServer& server, const Deployment& deployment, std::shared_ptr<AccountBook> accounts) {
    AccountRoutes(deployment, std::move(accounts)).install(server);
}

}  // namespace localservice
