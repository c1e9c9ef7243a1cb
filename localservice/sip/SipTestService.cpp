#include "localservice/sip/SipTestService.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <strings.h>
#include <random>

#include <osipparser2/osip_md5.h>

#include "localservice/sip/KsCodec.h"
#include "localservice/sip/SipText.h"

namespace sipservice {

static std::string md5Hex(const std::string& text) {
    osip_MD5_CTX ctx;
    osip_MD5Init(&ctx);
    osip_MD5Update(&ctx, reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
                   static_cast<unsigned int>(text.size()));
    unsigned char digest[16];
    osip_MD5Final(digest, &ctx);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return std::string(hex, 32);
}

static std::string randomHex(size_t n) {
    static std::mt19937 gen{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string s(n, '0');
    for (auto& c : s) c = digits[gen() % 16];
    return s;
}

std::string buildResponse(const std::string& request, int code, const std::string& reason,
                          const std::string& extraHeaders) {
    const auto req = parseSipText(request);
    if (!req) return {};
    std::string out = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    for (const auto& via : req->all("Via")) out += "Via: " + via + "\r\n";
    out += "From: " + req->header("From").value_or("") + "\r\n";
    std::string to = req->header("To").value_or("");
    if (to.find("tag=") == std::string::npos) to += ";tag=" + randomHex(8);
    out += "To: " + to + "\r\n";
    out += "Call-ID: " + req->header("Call-ID").value_or("") + "\r\n";
    out += "CSeq: " + req->header("CSeq").value_or("") + "\r\n";
    out += extraHeaders;
    out += "Content-Length: 0\r\n\r\n";
    return out;
}

SipTestService::SipTestService() : SipTestService(Options{}) {}

SipTestService::SipTestService(Options options) : options_(std::move(options)) {}

SipTestService::~SipTestService() {
    stop();
}

bool SipTestService::start() {
    sock_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock_ < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(options_.port));
    inet_pton(AF_INET, options_.bindAddress.c_str(), &addr.sin_addr);
    if (::bind(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(sock_);
        sock_ = -1;
        return false;
    }
    socklen_t len = sizeof(addr);
    getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    quit_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void SipTestService::stop() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
    if (sock_ >= 0) {
        ::close(sock_);
        sock_ = -1;
    }
}

void SipTestService::addAccount(const std::string& user, const std::string& password) {
    std::lock_guard<std::mutex> guard(mutex_);
    accounts_[user] = password;
}

void SipTestService::setBehaviour(RegistrarBehaviour behaviour) {
    std::lock_guard<std::mutex> guard(mutex_);
    behaviour_ = behaviour;
}

void SipTestService::setAnswerPlain(bool plain) {
    std::lock_guard<std::mutex> guard(mutex_);
    answerPlain_ = plain;
}

std::vector<ReceivedDatagram> SipTestService::datagrams() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return datagrams_;
}

void SipTestService::clearDatagrams() {
    std::lock_guard<std::mutex> guard(mutex_);
    datagrams_.clear();
}

bool SipTestService::waitFor(const std::function<bool(const std::vector<ReceivedDatagram>&)>& pred,
                             std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return pred(datagrams_); });
}

int SipTestService::countRequests(const std::string& method) const {
    std::lock_guard<std::mutex> guard(mutex_);
    int n = 0;
    for (const auto& d : datagrams_) {
        const auto msg = parseSipText(d.text);
        if (msg && msg->isRequest() && msg->method() == method) ++n;
    }
    return n;
}

bool SipTestService::isRegistered(const std::string& user) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = registered_.find(user);
    return it != registered_.end() && it->second;
}

std::string SipTestService::passwordOf(const std::string& user) const {
    auto it = accounts_.find(user);
    return it == accounts_.end() ? std::string() : it->second;
}

