#include "EndpointFixture.h"

namespace {
std::mutex g_logMutex;
std::vector<std::string> g_lines;
}  // namespace

LogCapture::LogCapture(int level) : oldLevel_(pj_log_get_level()) {
    clear();
    pj_log_set_log_func(&LogCapture::write);
    pj_log_set_level(level);
}

LogCapture::~LogCapture() {
    pj_log_set_level(oldLevel_);
    pj_log_set_log_func(nullptr);
}

void LogCapture::write(int, const char* line, int len) {
    std::lock_guard<std::mutex> guard(g_logMutex);
    g_lines.emplace_back(line, static_cast<size_t>(len));
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> guard(g_logMutex);
    return g_lines;
}

bool LogCapture::contains(const std::string& text) const {
    for (const auto& line : lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> guard(g_logMutex);
    g_lines.clear();
}

void EndpointFixture::SetUp() {
    pj_clock_set_manual(true);
    endpt = std::make_unique<SipEndpoint>();
    ASSERT_EQ(SipUdpTransport::create(endpt.get(), "127.0.0.1", 0, &udp), PJ_SUCCESS);
    defaultHandler = sip_default_handler_create(endpt.get());
    endpt->register_module(defaultHandler.get());
}

void EndpointFixture::TearDown() {
    udp.reset();
    endpt.reset();
    pj_clock_set_manual(false);
}

void EndpointFixture::pump(int rounds) {
    for (int i = 0; i < rounds; ++i) endpt->handle_events(0);
}

void EndpointFixture::advance(long msec) {
    pj_clock_advance(msec);
    pump();
}

SipMsgPtr EndpointFixture::exchange(const std::string& request) {
    peer.sendTo(request, engineAddr());
    pump();
    auto reply = peer.receiveNow();
    if (!reply) return nullptr;
    return sip_msg_parse(reinterpret_cast<const char*>(reply->data()), reply->size());
}

std::string peerRequest(const UdpPeer& peer, const std::string& method, const std::string& branch,
                        const std::string& extraHeaders, int cseq) {
    const std::string host = "127.0.0.1:" + std::to_string(peer.port());
    return method +
           " sip:engine@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP " +
           host + ";rport;branch=" + branch +
           "\r\n"
           "Max-Forwards: 70\r\n"
           "From: <sip:peer@127.0.0.1>;tag=p1\r\n"
           "To: <sip:engine@127.0.0.1>\r\n"
           "Call-ID: test-call-" +
           branch +
           "\r\n"
           "CSeq: " +
           std::to_string(cseq) + " " + method + "\r\n" + extraHeaders + "Content-Length: 0\r\n\r\n";
}
