#include "localservice/sip/SipCallPeer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include <cmath>

extern "C" {
#include <bcg729/encoder.h>
}

#include "localservice/sip/SipText.h"

namespace sipservice {

namespace {

std::string token(size_t n) {
    static std::mt19937 gen{std::random_device{}()};
    static std::mutex lock;
    static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::lock_guard<std::mutex> g(lock);
    std::string s(n, 'a');
    for (auto& c : s) c = chars[gen() % 36];
    return s;
}

std::string angleUri(const std::string& value) {
    const size_t lt = value.find('<');
    const size_t gt = value.find('>', lt == std::string::npos ? 0 : lt);
    if (lt != std::string::npos && gt != std::string::npos) return value.substr(lt + 1, gt - lt - 1);
    const size_t semi = value.find(';');
    return value.substr(0, semi);
}

std::string requestUri(const SipText& msg) {
    const size_t sp1 = msg.startLine.find(' ');
    const size_t sp2 = msg.startLine.find(' ', sp1 + 1);
    return msg.startLine.substr(sp1 + 1, sp2 - sp1 - 1);
}

std::string userOf(const std::string& uri) {
    const size_t colon = uri.find(':');
    const size_t at = uri.find('@');
    if (colon == std::string::npos || at == std::string::npos) return {};
    return uri.substr(colon + 1, at - colon - 1);
}

// Address and port of the audio stream an SDP body names.
bool sdpAudioTarget(const std::string& sdp, sockaddr_in* out) {
    const size_t c = sdp.find("c=IN IP4 ");
    const size_t m = sdp.find("m=audio ");
    if (c == std::string::npos || m == std::string::npos) return false;
    const std::string addr = sdp.substr(c + 9, sdp.find_first_of("\r\n", c) - c - 9);
    const int port = std::atoi(sdp.c_str() + m + 8);
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<uint16_t>(port));
    return port > 0 && inet_pton(AF_INET, addr.c_str(), &out->sin_addr) == 1;
}

}  // namespace

SipCallPeer::SipCallPeer(SipTestService& service, Options options) : service_(service), options_(std::move(options)) {}

SipCallPeer::~SipCallPeer() {
    stop();
}

bool SipCallPeer::start() {
    rtpSock_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (rtpSock_ < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, options_.rtpAddress.c_str(), &addr.sin_addr);
    if (::bind(rtpSock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(rtpSock_);
        rtpSock_ = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    getsockname(rtpSock_, reinterpret_cast<sockaddr*>(&addr), &len);
    rtpPort_ = ntohs(addr.sin_port);
    quit_ = false;
    service_.setMessageHook([this](const std::string& text, bool framed, const std::string& phone,
                                   const sockaddr_in& from) { return onMessage(text, framed, phone, from); });
    rtpThread_ = std::thread([this] { runRtp(); });
    if (options_.toneHz > 0) {
        encoder_ = initBcg729EncoderChannel(0);
        toneThread_ = std::thread([this] { runTone(); });
    }
    timerThread_ = std::thread([this] { runTimers(); });
    return true;
}

void SipCallPeer::stop() {
    if (rtpSock_ >= 0) service_.setMessageHook(nullptr);
    {
        std::lock_guard<std::mutex> g(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (timerThread_.joinable()) timerThread_.join();
    if (rtpThread_.joinable()) rtpThread_.join();
    if (toneThread_.joinable()) toneThread_.join();
    if (encoder_) {
        closeBcg729EncoderChannel(static_cast<bcg729EncoderChannelContextStruct*>(encoder_));
        encoder_ = nullptr;
    }
    if (rtpSock_ >= 0) {
        ::close(rtpSock_);
        rtpSock_ = -1;
    }
}

void SipCallPeer::setScript(CallScript script) {
    std::lock_guard<std::mutex> g(mutex_);
    script_ = script;
}

std::vector<SipCallPeer::Event> SipCallPeer::messages() const {
    std::lock_guard<std::mutex> g(mutex_);
    return messages_;
}

bool SipCallPeer::waitFor(const std::function<bool(const std::vector<Event>&)>& pred,
                          std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return pred(messages_); });
}

std::string SipCallPeer::sdp() const {
    const std::string a = options_.rtpAddress;
    const int port = options_.sdpRtpPort ? options_.sdpRtpPort : rtpPort_;
    return "v=0\r\no=- 3724 3724 IN IP4 " + a + "\r\ns=peer\r\nc=IN IP4 " + a + "\r\nt=0 0\r\nm=audio " +
           std::to_string(port) + " RTP/AVP 18\r\na=rtpmap:18 G729/8000\r\na=fmtp:18 annexb=no\r\na=sendrecv\r\n";
}

void SipCallPeer::record(const std::string& text) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        messages_.push_back({text, std::chrono::steady_clock::now()});
    }
    changed_.notify_all();
}

