#include "localservice/update/UpdateRoutes.h"

namespace localservice {

namespace {

std::string pathOf(const std::string& url, const std::string& fallback) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return fallback;
    const auto slash = url.find('/', scheme + 3);
    return slash == std::string::npos ? fallback : url.substr(slash);
}

std::string elementText(const std::string& xml, const std::string& name) {
    const std::string open = "<" + name + ">";
    const auto start = xml.find(open);
    if (start == std::string::npos) return {};
    const auto end = xml.find("</" + name + ">", start);
    if (end == std::string::npos) return {};
    return xml.substr(start + open.size(), end - start - open.size());
}

}  // namespace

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
    const std::string path = pathOf(deployment_.softValue("soft-update-url"), "/update/check.php");
    const UpdateRoutes self = *this;
    server.route(path, [self](const RecordedRequest& request) {
        return Reply::xml(self.replyFor(elementText(request.body, "version"),
                                        request.localAddr + ":" + std::to_string(request.localPort)));
    }, "POST");
    server.route("/download/index.html", [](const RecordedRequest&) {
        Reply reply = Reply::text("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>下载</title></head>"
                                  "<body><h1>Brevin电话</h1><p>这是本地演示服务的下载页。</p></body></html>");
        reply.contentType = "text/html; charset=utf-8";
        return reply;
    }, "GET");
}

void installUpdateRoutes(HttpServer& server, const Deployment& deployment) {
    UpdateRoutes(deployment).install(server);
}

}  // namespace localservice
