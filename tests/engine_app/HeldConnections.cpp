#include "HeldConnections.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Runs in the forked child of a threaded program: system calls only, no
// allocation, no locks.
[[noreturn]] void holdConnections(const sockaddr_in& to, pollfd* fds, bool* taken, int count, int ready, int hold) {
    // The test program may have lowered its file limit; the child needs room.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    static const char half[] = "OPTIONS sip:held@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/TCP 127.0.0.1:1;bra";
    char byte = 0;
    while (::read(hold, &byte, 1) < 0 && errno == EINTR) {
    }
    for (int i = 0; i < count; ++i) {
        // A few at a time, so that the listener's backlog takes each one at
        // once rather than leaving it to SYN retries seconds later.
        if (i % 8 == 7) {
            const timespec pause{0, 40 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        fds[i].fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        fds[i].events = POLLOUT;
        if (fds[i].fd >= 0 && ::connect(fds[i].fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
            errno != EINPROGRESS) {
            ::close(fds[i].fd);
            fds[i].fd = -1;
        }
    }
    // Connections past the listener's backlog complete as it accepts, or
    // after SYN retries; twenty seconds covers a few of those.
    for (int round = 0; round < 200; ++round) {
        if (::poll(fds, static_cast<nfds_t>(count), 100) < 0 && errno != EINTR) break;
        int pending = 0;
        for (int i = 0; i < count; ++i) {
            if (fds[i].fd < 0 || fds[i].events == 0) continue;
            if (fds[i].revents & (POLLERR | POLLHUP)) {
                // Reset after it was taken (the listener made room), or never
                // connected at all.
                int error = 0;
                socklen_t len = sizeof error;
                ::getsockopt(fds[i].fd, SOL_SOCKET, SO_ERROR, &error, &len);
                taken[i] = error != ECONNREFUSED && error != ETIMEDOUT && error != EHOSTUNREACH;
                fds[i].events = 0;
            } else if (fds[i].revents & POLLOUT) {
                ::send(fds[i].fd, half, sizeof half - 1, MSG_NOSIGNAL);
                taken[i] = true;
                fds[i].events = 0;
            } else {
                ++pending;
            }
        }
        if (pending == 0) break;
    }
    int connected = 0;
    for (int i = 0; i < count; ++i) connected += taken[i] ? 1 : 0;
    [[maybe_unused]] ssize_t n = ::write(ready, &connected, sizeof connected);
    while (::read(hold, &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

}  // namespace

HeldConnections::HeldConnections() {
    if (::pipe2(ready_, O_CLOEXEC) != 0 || ::pipe2(hold_, O_CLOEXEC) != 0) ready_[0] = -1;
}

HeldConnections::~HeldConnections() {
    for (int fd : {ready_[0], ready_[1], hold_[0], hold_[1]})
        if (fd >= 0) ::close(fd);
    if (child_ > 0) {
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool HeldConnections::start(const sockaddr_in& to, int count) {
    if (ready_[0] < 0 || count <= 0) return false;
    std::vector<pollfd> fds(static_cast<size_t>(count));
    std::unique_ptr<bool[]> taken(new bool[static_cast<size_t>(count)]());
    child_ = ::fork();
    if (child_ < 0) return false;
    if (child_ == 0) {
        ::close(hold_[1]);
        holdConnections(to, fds.data(), taken.get(), count, ready_[1], hold_[0]);
    }
    ::close(ready_[1]);
    ready_[1] = -1;
    ::close(hold_[0]);
    hold_[0] = -1;
    return true;
}

void HeldConnections::go() {
    [[maybe_unused]] const ssize_t n = ::write(hold_[1], "g", 1);
}

int HeldConnections::waitUntilTried(std::chrono::milliseconds timeout) {
    pollfd p{ready_[0], POLLIN, 0};
    int connected = -1;
    if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1 ||
        ::read(ready_[0], &connected, sizeof connected) != static_cast<ssize_t>(sizeof connected))
        return -1;
    return connected;
}
