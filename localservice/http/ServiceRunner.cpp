/*
 * Keeps one HttpServer per host and port in two parallel vectors whose indexes match; server()
 * creates one the first time an address is asked for, and startAll starts them in creation order.
 */
#include "localservice/http/ServiceRunner.h"

namespace localservice {

HttpServer& ServiceRunner::server(const std::string& host, int port) {
    for (size_t i = 0; i < addresses_.size(); ++i)
        if (addresses_[i].host == host && addresses_[i].port == port) return *servers_[i];
    servers_.push_back(std::make_unique<HttpServer>(host + ":" + std::to_string(port)));
    addresses_.push_back({host, port});
    return *servers_.back();
}

bool ServiceRunner::startAll(std::string* error) {
    for (size_t i = 0; i < servers_.size(); ++i) {
        if (!servers_[i]->start(addresses_[i].host, addresses_[i].port)) {
            if (error) *error = "cannot listen on tcp " + addresses_[i].host + ":" + std::to_string(addresses_[i].port);
            // Servers started before the failing one are stopped too.
            stopAll();
            return false;
        }
    }
    return true;
}

void ServiceRunner::stopAll() {
    for (auto& s : servers_) s->stop();
}

}  // namespace localservice
