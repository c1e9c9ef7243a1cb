#include "shell/call/Common.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Toast.h"
#include "services/db/BrevinDAO.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/NumberText.h"
#include "shell/call/CallViewController.h"
#include "shell/call/PadDisplay.h"

namespace {

constexpr int kShortestNumber = 3;
constexpr int kLongestNumber = 30;

// Steps after the length test, shared by both forms.
void place(const QString& number, const QString& name, Common::CallType type) {
    const QString cleaned = Common::cleanNumber(number);
    // Nothing that cannot be dialled is recorded or handed on.
    if (cleaned.size() < kShortestNumber || cleaned.size() > kLongestNumber) {
        Common::showToast(QStringLiteral("号码无效,请重新输入"));
        return;
    }
    BrevinDAO::sharedInstance().insertCallRecrod(cleaned, name);
    CallViewController::callWithNumber(cleaned, name, type);
    if (auto* pad = PadDisplay::shared()) pad->setNewTitle(QString(""));
}

}  // namespace

void Common::callWithNumber(const QString& number, const QString& name, int type) {
    if (type == Direct && platform::UserDefaults::standard().string(keys::DirectDial) == QStringLiteral("0")) {
        showToast(QStringLiteral("直拨未注册"));
        return;
    }
    if (number.isNull() || number.size() < kShortestNumber) return;
    place(number, name, static_cast<CallType>(type));
}

void Common::callWithNumber(const QString& number, const QString& name) {
    if (number.isNull() || number.isEmpty() || number.size() < kShortestNumber) return;
    place(number, name, Direct);
}

void Common::showToast(const QString& text) {
    platform::ui::Toast::show(text);
}

QString Common::cleanNumber(const QString& number) {
    return services::NumberText::cleaned(number);
}

bool Common::balanceGatePasses() {
    auto& defaults = platform::UserDefaults::standard();
    if (defaults.string(keys::Money) == QStringLiteral("0")) {
        showToast(QStringLiteral("余额不足,请充值后再使用!"));
        return false;
    }
    if (defaults.string(keys::MoneyDate) == QStringLiteral("1")) {
        showToast(QStringLiteral("余额已过期,请充值后再使用!"));
        return false;
    }
    return true;
}

void Common::showCallTypeView(const QString& number, const QString& nameWithoutSheet, const QString& nameAfterSheet) {
    if (platform::UserDefaults::standard().string(keys::DirectDial) != QStringLiteral("1")) {
        callWithNumber(number, nameWithoutSheet, CallBack);
        return;
    }
    auto* sheet =
        new platform::ui::ActionSheet(QStringLiteral("温馨提示"), QStringLiteral("取消"), QStringLiteral("直拨"),
                                      {QStringLiteral("回拨")}, [number, nameAfterSheet](int index) {
                                          if (index == Direct || index == CallBack)
                                              callWithNumber(number, nameAfterSheet, index);
                                      });
    sheet->show();
}
