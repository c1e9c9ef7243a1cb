#pragma once
#include "shell/call/CallPresenter.h"

// Notices as toasts and the call-type choice as an action sheet, both over
// the key window.
class ScreenCallPresenter : public CallPresenter {
public:
    void toast(const QString& text) override;
    void askCallType(std::function<void(CallType)> chosen) override;
};
