/*
 * Runs a line-per-connection TCP server on one background thread: start binds and launches serve,
 * which accepts connections one at a time and hands each to handle to read a line, record it and
 * send the scripted or demo answer. The mutex guards the scripted answers and received lines, so
 * tests may script and read while the thread runs.
 */
#include "localservice/lookup/LineServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace localservice {

LineServer::~LineServer() {
    stop();
}

bool LineServer::start(const std::string& host, int port) {
    // Stopping first joins any earlier thread; assigning to a joinable std::thread would call
    // std::terminate.
    stop();
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    const int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof addr;
    // inet_pton accepts only numeric IPv4 text, so a host name fails here; getsockname reads back
    // the port the kernel picked when port is 0.
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    port_ = ntohs(addr.sin_port);
    stopping_ = false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void LineServer::stop() {
    stopping_ = true;
    // The serve loop checks stopping_ at least every 100 ms, so the join waits about that long
    // plus the connection being handled.
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

void LineServer::scriptNext(Answer answer) {
    std::lock_guard lock(mutex_);
    scripted_.push_back(std::move(answer));
}

std::vector<std::string> LineServer::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (const std::string& raw : received_) lines.push_back(raw.substr(0, raw.find('\n')));
    return lines;
}

std::vector<std::string> LineServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void LineServer::serve() {
    // Polls so that stop() is heard within a tenth of a second.
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        handle(fd);
        ::close(fd);
    }
}

void LineServer::handle(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Reads until a line break, a stop, ten seconds or the peer closing; bytes after the first
    // break stay in the record.
    while (line.find('\n') == std::string::npos && !stopping_ && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
    }
    Answer answer{{kDemoAnswer}, {}};
    {
        std::lock_guard lock(mutex_);
        received_.push_back(line);
        // Recording and dequeuing share one lock, so each connection takes exactly one scripted
        // answer, in order; sending happens after the lock is released, so a paused answer never
        // blocks tests reading the record.
        if (!scripted_.empty()) {
            answer = std::move(scripted_.front());
            scripted_.pop_front();
        }
    }
    for (size_t i = 0; i < answer.parts.size(); ++i) {
        if (i > 0) std::this_thread::sleep_for(answer.pause);
        ::send(fd, answer.parts[i].data(), answer.parts[i].size(), MSG_NOSIGNAL);
    }
}

}  // namespace localservice
