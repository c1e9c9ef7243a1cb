#include "shell/call/ScreenCallPresenter.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Toast.h"

namespace {
// The sheet's buttons by index: the destructive one first, the cancel one last.
constexpr int kDirectButton = 0;
constexpr int kCallBackButton = 1;
}  // namespace

void ScreenCallPresenter::toast(const QString& text) {
    platform::ui::Toast::show(text);
}

void ScreenCallPresenter::askCallType(std::function<void(CallType)> chosen) {
    auto* sheet =
        new platform::ui::ActionSheet(QStringLiteral("温馨提示"), QStringLiteral("取消"), QStringLiteral("直拨"),
                                      {QStringLiteral("回拨")}, [chosen = std::move(chosen)](int index) {
                                          if (index == kDirectButton) chosen(CallType::Direct);
                                          if (index == kCallBackButton) chosen(CallType::CallBack);
                                      });
    sheet->show();
}
