#include "localservice/config/ConfigRoutes.h"

#include "localservice/http/BodyRules.h"
#include "localservice/http/Md5.h"
#include "localservice/http/XmlText.h"

namespace localservice {

std::vector<std::pair<std::string, std::string>> ConfigRoutes::demoSettings(const std::string& hostPort) {
    const std::string site = "http://" + hostPort;
    // Addresses carry raw "&" as the service has always sent them.
    return {
        {"phone", "4006001234"},
        // The application adds "?jd=..&wd=.." itself, so the address has no query.
        {"vipurl", "会员专区@" + site + "/vip/index.html"},
        {"uploadlog", "0"},
        {"share", "我在用Brevin电话打电话，通话清晰又实惠，下载地址：" + site + "/download/index.html"},
        {"officeweb", site + "/index.html?from=app&v=1"},
        {"baoyue", "0"},
        {"bycontent", "包月套餐：每月30元，国内通话不限时。"},
        {"subtitle", "1"},
        {"agentAd", "0"},
        {"multiAgent", "1"},
        {"showMin", "1"},
        {"recharge", "1"},
        {"openFlow", "1"},
        {"rate", "0.10"},
        {"qrcode", site + "/adpic/qrcode.png"},
        {"changeFlow", "1"},
        {"transitAddress", hostPort + "|" + hostPort},
    };
}

std::string ConfigRoutes::replyDocument(const std::vector<std::pair<std::string, std::string>>& settings) {
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><rcode>0</rcode>";
    for (const auto& [name, value] : settings) body += "<" + name + ">" + value + "</" + name + ">";
    return body + "</Root>";
}

void ConfigRoutes::install(HttpServer& server) const {
    const std::string path = XmlText::pathOf(deployment_.softValue("soft-exta-url"), "/api/config/getconfig.php");
    const Deployment deployment = deployment_;
    const std::shared_ptr<AccountBook> accounts = accounts_;
    server.route(
        path,
        [deployment, accounts](const RecordedRequest& request) {
            if (auto refusal = BodyRules::rawRefusal(request)) return *refusal;
            const std::string product = XmlText::elementText(request.body, "productid");
            const std::string md5 = XmlText::elementText(request.body, "md5");
            const auto signedWith = [&](const std::string& certNum) {
                return md5 == md5Hex(product + certNum + "iphone" + deployment.signKey3());
            };
            if (product.empty() || !(signedWith("") || signedWith(accounts->get().certNum)) ||
                XmlText::elementText(request.body, "platform") != "iphone") {
                return Reply::xml("<Root><rcode>1</rcode><msg>签名错误</msg></Root>");
            }
            return Reply::xml(replyDocument(demoSettings(request.localAddr + ":" + std::to_string(request.localPort))));
        },
        "POST");
}

void installConfigRoutes(HttpServer& server, const Deployment& deployment, std::shared_ptr<AccountBook> accounts) {
    ConfigRoutes(deployment, std::move(accounts)).install(server);
}

}  // namespace localservice
