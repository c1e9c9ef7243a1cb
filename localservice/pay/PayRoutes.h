#pragma once
#include <memory>
#include <string>
#include <vector>

#include "localservice/business/DemoAccount.h"
#include "localservice/http/Deployment.h"
#include "localservice/http/HttpServer.h"

namespace localservice {

// Scripts of the pay interface live under this path (port 8008 of "pay-host").
inline constexpr char kPayBasePath[] = "/lyb/tel";

struct DemoPackage {
    int id;
    std::string title;
};

// The recharge routes. On the business server: "pay.php", the card recharge
// (signed with account, softid, password). On the pay host: "list.php", the
// data packages of a carrier (type, softId), "cardpay.php", the data-card
// recharge (mobile, card, pass), and "pay.php", call credit exchanged for a
// package (mobile, paytel, flowID, softId). Every route checks its
// signature. Demo rules: a card number starting with "0" is refused with a
// message; any other card is accepted. Tests script hangs, dropped
// connections and other replies through the server.
class PayRoutes {
public:
    PayRoutes(Deployment deployment, std::shared_ptr<AccountBook> accounts);

    void installBusiness(HttpServer& business) const;
    void installPayInterface(HttpServer& payHost) const;

    // The packages of a carrier (0 mobile, 1 telecom, 2 unicom); none for others.
    static std::vector<DemoPackage> demoPackages(int carrier);
    // The "list.php" reply for them: "1|" and a JSON array of "id" and "title".
    static std::string packageListReply(const std::vector<DemoPackage>& packages);

private:
    Reply cardRecharge(const RecordedRequest& request) const;
    Reply packageList(const RecordedRequest& request) const;
    Reply dataCardRecharge(const RecordedRequest& request) const;
    Reply exchange(const RecordedRequest& request) const;

    Deployment deployment_;
    std::shared_ptr<AccountBook> accounts_;
};

// One line for main.cpp: the card recharge on the business server, the rest
// on the pay host's server (the same one when they share address and port).
void installPayRoutes(HttpServer& business, HttpServer& payHost, const Deployment& deployment,
                      std::shared_ptr<AccountBook> accounts = std::make_shared<AccountBook>());

}  // namespace localservice
