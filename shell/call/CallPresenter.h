#pragma once
#include "shell/call/CallType.h"

#include <QString>
#include <functional>

// What placing a call shows the user: short notices and the call-type
// choice. The screens give the one over the key window; tests record.
class CallPresenter {
public:
    virtual ~CallPresenter() = default;
    virtual void toast(const QString& text) = 0;
    // The sheet "温馨提示" with "直拨", "回拨" and "取消"; chosen runs only for
    // one of the two types, never for "取消".
    virtual void askCallType(std::function<void(CallType)> chosen) = 0;
};
