#include "localservice/web/WebSiteRoutes.h"

#include "localservice/ad/PictureMaker.h"
#include "localservice/http/Md5.h"

namespace localservice {

namespace {

Reply html(const std::string& title, const std::string& body) {
    Reply reply = Reply::text(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
        title +
        "</title><style>body{font-family:sans-serif;margin:12px;color:#333}"
        "h1{font-size:22px;color:#b8860b}p{font-size:16px}</style></head><body>" +
        body + "</body></html>");
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

// Only digits and a minus sign go back into the page.
std::string number(const std::string& value) {
    std::string kept;
    for (char c : value)
        if ((c >= '0' && c <= '9') || c == '-') kept += c;
    return kept.empty() ? "?" : kept;
}

// The paging banner view's two pictures; drawn at the first request and
// kept, as they never change.
const std::string& bannerPicture(int index) {
    static const std::string pictures[] = {PictureMaker::png(320, 127, {230, 120, 40}, {160, 60, 20}, 8),
                                           PictureMaker::png(320, 127, {230, 120, 40}, {160, 60, 20}, 9)};
    return pictures[index];
}

}  // namespace

std::string WebSiteRoutes::vipPage(const std::string& jd, const std::string& wd) {
    return "<h1>会员专区</h1><p>欢迎来到会员专区，尊享通话优惠。</p>"
           "<p id=\"jd\">经度 jd=" +
           number(jd) + "</p><p id=\"wd\">纬度 wd=" + number(wd) +
           "</p>"
           "<p><a id=\"more\" href=\"/vip/privilege.html\">查看会员特权</a></p>";
}

void WebSiteRoutes::install(HttpServer& server) const {
    server.route(
        "/vip/index.html",
        [](const RecordedRequest& request) {
            return html("会员专区", vipPage(request.fieldOr("jd"), request.fieldOr("wd")));
        },
        "GET");
    server.route(
        "/vip/privilege.html",
        [](const RecordedRequest&) { return html("会员特权", "<h1>会员特权</h1><p>每月赠送100分钟国内通话。</p>"); },
        "GET");
    server.route(
        "/offer/index.html",
        [](const RecordedRequest& request) {
            return html("充值优惠", "<h1>充值优惠</h1><p>充值100元送20元话费。</p><p id=\"id\">活动 " +
                                        number(request.fieldOr("id")) + "</p>");
        },
        "GET");
    const std::string key = deployment_.signKey3();
    const std::string softId = deployment_.softValue("soft-id");
    server.route(
        "/api/user2.0/getinfo.php",
        [key, softId](const RecordedRequest& request) {
            if (request.fieldOr("md5") != md5Hex(request.fieldOr("softid") + key) ||
                (!softId.empty() && request.fieldOr("softid") != softId))
                return Reply::text("0|签名错误");
            return Reply::text(std::string("1|") + kOnlineCount);
        },
        "POST");
    const char* const bannerNames[] = {"781430305195_320.png", "671430305315_320.png"};
    for (int index = 0; index < 2; ++index) {
        server.route(
            std::string("/data/ad/h1z/h2z/") + bannerNames[index],
            [index](const RecordedRequest&) { return Reply::png(bannerPicture(index)); }, "GET");
    }
    server.route(
        "/adpic/qrcode.png",
        [](const RecordedRequest&) {
            static const std::string card = PictureMaker::codeCard(240, 7);
            return Reply::png(card);
        },
        "GET");
}

void installWebSiteRoutes(HttpServer& server, const Deployment& deployment) {
    WebSiteRoutes(deployment).install(server);
}

}  // namespace localservice