void SipCallPeer::after(std::chrono::milliseconds delay, std::function<void()> action) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        timers_.emplace(std::chrono::steady_clock::now() + delay, std::move(action));
    }
    changed_.notify_all();
}

void SipCallPeer::runTimers() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        if (timers_.empty()) {
            changed_.wait_for(lock, std::chrono::milliseconds(50));
            continue;
        }
        auto first = timers_.begin();
        if (first->first > std::chrono::steady_clock::now()) {
            changed_.wait_until(lock, first->first);
            continue;
        }
        auto action = std::move(first->second);
        timers_.erase(first);
        lock.unlock();
        action();
        lock.lock();
    }
}

void SipCallPeer::runRtp() {
    std::vector<std::uint8_t> buf(2048);
    while (!quit_) {
        pollfd pfd{rtpSock_, POLLIN, 0};
        if (::poll(&pfd, 1, 20) <= 0) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(rtpSock_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) continue;
        rtpFirstByte_ = buf[0];
        ++rtpReceived_;
        if (options_.toneHz <= 0)
            ::sendto(rtpSock_, buf.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
}

void SipCallPeer::runTone() {
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        next += std::chrono::milliseconds(20);
        changed_.wait_until(lock, next, [this] { return quit_.load(); });
        for (auto& [callId, d] : dialogs_)
            if (d.answered && !d.ended && d.rtpTarget.sin_port != 0) sendToneFrame(callId, d);
    }
}

// 20 ms of the tone: two G.729A frames behind an RTP header, scrambled the
// way the phone expects (first byte dropped, length byte, XOR with the first
// byte of the Call-ID).
void SipCallPeer::sendToneFrame(const std::string& callId, Dialog& d) {
    std::uint8_t rtp[12 + 20];
    rtp[0] = 0x80;
    rtp[1] = 18;
    rtp[2] = static_cast<std::uint8_t>(d.rtpSeq >> 8);
    rtp[3] = static_cast<std::uint8_t>(d.rtpSeq);
    for (int i = 0; i < 4; ++i) {
        rtp[4 + i] = static_cast<std::uint8_t>(d.rtpTs >> (24 - 8 * i));
        rtp[8 + i] = static_cast<std::uint8_t>(0x5eed0001u >> (24 - 8 * i));
    }
    for (int f = 0; f < 2; ++f) {
        std::int16_t pcm[80];
        for (int i = 0; i < 80; ++i, ++toneSample_)
            pcm[i] =
                static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * options_.toneHz * double(toneSample_) / 8000));
        std::uint8_t len = 0;
        bcg729Encoder(static_cast<bcg729EncoderChannelContextStruct*>(encoder_), pcm, rtp + 12 + 10 * f, &len);
    }
    ++d.rtpSeq;
    d.rtpTs += 160;
    const std::uint8_t key = callId.empty() ? 0 : static_cast<std::uint8_t>(callId[0]);
    std::uint8_t out[sizeof rtp + 1];
    out[0] = 0;
    out[1] = static_cast<std::uint8_t>(sizeof rtp);
    for (size_t i = 1; i < sizeof rtp; ++i) out[i + 1] = rtp[i] ^ key;
    ::sendto(rtpSock_, out, sizeof out, 0, reinterpret_cast<const sockaddr*>(&d.rtpTarget), sizeof d.rtpTarget);
}

