#pragma once
#include "platform/core/HttpClient.h"

#include <QObject>

// Uploads the local diagnostic file "result.txt" to the log server once per
// first start when the configuration asks for it ("UPDATEFILE" 1), and puts
// a fresh file from the bundle in its place after a successful upload.
// Nothing in the application starts it yet.
class LogUpload : public QObject {
    Q_OBJECT
public:
    explicit LogUpload(QObject* parent = nullptr);

    // Runs only while firstOpen is set, and clears it.
    void checkTheBestIpComplete(bool& firstOpen);
    void uploadFile();
    void upLoadSuccess(const platform::HttpResponse& response);
    void upLoadFail(const platform::HttpResponse& response);

    // "http://HOST:8008/abnormal.php" of the deployment's log host.
    static QString uploadAddress();
    int pendingCount() const { return http_->pendingCount(); }

private:
    platform::HttpClient* http_;
};
