#pragma once
#include "localservice/http/Deployment.h"
#include "localservice/http/HttpServer.h"

namespace localservice {

// The call-time report server: "/callback.php" with "second", "key",
// "type", "md5", "version", "softid" in this order, signed with the
// seven-character constant over key and seconds. Answers "1|ok" when the
// form and the signature hold; a drifted form is refused by the shared form
// rules, a wrong signature with "0|md5" and status 400. The
// log server's "/abnormal.php" takes the uploaded diagnostic file.
void installCallTimeRoutes(HttpServer& server, const Deployment& deployment);

}  // namespace localservice
