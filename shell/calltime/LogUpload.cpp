/*
 * Uploads the diagnostic file at resultPath_ to the deployment's call-time host as a multipart
 * form. After the server accepts it, the file is deleted and a fresh copy from freshPath_ takes
 * its place. checkTheBestIpComplete decides whether to send and calls uploadFile, whose answer
 * arrives in upLoadSuccess or upLoadFail. The file on disk changes only on the accepted path, so a
 * failed or rejected upload leaves it for a later start.
 */
#include "shell/calltime/LogUpload.h"

#include "platform/core/UserDefaults.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/IntegerText.h"
#include "services/state/ServiceContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

// A multipart form: the text fields in order, then the file.
struct MultipartBody {
    // Each form draws a new random boundary, so the separator is unlikely to appear inside the
    // file's text. contentType reads the same member, so the header and the body agree.
    QByteArray boundary = "----phone" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray body;

    void addField(const QByteArray& name, const QByteArray& value) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    }
    void addFile(const QByteArray& name, const QByteArray& fileName, const QByteArray& content) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName +
                "\"\r\nContent-Type: text/plain\r\n\r\n" + content + "\r\n";
    }
    QByteArray finished() const { return body + "--" + boundary + "--\r\n"; }
    QString contentType() const {
        return QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary);
    }
};

}  // namespace

LogUpload::LogUpload(const services::ServiceContext& context, QString resultPath, QString freshPath, QObject* parent)
    : QObject(parent),
      context_(context),
      resultPath_(std::move(resultPath)),
      freshPath_(std::move(freshPath)),
      http_(new platform::HttpClient(this)) {}

QString LogUpload::uploadAddress() const {
    const QString host = context_.deploy(QString::fromLatin1(keys::deploy::CalltimeHost)).value_or(QString());
    return QStringLiteral("http://%1:8008/abnormal.php").arg(host);
}

void LogUpload::checkTheBestIpComplete(bool& firstOpen) {
    if (!firstOpen) return;
    // The flag is cleared before any check, so a start on which the configuration says no, or the
    // file is empty, still uses it up.
    firstOpen = false;
    const QString wanted = context_.settings().stringOr(QString::fromLatin1(keys::UpdateFile), QString());
    if (services::IntegerText::intValue(wanted) != 1) return;
    // The file is read once, by the upload.
    if (QFileInfo(resultPath_).size() == 0) return;
    uploadFile();
}

void LogUpload::uploadFile() {
    QFile file(resultPath_);
    // If the file cannot be opened, the attempt ends silently: no request is sent and nothing is
    // logged.
    if (!file.open(QIODevice::ReadOnly)) return;
    MultipartBody form;
    form.addField("softid", context_.softId().toUtf8());
    form.addField("mobile", context_.mobile().toUtf8());
    form.addField("act", "abnormal");
    form.addFile("abnfile", keys::files::ResultTxt, file.readAll());
    platform::HttpRequest request;
    request.url = uploadAddress();
    request.rawBody = form.finished();
    request.contentType = form.contentType();
    request.timeoutMs = services::BusinessRequest::kTimeoutMs;
    http_->send(
        request, [this](const platform::HttpResponse& r) { upLoadSuccess(r); },
        [this](const platform::HttpResponse& r) { upLoadFail(r); });
}

void LogUpload::upLoadSuccess(const platform::HttpResponse& response) {
    const QString reply = response.text();
    context_.diagnose(QStringLiteral("上传文件 result:%1").arg(reply));
    // The reply is read as "status|message". "1|ok" counts as accepted, and "0|full" logs "full"
    // as the error. "1" alone or "1|a|b" is only logged in full, above.
    const QStringList fields = reply.split(QLatin1Char('|'));
    if (fields.size() != 2) return;
    if (fields.at(0) != QLatin1String("1")) {
        context_.diagnose(QStringLiteral("上传文件错误信息:%1").arg(fields.at(1)));
        return;
    }
    context_.diagnose(QStringLiteral("上传文件成功!"));
    // If the delete fails, the old file stays and no fresh copy is made, so a later upload sends
    // the same content again.
    if (!QFile::remove(resultPath_)) return;
    putFreshFile();
    context_.diagnose(QStringLiteral("删除文件成功!"));
}

void LogUpload::upLoadFail(const platform::HttpResponse&) {
    context_.diagnose(QStringLiteral("上传失败"));
}

// Copies the bundle's file when there is none; a copy that fails is tried
// again after the next upload.
void LogUpload::putFreshFile() const {
    // QFile::copy does not overwrite an existing file, so a file already in place is kept. An
    // empty freshPath_ means there is nothing to copy.
    if (QFileInfo::exists(resultPath_) || freshPath_.isEmpty()) return;
    QDir().mkpath(QFileInfo(resultPath_).absolutePath());
    QFile::copy(freshPath_, resultPath_);
}
