#pragma once
#include "shell/call/BalanceGate.h"
#include "shell/call/CallStart.h"
#include "shell/call/CallType.h"
#include "shell/call/CallTypeChoice.h"
#include "shell/call/DirectDialGate.h"

#include <QString>

namespace platform {
class UserDefaults;
}
class BrevinDAO;
class CallPresenter;

// The one entry for placing a call, whatever the screen: the direct-dial
// gate, then the start (number check, history row, in-call screen). Also
// the call-type choice and the balance gate every calling screen shares.
// The program builds one; the calling screens are given it.
class Common {
public:
    struct Uses {
        const platform::UserDefaults& settings;
        BrevinDAO& history;
        CallPresenter& presenter;
        CallStart::OpenScreen openScreen;
        CallStart::PadLookup pad;
    };

    explicit Common(Uses uses);
    Common(const Common&) = delete;
    Common& operator=(const Common&) = delete;

    // A null name ("nothing") records no history row.
    void callWithNumber(const QString& number, const QString& name, CallType type) const;
    // The two-argument form: a direct call without the direct-dial gate.
    void callWithNumber(const QString& number, const QString& name) const;

    // False, after its notice, when the balance is used up or expired.
    bool balanceGatePasses() const { return balance_.passes(); }

    // The call-type choice, then the call (CallTypeChoice).
    void showCallTypeView(const QString& number, const QString& nameWithoutSheet, const QString& nameAfterSheet) const;
    // The common rule for the name after the sheet: the name unless empty, else the number.
    static QString nameOrNumber(const QString& name, const QString& number) { return name.isEmpty() ? number : name; }

private:
    DirectDialGate directDial_;
    BalanceGate balance_;
    CallTypeChoice choice_;
    CallStart start_;
};
