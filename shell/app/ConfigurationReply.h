#pragma once
#include <QString>
#include <QStringList>

namespace services {
class ServiceContext;
}

// The configuration server's reply applied to the context's settings store
// and the relay list file. Runs on any thread (the store is thread-safe).
class ConfigurationReply {
public:
    enum class Outcome {
        NotCounted,  // empty or without "<rcode>0</rcode>": nothing written
        Unreadable,  // the XML reader refused it: nothing written
        Applied,
    };

    ConfigurationReply(const services::ServiceContext& context, QString relayListPath)
        : context_(context), relayListPath_(std::move(relayListPath)) {}

    Outcome apply(const QString& replyText) const;

    // Writes the relay list as a property-list array, atomically.
    bool createTheZhongzhuanUrlsFile(const QStringList& urls) const;

private:
    const services::ServiceContext& context_;
    QString relayListPath_;
};
