#include "localservice/update/UpdateRoutes.h"

#include "localservice/http/BodyRules.h"
#include "localservice/http/XmlText.h"

namespace localservice {

UpdateRoutes::UpdateRoutes(Deployment deployment, std::string newestVersion)
    : deployment_(std::move(deployment)), newest_(std::move(newestVersion)) {
    if (newest_.empty()) newest_ = deployment_.softValue("soft-version");
}

std::string UpdateRoutes::replyFor(const std::string& version, const std::string& hostPort) const {
    if (version == newest_) {
        return "<root><code>1</code><msg>已是最新版本</msg></root>";
    }
    return "<root><code>0</code><version>" + newest_ + "</version><url>http://" + hostPort +
           "/download/index.html</url></root>";
}

void UpdateRoutes::install(HttpServer& server) const {
    const std::string path = XmlText::pathOf(deployment_.softValue("soft-update-url"), "/update/check.php");
    const UpdateRoutes self = *this;
    server.route(
        path,
        [self](const RecordedRequest& request) {
            if (auto refusal = BodyRules::rawRefusal(request)) return *refusal;
            return Reply::xml(self.replyFor(XmlText::elementText(request.body, "version"),
                                            request.localAddr + ":" + std::to_string(request.localPort)));
        },
        "POST");
    server.route(
        "/download/index.html",
        [](const RecordedRequest&) {
            Reply reply = Reply::text(
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>下载</title></head>"
                "<body><h1>Brevin电话</h1><p>这是本地演示服务的下载页。</p></body></html>");
            reply.contentType = "text/html; charset=utf-8";
            return reply;
        },
        "GET");
}

void installUpdateRoutes(HttpServer& server, const Deployment& deployment) {
    UpdateRoutes(deployment).install(server);
}

}  // namespace localservice
