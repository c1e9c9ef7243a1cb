#include "localservice/business/BusinessRoutes.h"

#include "localservice/business/CallBackRoute.h"
#include "localservice/business/InformationPages.h"
#include "localservice/http/BodyRules.h"
#include "localservice/http/Md5.h"

namespace localservice {

BusinessRoutes::BusinessRoutes(Deployment deployment, std::shared_ptr<AccountBook> accounts)
    : deployment_(std::move(deployment)), accounts_(std::move(accounts)) {}

void BusinessRoutes::install(HttpServer& server) const {
    // Routes copy what they need; the server may outlive this object.
    auto self = std::make_shared<BusinessRoutes>(*this);
    server.route(
        std::string(kBusinessBasePath) + "/balance.php", [self](const RecordedRequest& r) { return self->balance(r); },
        "POST");
    server.route(
        std::string(kBusinessBasePath) + "/login.php", [self](const RecordedRequest& r) { return self->login(r); },
        "POST");
    server.route(
        std::string(kBusinessBasePath) + "/getmsg.php", [self](const RecordedRequest& r) { return self->getmsg(r); },
        "POST");
    server.route(std::string(kBusinessBasePath) + "/call.php", CallBackRoute(deployment_, accounts_), "POST");
    server.route("/echo", [](const RecordedRequest& r) {
        Reply reply = Reply::text(r.body);
        if (auto type = r.header("Content-Type")) reply.contentType = *type;
        return reply;
    });
}

bool BusinessRoutes::signatureMatches(const RecordedRequest& request, const std::vector<std::string>& signedFields,
                                      const std::string& constant) {
    std::string joined;
    for (const auto& name : signedFields) joined += request.fieldOr(name);
    return request.fieldOr("md5") == md5Hex(joined + constant);
}

Reply BusinessRoutes::balance(const RecordedRequest& request) const {
    if (auto refusal = BodyRules::formRefusal(request)) return *refusal;
    if (!signatureMatches(request, {"mobile", "softid"}, deployment_.signKey3())) return Reply::text("0|签名错误");
    const DemoAccount account = accounts_->get();
    if (request.fieldOr("mobile") != account.number || request.fieldOr("account") != account.accountNumber)
        return Reply::text("0|账户不存在");
    return Reply::text("1|" + account.balance + "|" + account.expiry);
}

Reply BusinessRoutes::login(const RecordedRequest& request) const {
    if (auto refusal = BodyRules::formRefusal(
            request, {"mobile", "password", "platform", "softid", "version", "md5", "model", "multiAgent", "apn"}))
        return *refusal;
    if (!signatureMatches(request, {"mobile", "softid", "password"}, deployment_.signKey3()))
        return Reply::text("0|签名错误");
    const DemoAccount account = accounts_->get();
    if (request.fieldOr("mobile") != account.number || request.fieldOr("password") != account.password)
        return Reply::text("0|手机号码或密码错误");
    return Reply::text("1|" + account.accountNumber + "|" + account.certNum);
}

Reply BusinessRoutes::getmsg(const RecordedRequest& request) const {
    if (auto refusal =
            BodyRules::formRefusal(request, {"mobile", "softid", "type", "md5", "multiAgent", "apn", "version"}))
        return *refusal;
    if (!signatureMatches(request, {"mobile", "type", "softid"}, deployment_.signKey3()))
        return Reply::text("0|签名错误");
    if (request.fieldOr("type") == "6") return Reply::text(std::string("1|") + kServiceNotice);
    if (const auto page = informationPageText(request.fieldOr("type"))) return Reply::text("1|" + *page);
    return Reply::text("0|暂无信息");
}

void installBusinessRoutes(HttpServer& server, const Deployment& deployment, std::shared_ptr<AccountBook> accounts) {
    BusinessRoutes(deployment, std::move(accounts)).install(server);
}

}  // namespace localservice
