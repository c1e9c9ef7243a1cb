#pragma once
#include <QString>

// How the recharge tab's input and package cells ask the tab to cover the
// screen while their request runs.
class CellDelegate {
public:
    virtual ~CellDelegate() = default;
    // A request starts; the text is the busy overlay's label.
    virtual void childInputCellQequest(const QString& text) = 0;
    // The request ended with a reply, or the watchdog gave up on it.
    virtual void childInputCellQequestSuccess() = 0;
    // The request failed.
    virtual void childInputCellQequestFail() = 0;
};
