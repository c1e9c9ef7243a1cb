#pragma once
#include "platform/core/HttpClient.h"

#include <QObject>
#include <QString>

namespace services {
class ServiceContext;
}

// Uploads the local diagnostic file "result.txt" to the log server once per
// first start when the configuration asks for it ("UPDATEFILE" 1), and puts
// a fresh file from the bundle in its place after a successful upload.
// Nothing in the application starts it yet.
class LogUpload : public QObject {
    Q_OBJECT
public:
    // The file at resultPath goes up; after a success the bundle's fresh
    // file at freshPath takes its place. The context gives the subscriber,
    // the deployment's log host and the diagnostic log.
    LogUpload(const services::ServiceContext& context, QString resultPath, QString freshPath,
              QObject* parent = nullptr);

    // Runs only while firstOpen is set, and clears it.
    void checkTheBestIpComplete(bool& firstOpen);
    void uploadFile();
    void upLoadSuccess(const platform::HttpResponse& response);
    void upLoadFail(const platform::HttpResponse& response);

    // "http://HOST:8008/abnormal.php" of the deployment's log host.
    QString uploadAddress() const;
    int pendingCount() const { return http_->pendingCount(); }

private:
    void putFreshFile() const;

    const services::ServiceContext& context_;
    QString resultPath_;
    QString freshPath_;
    platform::HttpClient* http_;
};
