#pragma once
#include <QString>

// The direct-dial server's answer: {"code", "msg", "sipphone", "sippwd",
// "ip", "port"}. "code" and "port" may come as numbers or numeric texts.
struct DirectDialReply {
    bool parsed = false;  // a JSON object arrived
    int code = 0;         // absent reads as 0
    QString msg;
    QString sipphone;
    QString sippwd;
    QString ip;
    int port = 0;  // absent or unreadable reads as 0

    static DirectDialReply parse(const QByteArray& body);

    // The engine can be configured: user, password and host are all given
    // (the port is not examined).
    bool hasCompleteAccount() const { return !sipphone.isEmpty() && !sippwd.isEmpty() && !ip.isEmpty(); }
    // Offering direct calls makes sense only with an account to call from.
    bool offersDirectDial() const { return parsed && code == 0 && hasCompleteAccount(); }
};
