#include "localservice/ad/AdRoutes.h"

#include "localservice/ad/PictureMaker.h"
#include "localservice/http/BodyRules.h"
#include "localservice/http/XmlText.h"

#include <map>
#include <mutex>
#include <vector>

namespace localservice {

namespace {

std::string items(const std::vector<std::string>& list) {
    std::string text = "<adtotal>" + std::to_string(list.size()) + "</adtotal>";
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string name = "url" + std::to_string(i);
        text += "<" + name + ">" + list[i] + "</" + name + ">";
    }
    return text;
}

}  // namespace

std::string AdRoutes::elementText(const std::string& xml, const std::string& name) {
    return XmlText::elementText(xml, name);
}

std::string AdRoutes::replyFor(const std::string& adType, const std::string& hostPort) {
    std::string body;
    if (adType == "3") {
        body = items({"adpic/launch.png"});
    } else if (adType == "9") {
        // id@picture@title@link; links carry raw "&" as the service sends them.
        // The pictures fill the dial pad banner: 320 by 127 on a 480-high screen.
        body = items({"1@adpic/banner1.png@充值送话费@http://" + hostPort + "/offer/index.html?from=banner&id=1",
                      "2@adpic/banner2.png@邀请好友@http://" + hostPort + "/offer/index.html?from=banner&id=2"});
    } else if (adType == "4") {
        body = items({"欢迎使用Brevin电话，通话清晰，资费实惠。", "即日起充值100元送20元话费。"});
    } else if (adType == "1") {
        body = items({"adpic/call1.png@接通前的广告", "adpic/call2.png@通话中的广告"});
    } else {
        return "<root><ret><code>1</code><adtotal>0</adtotal></ret></root>";
    }
    return "<root><ret><code>0</code>" + body + "</ret></root>";
}

std::string AdRoutes::picture(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::string> made;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = made.find(name); it != made.end()) return it->second;
    std::string png;
    if (name == "launch.png")
        png = PictureMaker::png(320, 480, {250, 140, 40}, {190, 40, 60}, 1);
    else if (name == "banner1.png")
        png = PictureMaker::png(320, 127, {40, 170, 90}, {20, 110, 60}, 2);
    else if (name == "banner2.png")
        png = PictureMaker::png(320, 127, {120, 80, 200}, {70, 40, 140}, 3);
    else if (name == "call1.png")
        png = PictureMaker::png(320, 200, {30, 120, 200}, {10, 50, 110}, 4);
    else if (name == "call2.png")
        png = PictureMaker::png(320, 200, {200, 90, 30}, {120, 40, 10}, 5);
    else
        return {};
    made[name] = png;
    return png;
}

void AdRoutes::install(HttpServer& server) const {
    const std::string path = XmlText::pathOf(deployment_.softValue("soft-ad-url"), "/ad/getad.php");
    server.route(
        path,
        [](const RecordedRequest& request) {
            if (auto refusal = BodyRules::rawRefusal(request)) return *refusal;
            return Reply::xml(replyFor(elementText(request.body, "adtype"),
                                       request.localAddr + ":" + std::to_string(request.localPort)));
        },
        "POST");
    for (const char* name : {"launch.png", "banner1.png", "banner2.png", "call1.png", "call2.png"}) {
        server.route(
            std::string(kAdPicturePath) + name, [name](const RecordedRequest&) { return Reply::png(picture(name)); },
            "GET");
    }
}

void installAdRoutes(HttpServer& server, const Deployment& deployment) {
    AdRoutes(deployment).install(server);
}

}  // namespace localservice
