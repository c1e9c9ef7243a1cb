#pragma once
#include <memory>
#include <string>
#include <vector>

#include "localservice/http/HttpServer.h"

namespace localservice {

// The servers of one local-service run, one per address and port. Roles that
// share an address and port (most servers answer on port 8008) share a server,
// so each role only installs its routes:
//   installBusinessRoutes(runner.server("127.0.0.1", 8008), deployment);
class ServiceRunner {
public:
    HttpServer& server(const std::string& host, int port);
    // Starts every server; false (and nothing left running) when one fails.
    bool startAll(std::string* error = nullptr);
    void stopAll();
    const std::vector<std::unique_ptr<HttpServer>>& servers() const { return servers_; }

private:
    struct Address {
        std::string host;
        int port;
    };
    std::vector<std::unique_ptr<HttpServer>> servers_;
    std::vector<Address> addresses_;
};

}  // namespace localservice
