#pragma once
#include "localservice/http/HttpServer.h"

namespace localservice {

// The what-is-my-IP service: "GET /ip" answers the asker's address as plain
// text, the way the public services do.
void installLookupRoutes(HttpServer& server);

}  // namespace localservice
