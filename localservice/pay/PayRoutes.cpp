/*
 * Answers the demo recharge scripts: each handler first checks the request signature with
 * BusinessRoutes::signatureMatches and the deployment's signKey3(), then checks fields against the
 * shared AccountBook and replies with pipe-separated text, "1|" on success and "0|" with a message
 * on failure. The install methods copy the object into a shared pointer held by the route lambdas,
 * and all copies share one AccountBook.
 */
#include "localservice/pay/PayRoutes.h"

#include "localservice/business/BusinessRoutes.h"
#include "localservice/sipapi/FlatJson.h"

#include <cstdlib>

namespace localservice {

namespace {

bool refusedCard(const std::string& card) {
    // An empty card is not refused here; the callers reject empty values separately.
    return !card.empty() && card.front() == '0';
}

}  // namespace

PayRoutes::PayRoutes(Deployment deployment, std::shared_ptr<AccountBook> accounts)
    : deployment_(std::move(deployment)), accounts_(std::move(accounts)) {}

void PayRoutes::installBusiness(HttpServer& business) const {
    // The copy lets the routes outlive the local PayRoutes that installPayRoutes builds and drops.
    auto self = std::make_shared<PayRoutes>(*this);
    business.route(
        std::string(kBusinessBasePath) + "/pay.php", [self](const RecordedRequest& r) { return self->cardRecharge(r); },
        "POST");
}

void PayRoutes::installPayInterface(HttpServer& payHost) const {
    auto self = std::make_shared<PayRoutes>(*this);
    const std::string base = kPayBasePath;
    payHost.route(
        base + "/list.php", [self](const RecordedRequest& r) { return self->packageList(r); }, "POST");
    payHost.route(
        base + "/cardpay.php", [self](const RecordedRequest& r) { return self->dataCardRecharge(r); }, "POST");
    payHost.route(
        base + "/pay.php", [self](const RecordedRequest& r) { return self->exchange(r); }, "POST");
}

// Ids differ across carriers (1-3, 11-13, 21-23), so exchange can find a package by id alone.
std::vector<DemoPackage> PayRoutes::demoPackages(int carrier) {
    switch (carrier) {
    case 0:
        return {{1, "30M"}, {2, "100M"}, {3, "300M"}};
    case 1:
        return {{11, "30M"}, {12, "100M"}, {13, "500M"}};
    case 2:
        return {{21, "20M"}, {22, "50M"}, {23, "200M"}};
    default:
        return {};
    }
}

std::string PayRoutes::packageListReply(const std::vector<DemoPackage>& packages) {
    std::string json = "[";
    for (size_t i = 0; i < packages.size(); ++i) {
        if (i) json += ",";
        json += "{\"id\":" + std::to_string(packages[i].id) + ",\"title\":" + FlatJson::quote(packages[i].title) + "}";
    }
    // With two packages the text is "1|[" then two objects joined by a comma and "]"; no packages
    // give "1|[]".
    return "1|" + json + "]";
}

Reply PayRoutes::cardRecharge(const RecordedRequest& request) const {
    if (!BusinessRoutes::signatureMatches(request, {"account", "softid", "password"}, deployment_.signKey3()))
        return Reply::text("0|签名错误");
    // Checks run in order: signature, account number, then pin and password; the first failure
    // decides the reply.
    const DemoAccount account = accounts_->get();
    if (request.fieldOr("account") != account.accountNumber) return Reply::text("0|账户不存在");
    if (request.fieldOr("pin").empty() || request.fieldOr("password").empty() || refusedCard(request.fieldOr("pin")))
        return Reply::text("0|充值卡卡号或密码错误");
    // Seven fields: the last one is the account's certificate number.
    return Reply::text("1|充值成功|" + account.accountNumber + "|" + request.fieldOr("money") + "|" + account.balance +
                       "|" + account.expiry + "|" + account.certNum);
}

Reply PayRoutes::packageList(const RecordedRequest& request) const {
    if (!BusinessRoutes::signatureMatches(request, {"type", "softId"}, deployment_.signKey3()))
        return Reply::text("0|签名错误");
    // std::atoi gives 0 for a missing or non-numeric type, so such a request gets carrier 0's
    // packages; an unknown number gets an empty list.
    return Reply::text(packageListReply(demoPackages(std::atoi(request.fieldOr("type").c_str()))));
}

Reply PayRoutes::dataCardRecharge(const RecordedRequest& request) const {
    if (!BusinessRoutes::signatureMatches(request, {"mobile", "card", "pass"}, deployment_.signKey3()))
        return Reply::text("0|签名错误");
    if (!accounts_->knows(request.fieldOr("mobile"))) return Reply::text("0|号码未绑定");
    // Only the card number is tested here; pass counts only toward the signature.
    if (request.fieldOr("card").empty() || refusedCard(request.fieldOr("card")))
        return Reply::text("0|流量卡卡号或密码错误");
    return Reply::text("1|流量充值成功,24小时内到账");
}

Reply PayRoutes::exchange(const RecordedRequest& request) const {
    if (!BusinessRoutes::signatureMatches(request, {"mobile", "paytel", "flowID", "softId"}, deployment_.signKey3()))
        return Reply::text("0|签名错误");
    if (!accounts_->knows(request.fieldOr("mobile"))) return Reply::text("0|号码未绑定");
    const std::string flowId = request.fieldOr("flowID");
    for (int carrier : {0, 1, 2}) {
        for (const DemoPackage& package : demoPackages(carrier)) {
            // The match is on the decimal text, so "12" finds carrier 1's 100M package but "012"
            // finds nothing.
            if (std::to_string(package.id) == flowId)
                return Reply::text("1|兑换成功," + package.title + "流量将于24小时内到账");
        }
    }
    return Reply::text("0|流量包不存在");
}

void installPayRoutes(HttpServer& business, HttpServer& payHost, const Deployment& deployment,
                      std::shared_ptr<AccountBook> accounts) {
    // Both install calls copy routes, so this local can go out of scope on return.
    PayRoutes routes(deployment, std::move(accounts));
    routes.installBusiness(business);
    routes.installPayInterface(payHost);
}

}  // namespace localservice