void SipCallPeer::respond(const std::string& request, int code, const std::string& reason, const std::string& tag,
                          const std::string& body, const Dialog& d, const std::string& extra) {
    const auto req = parseSipText(request);
    if (!req) return;
    std::string out = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    for (const auto& via : req->all("Via")) out += "Via: " + via + "\r\n";
    out += "From: " + req->header("From").value_or("") + "\r\n";
    std::string to = req->header("To").value_or("");
    if (code > 100 && !tag.empty() && to.find("tag=") == std::string::npos) to += ";tag=" + tag;
    out += "To: " + to + "\r\n";
    out += "Call-ID: " + req->header("Call-ID").value_or("") + "\r\n";
    out += "CSeq: " + req->header("CSeq").value_or("") + "\r\n";
    if (code > 100 && code < 300) {
        const std::string contact = options_.contactUri.empty() ? "sip:peer@" + service_.options().bindAddress + ":" +
                                                                      std::to_string(service_.port())
                                                                : options_.contactUri;
        out += "Contact: <" + contact + ">\r\n";
        if (!options_.recordRoute.empty() && req->method() == "INVITE") out += options_.recordRoute + "\r\n";
    }
    out += extra;
    if (!body.empty()) out += "Content-Type: application/sdp\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    service_.sendAs(out, d.framed, d.phone, d.peer);
}

bool SipCallPeer::onMessage(const std::string& text, bool framed, const std::string& phone, const sockaddr_in& from) {
    const auto msg = parseSipText(text);
    if (!msg) return false;
    const std::string callId = msg->header("Call-ID").value_or("");
    if (!msg->isRequest()) {
        record(text);
        if (msg->method() != "INVITE") return true;
        const int code = msg->statusCode();
        std::string ack;
        Dialog d;
        {
            std::lock_guard<std::mutex> g(mutex_);
            auto it = dialogs_.find(callId);
            if (it == dialogs_.end() || !it->second.outgoing) return true;
            d = it->second;
            if (code >= 200) {
                it->second.remoteTo = msg->header("To").value_or("");
                it->second.answered = code < 300;
                it->second.ended = code >= 300;
                d = it->second;
            }
        }
        if (code < 200) return true;
        const auto inv = parseSipText(d.invite);
        std::string via = inv->header("Via").value_or("");
        if (code < 300)
            via = "SIP/2.0/UDP " + service_.options().bindAddress + ":" + std::to_string(service_.port()) +
                  ";branch=z9hG4bK" + token(12);
        ack = "ACK " + requestUri(*inv) + " SIP/2.0\r\nVia: " + via +
              "\r\nMax-Forwards: 70\r\nFrom: " + inv->header("From").value_or("") + "\r\nTo: " + d.remoteTo +
              "\r\nCall-ID: " + callId + "\r\nCSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n";
        service_.sendAs(ack, d.framed, d.phone, d.peer);
        return true;
    }
    const std::string method = msg->method();
    if (method == "REGISTER" || method == "OPTIONS") return false;
    record(text);
    const bool inDialog = msg->header("To").value_or("").find("tag=") != std::string::npos;
    Dialog d;
    d.framed = framed;
    d.phone = phone;
    d.peer = from;
    if (method == "INVITE" && !inDialog) {
        onInvite(text, framed, phone, from);
        return true;
    }
    if (method == "ACK") return true;
    if (method == "CANCEL") {
        Dialog found;
        bool known = false;
        CallScript script;
        {
            std::lock_guard<std::mutex> g(mutex_);
            auto it = dialogs_.find(callId);
            if (it != dialogs_.end() && !it->second.outgoing) {
                known = !it->second.answered && !it->second.ended;
                it->second.ended = true;
                found = it->second;
            }
            script = script_;
        }
        if (known && script == CallScript::AnswerOnCancel) {
            // The answer went out before the CANCEL came: it crosses it.
            {
                std::lock_guard<std::mutex> g(mutex_);
                auto& dialog = dialogs_[callId];
                dialog.ended = false;
                dialog.answered = true;
            }
            respond(found.invite, 200, "OK", found.toTag, sdp(), found);
            respond(text, 200, "OK", found.toTag, {}, d);
            return true;
        }
        respond(text, known ? 200 : 481, known ? "OK" : "Call/Transaction Does Not Exist",
                known ? found.toTag : token(8), {}, d);
        if (known && script != CallScript::TryingNo487)
            respond(found.invite, 487, "Request Terminated", found.toTag, {}, found);
        return true;
    }
    if (method == "BYE" && options_.challengeBye && !msg->header("Proxy-Authorization")) {
        respond(text, 407, "Proxy Authentication Required", {}, {}, d,
                "Proxy-Authenticate: Digest realm=\"" + service_.options().realm + "\", nonce=\"" + token(16) +
                    "\", algorithm=MD5\r\n");
        return true;
    }
    if (method == "BYE") {
        {
            std::lock_guard<std::mutex> g(mutex_);
            auto it = dialogs_.find(callId);
            if (it != dialogs_.end()) it->second.ended = true;
        }
        respond(text, 200, "OK", {}, {}, d);
        return true;
    }
    if (method == "INVITE" || method == "UPDATE") {
        respond(text, 200, "OK", {}, msg->body.empty() ? std::string() : sdp(), d);
        return true;
    }
    if (method == "INFO") {
        respond(text, 200, "OK", {}, {}, d);
        return true;
    }
    return false;
}

