#pragma once
#include "services/state/RequestSigner.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {
class UserDefaults;
}

namespace services {

// What every request to the service needs, in one object: the subscriber's
// identity and keys (the settings store), the service's addresses and
// signing constants (the bundle's configuration), the device's network
// readings, the log and the clock. The program builds one from its real
// parts (services/state/ProcessSources) and hands it to each job; a test
// builds its own. A job asks this, never a process-wide instance.
class ServiceContext {
public:
    using Lookup = std::function<std::optional<QString>(const QString& key)>;
    using Sink = std::function<void(const QString& line)>;

    struct Sources {
        platform::UserDefaults& settings;
        Lookup soft;                           // the bundle configuration "soft"
        Lookup deploy;                         // the deployment configuration "deploy"
        Lookup info;                           // the bundle's "Info" ("CFBundleVersion", "CFBundleIdentifier")
        std::function<qint64()> clockMs;       // milliseconds since 1970
        Sink log;                              // the system log
        Sink diagnostics;                      // the local diagnostic log (timing lines)
        std::function<QString()> networkType;  // "无网络", "2G", "3G", "4G", "WIFI" or empty
        std::function<std::optional<int>()> signalStrength;
    };

    // Empty sources read as absent values, the epoch, no network and a silent log.
    explicit ServiceContext(Sources sources);

    platform::UserDefaults& settings() const { return sources_.settings; }
    std::optional<QString> soft(const QString& key) const;
    std::optional<QString> deploy(const QString& key) const;

    // The subscriber and the software, as every form sends them; absent values are empty.
    QString mobile() const;      // "LOGIN_USER_KEY"
    QString account() const;     // "LOGIN_USER_NUMBER"
    QString softId() const;      // soft "soft-id"
    QString version() const;     // soft "soft-version"
    QString multiAgent() const;  // "multiAgent", "1" when unset or empty
    QString apn() const;         // the network type
    int signalStrength() const;  // 0 without a reading
    QString bundleVersion() const;
    QString bundleIdentifier() const;

    // The business server's stored base address ("REQUSET_IP").
    std::optional<QString> requestIp() const;
    // "%@/%@" of the stored base address and the script.
    QString businessAddress(const QString& script) const;
    // The "md5" field of values with the chosen constant of the deployment.
    QString signingConstant(SigningConstant which) const;
    QString sign(const QStringList& values, SigningConstant which = SigningConstant::Short) const;

    qint64 nowMs() const;
    QDateTime now() const;  // local time

    void log(const QString& line) const;
    void diagnose(const QString& line) const;

    // "yyyy-MM-dd HH:mm:ss", two blanks, the bundle identifier.
    QString identifierAndDate() const;
    // "\n" + identifier-date|signal|host|operation|soft-id|apn|number|ms + " \n"
    QString timingLine(const QString& operation, const QString& url, quint64 elapsedMs) const;
    // "%@超时 %@" (two blanks for the call-back screen).
    QString failureLine(const QString& url, bool twoBlanks = false) const;

private:
    static std::optional<QString> lookUp(const Lookup& lookup, const QString& key);
    QString stored(const char* key) const;

    Sources sources_;
};

}  // namespace services