void SipTestService::sendRaw(const std::vector<std::uint8_t>& bytes, const sockaddr_in& to) {
    ::sendto(sock_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void SipTestService::sendText(const std::string& text, const sockaddr_in& to) {
    ::sendto(sock_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void SipTestService::run() {
    std::vector<std::uint8_t> buf(65536);
    while (!quit_) {
        pollfd pfd{sock_, POLLIN, 0};
        if (::poll(&pfd, 1, 20) <= 0) continue;
        sockaddr_in from{};
        socklen_t len = sizeof(from);
        const ssize_t n = ::recvfrom(sock_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n > 0) handleDatagram(buf.data(), static_cast<size_t>(n), from);
    }
}

void SipTestService::handleDatagram(const std::uint8_t* data, size_t len, const sockaddr_in& from) {
    ReceivedDatagram d;
    d.bytes.assign(data, data + len);
    d.from = from;
    d.at = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (auto frame = ksSplit(data, len)) {
            d.framed = true;
            d.phone = frame->phone;
            const auto plain = ksRc4(passwordOf(frame->phone), frame->cipher.data(), frame->cipher.size());
            d.text.assign(plain.begin(), plain.end());
        } else {
            d.text.assign(reinterpret_cast<const char*>(data), len);
        }
        datagrams_.push_back(d);
    }
    changed_.notify_all();

    const auto msg = parseSipText(d.text);
    if (!msg) return;
    if (!(msg->isRequest() && msg->method() == "REGISTER")) {
        std::lock_guard<std::mutex> guard(hookMutex_);
        if (hook_ && hook_(d.text, d.framed, d.phone, from)) return;
    }
    if (!msg->isRequest()) return;
    const std::string method = msg->method();
    if (method == "REGISTER")
        handleRegister(d.text, d.framed, d.phone, from);
    else if (method == "OPTIONS")
        reply(buildResponse(d.text, 200, "OK"), d.framed, d.phone, from);
    else if (method != "ACK")
        reply(buildResponse(d.text, 501, "Not Implemented"), d.framed, d.phone, from);
}

static std::string userOf(const std::string& uriHeader) {
    const auto sip = uriHeader.find("sip:");
    if (sip == std::string::npos) return {};
    const auto at = uriHeader.find('@', sip);
    if (at == std::string::npos) return {};
    return uriHeader.substr(sip + 4, at - sip - 4);
}

void SipTestService::setRegisterAnswer(int code, std::string extraHeaders, int times) {
    std::lock_guard<std::mutex> guard(mutex_);
    registerCode_ = code;
    registerTimes_ = times;
    registerExtra_ = std::move(extraHeaders);
}

std::vector<std::string> SipTestService::bindings(const std::string& user) const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<std::string> out;
    for (const auto& b : bindings_.of(user)) out.push_back(b.uri);
    return out;
}

void SipTestService::setSeenAddress(std::string host, int port) {
    std::lock_guard<std::mutex> guard(mutex_);
    seenHost_ = std::move(host);
    seenPort_ = port;
}

// The top Via of a response as a registrar that sees the phone at
// host:port writes it.
static std::string withSeenAddress(const std::string& response, const std::string& host, int port) {
    const size_t via = response.find("\r\nVia: ");
    if (via == std::string::npos) return response;
    const size_t eol = response.find("\r\n", via + 2);
    std::string line = response.substr(via + 2, eol - via - 2);
    const size_t rport = line.find(";rport");
    if (rport != std::string::npos) {
        const size_t end = line.find(';', rport + 1);
        line.erase(rport, end == std::string::npos ? std::string::npos : end - rport);
    }
    line += ";received=" + host + ";rport=" + std::to_string(port);
    return response.substr(0, via + 2) + line + response.substr(eol);
}

void SipTestService::handleRegister(const std::string& text, bool framed, const std::string& phone,
                                    const sockaddr_in& from) {
    int scriptedCode = 0;
    std::string scriptedExtra;
    std::string seenHost;
    int seenPort = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        scriptedCode = registerCode_;
        scriptedExtra = registerExtra_;
        if (registerCode_ != 0 && registerTimes_ > 0 && --registerTimes_ == 0) registerCode_ = 0;
        seenHost = seenHost_;
        seenPort = seenPort_;
    }
    if (scriptedCode != 0) {
        reply(buildResponse(text, scriptedCode, "Scripted", scriptedExtra), framed, phone, from);
        return;
    }
    if (seenPort == 0) {
        handleRegisterAnswered(text, framed, phone, from, [](const std::string& r) { return r; });
        return;
    }
    char source[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, source, sizeof source);
    const std::string host = seenHost.empty() ? std::string(source) : seenHost;
    handleRegisterAnswered(text, framed, phone, from,
                           [&](const std::string& r) { return withSeenAddress(r, host, seenPort); });
}

void SipTestService::handleRegisterAnswered(const std::string& text, bool framed, const std::string& phone,
                                            const sockaddr_in& from,
                                            const std::function<std::string(const std::string&)>& edit) {
    const auto req = parseSipText(text);
    RegistrarBehaviour behaviour;
    std::string password;
    const std::string user = userOf(req->header("To").value_or(""));
    {
        std::lock_guard<std::mutex> guard(mutex_);
        behaviour = behaviour_;
        password = passwordOf(user);
    }
    switch (behaviour) {
    case RegistrarBehaviour::NoAnswer:
        return;
    case RegistrarBehaviour::Forbidden:
        reply(edit(buildResponse(text, 403, "Forbidden")), framed, phone, from);
        return;
    case RegistrarBehaviour::Unavailable:
        reply(edit(buildResponse(text, 503, "Service Unavailable")), framed, phone, from);
        return;
    case RegistrarBehaviour::WrongRealm:
    case RegistrarBehaviour::Normal:
        break;
    }
    const std::string realm = behaviour == RegistrarBehaviour::WrongRealm ? "elsewhere.invalid" : options_.realm;
    const auto auth = req->header("Authorization");
    bool good = false;
    if (auth && behaviour == RegistrarBehaviour::Normal) {
        const std::string nonce = paramOf(*auth, "nonce");
        bool known = false;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            for (const auto& n : nonces_) known |= (n == nonce);
        }
        const std::string ha1 = md5Hex(paramOf(*auth, "username") + ":" + realm + ":" + password);
        const std::string ha2 = md5Hex("REGISTER:" + paramOf(*auth, "uri"));
        const std::string qop = paramOf(*auth, "qop");
        const std::string expect = qop.empty() ? md5Hex(ha1 + ":" + nonce + ":" + ha2)
                                               : md5Hex(ha1 + ":" + nonce + ":" + paramOf(*auth, "nc") + ":" +
                                                        paramOf(*auth, "cnonce") + ":" + qop + ":" + ha2);
        good = known && paramOf(*auth, "username") == user && paramOf(*auth, "response") == expect &&
               strcasecmp(paramOf(*auth, "realm").c_str(), realm.c_str()) == 0;
    }
    if (!good) {
        const std::string nonce = randomHex(24);
        {
            std::lock_guard<std::mutex> guard(mutex_);
            nonces_.push_back(nonce);
            if (nonces_.size() > 1000)  // a long-running demo keeps only recent ones
                nonces_.erase(nonces_.begin());
        }
        reply(edit(buildResponse(text, 401, "Unauthorized",
                                 "WWW-Authenticate: Digest realm=\"" + realm + "\", nonce=\"" + nonce +
                                     "\", qop=\"auth\", algorithm=MD5\r\n")),
              framed, phone, from);
        return;
    }
    const auto expiresHeader = req->header("Expires");
    const int requestExpires = expiresHeader ? std::atoi(expiresHeader->c_str()) : -1;
    int expires = requestExpires >= 0 ? requestExpires : 3600;
    const std::string contact = req->header("Contact").value_or("");
    const std::string contactExpires = paramOf(contact, "expires");
    if (!contactExpires.empty()) expires = std::atoi(contactExpires.c_str());
    const int granted =
        (expires > 0 && options_.grantedExpires > 0) ? std::min(expires, options_.grantedExpires) : expires;
    // The answer lists every binding the address of record holds now.
    std::string extra;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        registered_[user] = granted > 0;
        bindings_.apply(user, req->all("Contact"), requestExpires, options_.grantedExpires);
        for (const auto& b : bindings_.of(user))
            extra += "Contact: " + b.value + ";expires=" + std::to_string(b.expires) + "\r\n";
    }
    extra += "Expires: " + std::to_string(granted) + "\r\n";
    reply(edit(buildResponse(text, 200, "OK", extra)), framed, phone, from);
}

void SipTestService::reply(const std::string& text, bool framed, const std::string& phone, const sockaddr_in& to) {
    if (text.empty()) return;
    std::string password;
    bool plain = !framed;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        password = passwordOf(phone);
        plain |= answerPlain_;
    }
    if (plain) {
        sendText(text, to);
        return;
    }
    sendRaw(ksEncode(phone, password, text), to);
}

}  // namespace sipservice
