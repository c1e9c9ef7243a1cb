#include "localservice/sipapi/SipApiRoutes.h"

#include "localservice/http/BodyRules.h"
#include "localservice/http/Md5.h"
#include "localservice/sipapi/FlatJson.h"

namespace localservice {

namespace {
Reply refusal(int code, const std::string& message) {
    return Reply::json("{\"code\":" + std::to_string(code) + ",\"msg\":" + FlatJson::quote(message) + "}");
}
}  // namespace

SipApiRoutes::SipApiRoutes(Deployment deployment, std::shared_ptr<AccountBook> accounts, std::string sipHost,
                           int sipPort)
    : deployment_(std::move(deployment)),
      accounts_(std::move(accounts)),
      sipHost_(std::move(sipHost)),
      sipPort_(sipPort) {}

void SipApiRoutes::install(HttpServer& server) const {
    auto self = std::make_shared<SipApiRoutes>(*this);
    server.route(
        kSipApiPath, [self](const RecordedRequest& r) { return self->answer(r); }, "POST");
}

Reply SipApiRoutes::answer(const RecordedRequest& request) const {
    if (auto refusal = BodyRules::rawRefusal(request)) return *refusal;
    const auto members = FlatJson::parseObject(request.body);
    if (!members) return refusal(2, "请求格式错误");
    auto member = [&](const char* name) {
        const auto it = members->find(name);
        return it == members->end() ? std::string() : it->second;
    };
    const std::string phone = member("phone");
    if (member("md5") != md5Hex(phone + member("agentid") + deployment_.signKey11())) return refusal(3, "签名错误");
    if (!accounts_->knows(phone)) return refusal(1, "用户不存在");
    const DemoAccount account = accounts_->get();
    return Reply::json("{\"code\":0,\"msg\":\"ok\",\"sipphone\":" + FlatJson::quote(account.sipUser) +
                       ",\"sippwd\":" + FlatJson::quote(account.sipPassword) + ",\"ip\":" + FlatJson::quote(sipHost_) +
                       ",\"port\":" + std::to_string(sipPort_) + "}");
}

void installSipApiRoutes(HttpServer& server, const Deployment& deployment, std::shared_ptr<AccountBook> accounts,
                         const std::string& sipHost, int sipPort) {
    SipApiRoutes(deployment, std::move(accounts), sipHost, sipPort).install(server);
}

}  // namespace localservice
