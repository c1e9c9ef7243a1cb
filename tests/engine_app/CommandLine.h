#pragma once
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/app/pjsua_app.h"

namespace engine_test {

// A UDP port of the loopback that was free a moment ago, for programs that
// take a port number rather than a socket (the engine's command line, sipp).
inline int freeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// app_init with the given command line (its first word the program's name).
inline pj_status_t appInitWith(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pjsua_app_cfg_t cfg{};
    cfg.argc = static_cast<int>(args.size());
    cfg.argv = argv.data();
    return app_init(&cfg);
}

}  // namespace engine_test
