#include "localservice/http/BodyRules.h"

namespace localservice {

std::optional<Reply> BodyRules::formRefusal(const RecordedRequest& request,
                                            const std::vector<std::string>& fieldOrder) {
    const std::string type = request.header("Content-Type").value_or("");
    if (type.rfind("application/x-www-form-urlencoded", 0) != 0) return Reply::text("0|表单类型错误:" + type, 415);
    if (!fieldOrder.empty() && request.fieldNames() != fieldOrder) {
        std::string names;
        for (const auto& name : request.fieldNames()) names += (names.empty() ? "" : ",") + name;
        return Reply::text("0|字段顺序错误:" + names, 400);
    }
    return std::nullopt;
}

std::optional<Reply> BodyRules::rawRefusal(const RecordedRequest& request) {
    const std::string type = request.header("Content-Type").value_or("");
    if (!type.empty()) return Reply::text("0|不应有内容类型:" + type, 415);
    return std::nullopt;
}

}  // namespace localservice
