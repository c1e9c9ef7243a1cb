#include "shell/calltime/LogUpload.h"

#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/IntegerText.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

using services::GlobalVar;

namespace {

// A multipart form: the text fields in order, then the file.
struct MultipartBody {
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

QString resultPath() {
    return GlobalVar::getFilePath(QString::fromLatin1(keys::files::ResultTxt));
}

}  // namespace

LogUpload::LogUpload(QObject* parent) : QObject(parent), http_(new platform::HttpClient(this)) {}

QString LogUpload::uploadAddress() {
    const QString host = platform::Bundle::deploy(QString::fromLatin1(keys::deploy::CalltimeHost)).value_or(QString());
    return QStringLiteral("http://%1:8008/abnormal.php").arg(host);
}

void LogUpload::checkTheBestIpComplete(bool& firstOpen) {
    if (!firstOpen) return;
    firstOpen = false;
    const QString wanted =
        platform::UserDefaults::standard().stringOr(QString::fromLatin1(keys::UpdateFile), QString());
    if (services::IntegerText::intValue(wanted) != 1) return;
    // The file is read once, by the upload.
    if (QFileInfo(resultPath()).size() == 0) return;
    uploadFile();
}

void LogUpload::uploadFile() {
    QFile file(resultPath());
    if (!file.open(QIODevice::ReadOnly)) return;
    MultipartBody form;
    form.addField("softid", services::BusinessRequest::softId().toUtf8());
    form.addField("mobile", GlobalVar::loginUserKey().value_or(QString()).toUtf8());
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
    GlobalVar::writeTheInfoToTheLocal(QStringLiteral("上传文件 result:%1").arg(reply));
    const QStringList fields = reply.split(QLatin1Char('|'));
    if (fields.size() != 2) return;
    if (fields.at(0) != QLatin1String("1")) {
        GlobalVar::writeTheInfoToTheLocal(QStringLiteral("上传文件错误信息:%1").arg(fields.at(1)));
        return;
    }
    GlobalVar::writeTheInfoToTheLocal(QStringLiteral("上传文件成功!"));
    if (!QFile::remove(resultPath())) return;
    GlobalVar::createEditableDataBaseIfNeeded();
    GlobalVar::writeTheInfoToTheLocal(QStringLiteral("删除文件成功!"));
}

void LogUpload::upLoadFail(const platform::HttpResponse&) {
    GlobalVar::writeTheInfoToTheLocal(QStringLiteral("上传失败"));
}
