#pragma once
#include <QString>
#include <QStringList>

// The configuration server's reply applied to the user defaults and the
// relay list file. Runs on any thread (the store is thread-safe).
class ConfigurationReply {
public:
    enum class Outcome {
        NotCounted,  // empty or without "<rcode>0</rcode>": nothing written
        Unreadable,  // the XML reader refused it: nothing written
        Applied,
    };

    static Outcome apply(const QString& replyText);

    // "{PRODUCT}{CERT}iphone{CONSTANT}" signed; the request document.
    static QString requestBody();

    // Writes the relay list as a property-list array, atomically.
    static bool createTheZhongzhuanUrlsFile(const QStringList& urls);
};
