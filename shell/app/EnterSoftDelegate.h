#pragma once

// Told by the launch screen when its time is up.
class EnterSoftDelegate {
public:
    virtual ~EnterSoftDelegate() = default;
    virtual void enterSoft() = 0;
};
