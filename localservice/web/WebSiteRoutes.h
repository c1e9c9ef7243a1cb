#pragma once
#include <string>

#include "localservice/http/Deployment.h"
#include "localservice/http/HttpServer.h"

namespace localservice {

// The small web site of the demo and the information server:
//   /vip/index.html       the VIP tab's page; shows the "jd" and "wd" it was given
//   /vip/privilege.html   a second page, linked from the first (for going back)
//   /offer/index.html     the page a banner picture links to
//   /api/user2.0/getinfo.php  the online count ("1|<count>"), signed with
//                         "soft-id" and the 3-character constant
//   /adpic/qrcode.png     the service's QR card picture
//   /data/ad/h1z/h2z/...  the two pictures of the paging banner view
class WebSiteRoutes {
public:
    static constexpr char kOnlineCount[] = "1286";

    explicit WebSiteRoutes(Deployment deployment) : deployment_(std::move(deployment)) {}
    void install(HttpServer& server) const;

    // The VIP page for the values of "jd" and "wd" as received.
    static std::string vipPage(const std::string& jd, const std::string& wd);

private:
    Deployment deployment_;
};

void installWebSiteRoutes(HttpServer& server, const Deployment& deployment);

}  // namespace localservice
