#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "localservice/http/RecordedRequest.h"
#include "localservice/http/Reply.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace localservice {

// One HTTP server of the local service on one address and port. Routes are
// exact paths; every request is recorded before it is answered. A reply
// scripted for a path (by a test) wins over the route's own answer; a path
// with neither gets 404. Thread-safe; start() and stop() may be repeated.
class HttpServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    explicit HttpServer(std::string name = "http");
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    const std::string& name() const { return name_; }

    // Route for GET and POST ("*") or one method ("GET", "POST").
    void route(const std::string& path, Handler handler, const std::string& method = "*");
    bool hasRoute(const std::string& path) const;

    // The next request to path gets this reply (queued, one each).
    void scriptNext(const std::string& path, Reply reply);
    // Every request to path gets this reply until clearScripts().
    void scriptAlways(const std::string& path, Reply reply);
    void clearScripts();

    // Binds and serves on a thread of its own. Port 0 takes a free port.
    bool start(const std::string& host, int port);
    void stop();
    bool running() const;
    std::string host() const;
    int port() const;
    std::string baseUrl() const;  // "http://host:port"

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    std::optional<RecordedRequest> lastRequestTo(const std::string& path) const;
    void clearRequests();
    // Blocks until at least count requests were recorded (or the time is up).
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Route {
        std::string method;
        Handler handler;
    };
    void serve(const httplib::Request& req, httplib::Response& res);
    Reply answerFor(const RecordedRequest& request);
    void sleepUnlessStopping(std::chrono::milliseconds delay);

    const std::string name_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::string host_;
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::string, std::vector<Route>> routes_;
    std::map<std::string, std::deque<Reply>> nextReplies_;
    std::map<std::string, Reply> standingReplies_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace localservice
