#pragma once
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace localservice {

// The TCP service on port 8181 that takes one JSON text line per connection
// and answers one line, then closes. Lines and answers are kept for tests,
// which may script the next answer: sent in parts with a pause between
// them, or no answer at all before the close.
class LineServer {
public:
    struct Answer {
        std::vector<std::string> parts;  // sent one after the other; nothing: close at once
        std::chrono::milliseconds pause{0};
    };
    // What the demo answers every line with.
    static constexpr char kDemoAnswer[] = "{\"code\":\"0\",\"msg\":\"ok\"}\n";

    LineServer() = default;
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    // Port 0 takes a free port.
    bool start(const std::string& host, int port);
    void stop();
    int port() const { return port_; }

    void scriptNext(Answer answer);
    // Every line received so far, without its line break.
    std::vector<std::string> lines() const;
    // The raw bytes received on each connection, line break included.
    std::vector<std::string> received() const;

private:
    void serve();
    void handle(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::deque<Answer> scripted_;
    std::vector<std::string> received_;
};

}  // namespace localservice
