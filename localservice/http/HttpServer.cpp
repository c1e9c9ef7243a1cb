#include "localservice/http/HttpServer.h"

#include "localservice/http/FormCodec.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace localservice {
namespace {

std::string addressText(const sockaddr_storage& addr, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    } else {
        port = -1;
    }
    return text;
}

// Cuts, among our own descriptors, the connected sockets whose two ends the
// test accepts (httplib hands no socket to a handler): a hard close, no answer.
template <typename Ends>
void cutConnections(Ends matches) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == dirfd(dir)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0)
            continue;
        int localPort = 0, peerPort = 0;
        const std::string localAddr = addressText(local, localPort);
        const std::string peerAddr = addressText(peer, peerPort);
        if (matches(localAddr, localPort, peerAddr, peerPort)) {
            linger hard{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            shutdown(fd, SHUT_RDWR);
        }
    }
    closedir(dir);
}

// The connection a request came on.
void dropConnection(const httplib::Request& req) {
    cutConnections([&](const std::string& localAddr, int localPort, const std::string& peerAddr, int peerPort) {
        return localPort == req.local_port && peerPort == req.remote_port && peerAddr == req.remote_addr &&
               localAddr == req.local_addr;
    });
}

// Every connection a server on host:port accepted, so that its workers stop
// waiting for a next request on them.
void dropConnectionsTo(const std::string& host, int port) {
    cutConnections([&](const std::string& localAddr, int localPort, const std::string&, int) {
        return localPort == port && localAddr == host;
    });
}

RecordedRequest record(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.target = req.target;
    for (const auto& [name, value] : req.headers) r.headers.emplace_back(name, value);
    const size_t q = req.target.find('?');
    if (q != std::string::npos) r.query = FormCodec::decode(req.target.substr(q + 1));
    r.body = req.body;
    const std::string type = req.get_header_value("Content-Type");
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0) r.fields = FormCodec::decode(req.body);
    for (const auto& [name, file] : req.files)
        r.parts.push_back({file.name, file.filename, file.content_type, file.content});
    r.remoteAddr = req.remote_addr;
    r.localAddr = req.local_addr;
    r.localPort = req.local_port;
    return r;
}

}  // namespace

HttpServer::HttpServer(std::string name) : name_(std::move(name)) {}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::route(const std::string& path, Handler handler, const std::string& method) {
    std::lock_guard lock(mutex_);
    routes_[path].push_back({method, std::move(handler)});
}

bool HttpServer::hasRoute(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return routes_.count(path) > 0;
}

void HttpServer::scriptNext(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    nextReplies_[path].push_back(std::move(reply));
}

void HttpServer::scriptAlways(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    standingReplies_[path] = std::move(reply);
}

void HttpServer::clearScripts() {
    std::lock_guard lock(mutex_);
    nextReplies_.clear();
    standingReplies_.clear();
}

bool HttpServer::start(const std::string& host, int port) {
    stop();
    auto server = std::make_unique<httplib::Server>();
    // A connection's first request is waited for as long as any later one:
    // on a loaded machine the client may write its request seconds after
    // connecting, and a short wait would close the connection unanswered.
    // stop() cuts idle connections, so the long wait never delays it.
    server->set_keep_alive_timeout(30);
    server->set_read_timeout(30);
    // Address reuse only: the library's default also shares the port, which
    // would let a second server silently take half of another's requests.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Delete(".*", handler);
    int bound = port;
    if (port == 0) {
        bound = server->bind_to_any_port(host);
        if (bound <= 0) return false;
    } else if (!server->bind_to_port(host, port)) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        host_ = host;
        port_ = bound;
    }
    server_ = std::move(server);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([s = server_.get(), ended] {
        s->listen_after_bind();
        ended->store(true);
    });
    // stop() is only heard once the accept loop runs, so start() returns then.
    while (!server_->is_running() && !ended->load()) std::this_thread::yield();
    return !ended->load();
}

void HttpServer::stop() {
    if (!server_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    dropConnectionsTo(host(), port());
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

bool HttpServer::running() const {
    return server_ && server_->is_running();
}

std::string HttpServer::host() const {
    std::lock_guard lock(mutex_);
    return host_;
}

int HttpServer::port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

std::string HttpServer::baseUrl() const {
    std::lock_guard lock(mutex_);
    return "http://" + host_ + ":" + std::to_string(port_);
}

std::vector<RecordedRequest> HttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> HttpServer::requestsTo(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.path == path) out.push_back(r);
    return out;
}

std::optional<RecordedRequest> HttpServer::lastRequestTo(const std::string& path) const {
    auto all = requestsTo(path);
    if (all.empty()) return std::nullopt;
    return all.back();
}

void HttpServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

bool HttpServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

Reply HttpServer::answerFor(const RecordedRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        auto next = nextReplies_.find(request.path);
        if (next != nextReplies_.end() && !next->second.empty()) {
            Reply reply = std::move(next->second.front());
            next->second.pop_front();
            return reply;
        }
        auto standing = standingReplies_.find(request.path);
        if (standing != standingReplies_.end()) return standing->second;
        auto routes = routes_.find(request.path);
        if (routes != routes_.end())
            for (const auto& r : routes->second)
                if (r.method == "*" || r.method == request.method) {
                    handler = r.handler;
                    break;
                }
    }
    if (!handler) return Reply::text("not found", 404);
    return handler(request);
}

void HttpServer::sleepUnlessStopping(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, delay, [&] { return stopping_; });
}

void HttpServer::serve(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest recorded = record(req);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(recorded);
    }
    changed_.notify_all();

    const Reply reply = answerFor(recorded);
    if (reply.delay.count() > 0) sleepUnlessStopping(reply.delay);
    if (reply.dropConnection) {
        dropConnection(req);
        return;
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (reply.cutShort) {
        const std::string partial = reply.body;
        res.set_content_provider(partial.size() + 64, reply.contentType,
                                 [partial](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0 && !partial.empty())
                                         return sink.write(partial.data(), partial.size());
                                     return false;  // the library closes the connection
                                 });
        return;
    }
    res.set_content(reply.body, reply.contentType);
}

}  // namespace localservice
