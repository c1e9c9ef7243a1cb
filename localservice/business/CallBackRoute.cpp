#include "localservice/business/CallBackRoute.h"

#include "localservice/business/BusinessRoutes.h"
#include "localservice/http/BodyRules.h"

namespace localservice {

Reply CallBackRoute::operator()(const RecordedRequest& request) const {
    if (auto refusal = BodyRules::formRefusal(
            request, {"mobile", "softid", "called", "account", "md5", "multiAgent", "apn", "version", "call2"}))
        return *refusal;
    if (!BusinessRoutes::signatureMatches(request, {"mobile", "softid", "called"}, deployment_.signKey3()))
        return Reply::text("0|签名错误");
    const DemoAccount account = accounts_->get();
    if (request.fieldOr("mobile") != account.number || request.fieldOr("account") != account.accountNumber)
        return Reply::text("0|账户不存在");
    const std::string called = request.fieldOr("called");
    if (called.size() < 3) return Reply::text("0|号码错误");
    if (called.rfind("999", 0) == 0) return Reply::dropped();
    if (called.rfind("000", 0) == 0) return Reply::text("0|呼叫失败");
    if (called.rfind("400", 0) == 0) return Reply::text("1|回拨已受理，请注意接听来电");
    return Reply::text("1|QB" + account.accountNumber + "-" + std::to_string(++*keys_));
}

}  // namespace localservice
