#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "localservice/business/DemoAccount.h"
#include "localservice/http/Deployment.h"
#include "localservice/http/RecordedRequest.h"
#include "localservice/http/Reply.h"

namespace localservice {

// "call.php": the call-back request, signed with mobile, "soft-id", the
// called number and the 3-character constant. The demo service accepts a
// call-back with a "QB…" key; a called number starting with "400" gets a
// plain text answer, one starting with "000" a refusal, and "999" drops
// the connection (a transport failure for the client).
class CallBackRoute {
public:
    CallBackRoute(Deployment deployment, std::shared_ptr<AccountBook> accounts)
        : deployment_(std::move(deployment)), accounts_(std::move(accounts)) {}

    Reply operator()(const RecordedRequest& request) const;

private:
    Deployment deployment_;
    std::shared_ptr<AccountBook> accounts_;
    std::shared_ptr<std::atomic<int>> keys_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace localservice
