#include "shell/call/DialledNumber.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"

namespace {
bool hidesPrefix(const platform::UserDefaults& settings) {
    return settings.string(keys::ShowNum) == QStringLiteral("NO");
}
}  // namespace

DialledNumber DialledNumber::compose(const QString& cleaned, const platform::UserDefaults& settings) {
    DialledNumber out;
    const qsizetype length = cleaned.size();
    if (length >= 4 && length <= 8) {
        const auto areaCode = settings.string(keys::Bendiquhao);
        out.callNum = areaCode ? *areaCode + cleaned : cleaned;
    } else if (length == 3 || (length >= 9 && length <= 30)) {
        out.callNum = cleaned;
    } else {
        return out;
    }
    out.number = hidesPrefix(settings) ? QStringLiteral("9") + out.callNum : out.callNum;
    return out;
}

QString DialledNumber::shown(const QString& number, const platform::UserDefaults& settings) {
    return hidesPrefix(settings) && !number.isEmpty() ? number.mid(1) : number;
}
