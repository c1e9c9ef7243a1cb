/*
 * Registers a GET-only /ip route that answers with the request's remote address as plain text.
 */
#include "localservice/lookup/LookupRoutes.h"

namespace localservice {

void installLookupRoutes(HttpServer& server) {
    server.route(
        "/ip", [](const RecordedRequest& r) { return Reply::text(r.remoteAddr); }, "GET");
}

}  // namespace localservice
