#pragma once
#include <QString>
#include <functional>

class QWidget;

// The one entry for placing a call, whatever the screen: checks and cleans
// the number, writes the call record at dial time and opens the in-call
// screen. Also the call-type choice and the balance gate every calling
// screen shares. A null name ("nothing") records no history row.
class Common {
public:
    // Any other value a screen might hand on places no call.
    enum CallType : int { Direct = 0, CallBack = 1 };

    // Type 0 direct call, 1 call-back.
    static void callWithNumber(const QString& number, const QString& name, int type);
    // The two-argument form: a direct call, the empty number ignored.
    static void callWithNumber(const QString& number, const QString& name);
    static void showToast(const QString& text);

    // "-", "+" and blanks removed; nothing else.
    static QString cleanNumber(const QString& number);

    // The balance gate: false (after its toast) when "money" is "0" or
    // "moneyDate" is "1".
    static bool balanceGatePasses();

    // The call-type choice: with "DirectDial" "1" the sheet "温馨提示"
    // (0 "直拨", 1 "回拨", 2 "取消"), whose answer places the call with the
    // name given by nameAfterSheet; otherwise a call-back at once with
    // nameWithoutSheet.
    static void showCallTypeView(const QString& number, const QString& nameWithoutSheet, const QString& nameAfterSheet);
    // The common rule for the name after the sheet: the name unless empty, else the number.
    static QString nameOrNumber(const QString& name, const QString& number) { return name.isEmpty() ? number : name; }
};
