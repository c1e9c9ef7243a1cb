#pragma once
#include <QString>
#include <optional>

// The texts of the upgrade check and the server notice, and the hours of the
// local day at which each may be shown.
class ServerNotice {
public:
    // Removes every stretch that starts with a backslash and "n" and runs to
    // the next line feed, with any identical stretch elsewhere; white space
    // alone comes back unchanged.
    static QString NSScanner(const QString& text);

    // The link of an update reply: between the first "<url>" and the next
    // "</url>", when the reply offers a newer version ("<code>0</code>"),
    // with its XML entities decoded once.
    static bool offersUpdate(const QString& reply);
    static std::optional<QString> updateLink(const QString& reply);

    static bool isUpdateHour(int hour);  // 8, 9, 15, 16, 20, 21
    static bool isNoticeHour(int hour);  // 7, 8, 13, 21, 22
};