void SipCallPeer::onInvite(const std::string& text, bool framed, const std::string& phone, const sockaddr_in& from) {
    const auto msg = parseSipText(text);
    const std::string callId = msg->header("Call-ID").value_or("");
    Dialog d;
    CallScript script;
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = dialogs_.find(callId);
        if (it != dialogs_.end() && it->second.invite == text)
            return;  // a retransmission: the answers already went out
        d.invite = text;
        d.toTag = token(10);
        d.framed = framed;
        d.phone = phone;
        d.peer = from;
        d.created = std::chrono::steady_clock::now();
        dialogs_[callId] = d;
        script = script_;
    }
    const std::string target = requestUri(*msg);
    if (script == CallScript::ChallengeFirst) {
        if (!msg->header("Proxy-Authorization")) {
            respond(text, 407, "Proxy Authentication Required", d.toTag, {}, d,
                    "Proxy-Authenticate: Digest realm=\"" + service_.options().realm + "\", nonce=\"" + token(16) +
                        "\", algorithm=MD5\r\n");
            return;
        }
        script = CallScript::RingThenAnswer;
    }
    if (script == CallScript::Redirect) {
        if (userOf(target).rfind("redirected-", 0) != 0) {
            respond(text, 302, "Moved Temporarily", d.toTag, {}, d,
                    "Contact: <sip:redirected-" + userOf(target) + "@" + service_.options().bindAddress + ":" +
                        std::to_string(service_.port()) + ">\r\n");
            return;
        }
        script = CallScript::RingThenAnswer;
    }
    if (script == CallScript::Busy) {
        respond(text, 486, "Busy Here", d.toTag, {}, d);
        return;
    }
    if (script == CallScript::NotFound) {
        respond(text, 404, "Not Found", d.toTag, {}, d);
        return;
    }
    respond(text, 100, "Trying", {}, {}, d);
    if (script == CallScript::TryingOnly || script == CallScript::TryingNo487 || script == CallScript::AnswerOnCancel)
        return;
    if (script == CallScript::SlowRing) {
        after(options_.answerDelay, [this, callId] {
            Dialog now;
            {
                std::lock_guard<std::mutex> g(mutex_);
                auto it = dialogs_.find(callId);
                if (it == dialogs_.end() || it->second.ended) return;
                now = it->second;
            }
            respond(now.invite, 180, "Ringing", now.toTag, {}, now);
        });
        return;
    }
    if (script == CallScript::EarlyMedia183)
        respond(text, 183, "Session Progress", d.toTag, sdp(), d);
    else if (script == CallScript::Ring180WithSdp)
        respond(text, 180, "Ringing", d.toTag, sdp(), d);
    else
        respond(text, 180, "Ringing", d.toTag, {}, d);
    if (script == CallScript::NoAnswer) return;
    after(options_.answerDelay, [this, callId] {
        Dialog now;
        {
            std::lock_guard<std::mutex> g(mutex_);
            auto it = dialogs_.find(callId);
            if (it == dialogs_.end() || it->second.ended) return;
            it->second.answered = true;
            if (const auto inv = parseSipText(it->second.invite)) sdpAudioTarget(inv->body, &it->second.rtpTarget);
            now = it->second;
        }
        respond(now.invite, 200, "OK", now.toTag, sdp(), now);
        if (options_.hangupAfter.count() > 0) after(options_.hangupAfter, [this, callId] { hangup(callId); });
    });
}

