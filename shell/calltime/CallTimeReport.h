#pragma once
#include "platform/core/HttpClient.h"

#include <QObject>
#include <QString>

namespace platform {
class UserDefaults;
}
namespace services {
class ServiceContext;
}

// Measures the time the user spends outside the application during a
// call-back call (the server rings the user's own phone, so the talk happens
// while the application is in the background) and reports it to the
// call-time server when the application becomes active again.
class CallTimeReport : public QObject {
    Q_OBJECT
public:
    // The context's settings hold the call-back key and the measurement, its
    // clock measures, its deployment names the server.
    explicit CallTimeReport(const services::ServiceContext& context, QObject* parent = nullptr);

    // A key left by a process that ended during a call-back would measure
    // from the next resignation of a later run: cleared once at start.
    static void clearStaleKey(platform::UserDefaults& settings);

    void applicationWillResignActive();
    void applicationDidBecomeActive();

    // "http://HOST:8008/callback.php" of the deployment's call-time host.
    QString reportAddress() const;
    void submitCallingTime(const QString& key, const QString& seconds);
    void submitCallingTimeSuccess(const platform::HttpResponse& response);
    void submitCallingTimeFail(const platform::HttpResponse& response);

    int pendingCount() const { return http_->pendingCount(); }

signals:
    void reportAnswered(bool success);

private:
    // The call-back key while one is in progress ("QB" in the stored reply).
    QString callBackKey() const;
    qint64 nowSeconds() const;

    const services::ServiceContext& context_;
    platform::HttpClient* http_;
};
