#pragma once
#include <string>

#include "localservice/http/Deployment.h"
#include "localservice/http/HttpServer.h"

namespace localservice {

// Where the ad server keeps its pictures: relative paths in the items.
inline constexpr char kAdPicturePath[] = "/adpic/";

// The ad server: the XML request at the path of "soft-ad-url" answered per
// ad type (3 launch picture, 9 banner, 4 notices, 1 call-screen pictures),
// and the generated pictures under /adpic/.
class AdRoutes {
public:
    explicit AdRoutes(Deployment deployment) : deployment_(std::move(deployment)) {}
    void install(HttpServer& server) const;

    // The reply document for an ad type; "code" 1 for an unknown type.
    static std::string replyFor(const std::string& adType, const std::string& hostPort = "127.0.0.1:8008");
    // The text of the first element of that name in a small XML text.
    static std::string elementText(const std::string& xml, const std::string& name);
    // The generated picture of a name ("launch.png", ...); empty when unknown.
    static std::string picture(const std::string& name);

private:
    Deployment deployment_;
};

void installAdRoutes(HttpServer& server, const Deployment& deployment);

}  // namespace localservice