std::string SipCallPeer::callPhone(const sockaddr_in& to, const std::string& phone, bool framed, bool withSdp) {
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &to.sin_addr, host, sizeof host);
    const std::string me = service_.options().bindAddress + ":" + std::to_string(service_.port());
    const std::string callId = token(20) + "@peer";
    const std::string body = withSdp ? sdp() : std::string();
    std::string t = "INVITE sip:" + phone + "@" + host + ":" + std::to_string(ntohs(to.sin_port)) + " SIP/2.0\r\n";
    t += "Via: SIP/2.0/UDP " + me + ";branch=z9hG4bK" + token(12) + "\r\n";
    t += "Max-Forwards: 70\r\n";
    t += "From: <sip:peer@" + me + ">;tag=" + token(8) + "\r\n";
    t += "To: <sip:" + phone + "@" + host + ">\r\n";
    t += "Call-ID: " + callId + "\r\n";
    t += "CSeq: 1 INVITE\r\n";
    t += "Contact: <sip:peer@" + me + ">\r\n";
    if (!body.empty()) t += "Content-Type: application/sdp\r\n";
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    {
        std::lock_guard<std::mutex> g(mutex_);
        Dialog d;
        d.invite = t;
        d.framed = framed;
        d.phone = phone;
        d.peer = to;
        d.outgoing = true;
        dialogs_[callId] = d;
    }
    service_.sendAs(t, framed, phone, to);
    return callId;
}

void SipCallPeer::cancelCall(const std::string& callId) {
    Dialog d;
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = dialogs_.find(callId);
        if (it == dialogs_.end()) return;
        d = it->second;
    }
    const auto inv = parseSipText(d.invite);
    std::string t = "CANCEL " + requestUri(*inv) + " SIP/2.0\r\n";
    t += "Via: " + inv->header("Via").value_or("") + "\r\n";
    t += "Max-Forwards: 70\r\n";
    t += "From: " + inv->header("From").value_or("") + "\r\n";
    t += "To: " + inv->header("To").value_or("") + "\r\n";
    t += "Call-ID: " + callId + "\r\nCSeq: 1 CANCEL\r\nContent-Length: 0\r\n\r\n";
    service_.sendAs(t, d.framed, d.phone, d.peer);
}

void SipCallPeer::sendRequest(const std::string& text, const sockaddr_in& to, const std::string& phone, bool framed) {
    service_.sendAs(text, framed, phone, to);
}

void SipCallPeer::hangup(const std::string& callId) {
    sendInDialog(callId, "BYE");
}

void SipCallPeer::sendInDialog(const std::string& callId, const std::string& method, const std::string& contentType,
                               const std::string& body) {
    Dialog d;
    int cseq = 0;
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = dialogs_.find(callId);
        if (it == dialogs_.end() || it->second.ended || !it->second.answered) return;
        if (method == "BYE") it->second.ended = true;
        cseq = ++it->second.cseq;
        d = it->second;
    }
    const auto inv = parseSipText(d.invite);
    const std::string me = service_.options().bindAddress + ":" + std::to_string(service_.port());
    std::string from, to, ruri;
    if (d.outgoing) {
        from = inv->header("From").value_or("");
        to = d.remoteTo;
        ruri = requestUri(*inv);
    } else {
        from = inv->header("To").value_or("") + ";tag=" + d.toTag;
        to = inv->header("From").value_or("");
        ruri = angleUri(inv->header("Contact").value_or(inv->header("From").value_or("")));
    }
    std::string t = method + " " + ruri + " SIP/2.0\r\n";
    t += "Via: SIP/2.0/UDP " + me + ";branch=z9hG4bK" + token(12) + "\r\n";
    t += "Max-Forwards: 70\r\nFrom: " + from + "\r\nTo: " + to + "\r\nCall-ID: " + callId + "\r\n";
    t += "CSeq: " + std::to_string(cseq) + " " + method + "\r\n";
    t += "Contact: <sip:peer@" + me + ">\r\n";
    if (!body.empty()) t += "Content-Type: " + contentType + "\r\n";
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    service_.sendAs(t, d.framed, d.phone, d.peer);
}

std::vector<std::string> SipCallPeer::incomingCallIds() const {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> calls;
    for (const auto& [id, d] : dialogs_)
        if (!d.outgoing) calls.emplace_back(d.created, id);
    std::sort(calls.begin(), calls.end());
    std::vector<std::string> out;
    for (auto& c : calls) out.push_back(c.second);
    return out;
}

}  // namespace sipservice
