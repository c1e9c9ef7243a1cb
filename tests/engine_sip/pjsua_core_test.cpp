#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "EndpointFixture.h"
#include "engine/base/pj_errno.h"
#include "engine/pjsua/pjsua.h"
#include "engine/sip/sip_default_handler.h"
#include "localservice/sip/KsCodec.h"
#include "localservice/sip/SipTestService.h"
#include "localservice/sip/SipText.h"

namespace {

const char* kUser = "13800138000";
const char* kPassword = "pa55word";

struct Report {
    int status;
    std::thread::id thread;
    bool online;
};
std::mutex g_mutex;
std::vector<Report> g_reports;
std::condition_variable g_changed;

std::atomic<bool> g_destroyInCallback{false};
std::atomic<pj_status_t> g_destroyStatus{-1};

void on_reg_state(pjsua_acc_id acc_id) {
    pjsua_acc_info info;
    pjsua_acc_get_info(acc_id, &info);
    if (g_destroyInCallback) g_destroyStatus = pjsua_destroy();
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        g_reports.push_back({info.status, std::this_thread::get_id(), info.online_status != PJ_FALSE});
    }
    g_changed.notify_all();
}

std::vector<std::string> g_transportEvents;

void on_transport_state(pjsip_transport* tp, pjsip_transport_state state, const pjsip_transport_state_info* info) {
    char text[128];
    std::snprintf(text, sizeof(text), "%s %s [%.*s:%d] %d", state == PJSIP_TP_STATE_CONNECTED ? "up" : "down",
                  tp->type_name.ptr, static_cast<int>(tp->remote_name.host.slen), tp->remote_name.host.ptr,
                  tp->remote_name.port, info->status);
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        g_transportEvents.push_back(text);
    }
    g_changed.notify_all();
}

std::vector<Report> reports() {
    std::lock_guard<std::mutex> guard(g_mutex);
    return g_reports;
}

// The library started the way the application layer starts it.
class PjsuaCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> guard(g_mutex);
            g_reports.clear();
            g_transportEvents.clear();
        }
        service.addAccount(kUser, kPassword);
        ASSERT_TRUE(service.start());
        registrar = "sip:127.0.0.1:" + std::to_string(service.port());
        identity = std::string("sip:") + kUser + "@127.0.0.1";
    }
    void TearDown() override {
        pjsua_destroy();
        service.stop();
    }
    // The TCP listener takes the UDP transport's port, which a TCP socket of
    // a parallel test may hold: then start again on a fresh port.
    pj_status_t startLibrary(const char* host = "127.0.0.1") {
        pj_status_t status = startLibraryOnce(host);
        for (int attempt = 0; status == PJ_STATUS_FROM_OS(EADDRINUSE) && attempt < 5; ++attempt) {
            pjsua_destroy();
            status = startLibraryOnce(host);
        }
        return status;
    }
    pj_status_t startLibraryOnce(const char* host) {
        pj_status_t status = pjsua_create();
        if (status != PJ_SUCCESS) return status;
        pjsua_config cfg;
        pjsua_config_default(&cfg);
        cfg.cb.on_reg_state = &on_reg_state;
        cfg.cb.on_transport_state = &on_transport_state;
        pjsua_logging_config log;
        pjsua_logging_config_default(&log);
        log.level = 0;
        log.console_level = 0;
        status = pjsua_init(&cfg, &log, nullptr);
        if (status != PJ_SUCCESS) return status;
        pjsua_transport_config tcfg;
        pjsua_transport_config_default(&tcfg);
        tcfg.port = 0;
        status = pjsua_transport_create(PJSIP_TRANSPORT_UDP, &tcfg, &udpId);
        if (status != PJ_SUCCESS) return status;
        pjsua_transport_info info;
        pjsua_transport_get_info(udpId, &info);
        udpPort = info.local_name_port;
        tcfg.port = static_cast<unsigned>(udpPort);
        status = pjsua_transport_create(PJSIP_TRANSPORT_TCP, &tcfg, &tcpId);
        if (status != PJ_SUCCESS) return status;
        pjsua_transport_set_rf4(udpId, 1, kUser, kPassword);
        pjsua_acc_config acc;
        pjsua_acc_config_default(&acc);
        const std::string id = std::string("sip:") + kUser + "@" + host;
        acc.id = pj_cstr(id.c_str());
        acc.reg_uri = pj_cstr(registrar.c_str());
        acc.cred_count = 1;
        acc.cred_info[0].realm = pj_cstr("127.0.0.1");
        acc.cred_info[0].scheme = pj_cstr("digest");
        acc.cred_info[0].username = pj_cstr(kUser);
        acc.cred_info[0].data_type = PJSIP_CRED_DATA_PLAIN_PASSWD;
        acc.cred_info[0].data = pj_cstr(kPassword);
        acc.reg_first_retry_interval = 60;
        status = pjsua_acc_add(&acc, PJ_TRUE, &accId);
        if (status != PJ_SUCCESS) return status;
        pjsua_acc_set_transport(accId, udpId);
        pjsua_acc_set_online_status(accId, PJ_TRUE);
        return pjsua_start();
    }
    bool waitForReports(size_t n) {
        std::unique_lock<std::mutex> lock(g_mutex);
        return g_changed.wait_for(lock, std::chrono::seconds(30), [n] { return g_reports.size() >= n; });
    }

    sipservice::SipTestService service;
    std::string registrar;
    std::string identity;
    pjsua_transport_id udpId = -1;
    pjsua_transport_id tcpId = -1;
    pjsua_acc_id accId = -1;
    int udpPort = 0;
};

TEST_F(PjsuaCoreTest, StartsRegistersScrambledAndReportsOnTheWorkerThread) {
    ASSERT_EQ(startLibrary(), PJ_SUCCESS);
    ASSERT_TRUE(waitForReports(1));
    const auto got = reports();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].status, 200);
    EXPECT_NE(got[0].thread, std::this_thread::get_id());

    pjsua_acc_info info;
    ASSERT_EQ(pjsua_acc_get_info(accId, &info), PJ_SUCCESS);
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(info.expires, 300);
    EXPECT_TRUE(info.online_status);
    EXPECT_TRUE(info.has_registration);
    EXPECT_EQ(std::string(info.acc_uri.ptr, info.acc_uri.slen), identity);
    EXPECT_EQ(pjsua_get_media_scramble(), 1);

    const auto all = service.datagrams();
    ASSERT_GE(all.size(), 2u);
    EXPECT_TRUE(all[0].framed);  // the very first REGISTER
    EXPECT_EQ(all[0].phone, kUser);
}

TEST_F(PjsuaCoreTest, DestroyUnregistersAndASecondDestroyIsHarmless) {
    ASSERT_EQ(startLibrary(), PJ_SUCCESS);
    ASSERT_TRUE(waitForReports(1));
    ASSERT_TRUE(service.isRegistered(kUser));
    EXPECT_EQ(pjsua_destroy(), PJ_SUCCESS);
    EXPECT_FALSE(service.isRegistered(kUser));
    const auto last = sipservice::parseSipText(service.datagrams().back().text);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->statusCode(), 0);
    EXPECT_EQ(last->header("Expires").value_or(""), "0");
    // The unregistration is reported too, with the account offline: that
    // is how the application learns the engine must be started again.
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports().back().status, 200);
    EXPECT_FALSE(reports().back().online);
    EXPECT_EQ(pjsua_get_state(), PJSUA_STATE_NULL);
    EXPECT_EQ(pjsua_destroy(), PJ_SUCCESS);
    EXPECT_EQ(pjsua_get_pjsip_endpt(), nullptr);

    // And it starts again from scratch.
    ASSERT_EQ(startLibrary(), PJ_SUCCESS);
    ASSERT_TRUE(waitForReports(3));
    EXPECT_EQ(reports().back().status, 200);
}

TEST_F(PjsuaCoreTest, DestroyWithoutCreateSucceeds) {
    EXPECT_EQ(pjsua_destroy(), PJ_SUCCESS);
    EXPECT_EQ(pjsua_destroy(), PJ_SUCCESS);
}

TEST_F(PjsuaCoreTest, IdentityWithoutHostIsRefused) {
    EXPECT_NE(startLibrary(""), PJ_SUCCESS);
    EXPECT_EQ(pjsua_acc_get_count(), 0u);
}

TEST_F(PjsuaCoreTest, ScrambleSwitchChecksItsSlot) {
    ASSERT_EQ(startLibrary(), PJ_SUCCESS);
    pj_assert_set_abort(PJ_FALSE);
    LogCapture log(1);
    EXPECT_EQ(pjsua_transport_set_rf4(8, 1, kUser, kPassword), PJ_EINVAL);
    EXPECT_TRUE(log.contains("id>=0 && id<(int)(sizeof(pjsua_var.tpdata)/sizeof(pjsua_var.tpdata[0]))"));
    log.clear();
    EXPECT_EQ(pjsua_transport_set_rf4(5, 1, kUser, kPassword), PJ_EINVAL);
    EXPECT_TRUE(log.contains("pjsua_var.tpdata[id].data.ptr != ((void*)0)"));
    pj_assert_set_abort(PJ_TRUE);

    // Refused lengths: SIP stays as it was, RTP follows the switch anyway.
    const std::string phone51(51, '1');
    EXPECT_EQ(pjsua_transport_set_rf4(udpId, 0, phone51.c_str(), kPassword), PJ_SUCCESS);
    EXPECT_EQ(pjsua_get_media_scramble(), 0);
}

// Answered statelessly: a retransmission gets the same answer again and
// nothing is kept for it (a flood of OPTIONS cannot grow the engine).
TEST_F(PjsuaCoreTest, OptionsIsAnswered200WithoutATransaction) {
    ASSERT_EQ(startLibrary(), PJ_SUCCESS);
    UdpPeer peer;
    for (int copy = 0; copy < 2; ++copy) {
        peer.sendTo(peerRequest(peer, "OPTIONS", "z9hG4bKopt"), loopback(udpPort));
        auto reply = peer.receive(2000);
        ASSERT_TRUE(reply);
        // Every datagram the transport sends is framed, answers to plain requests too.
        auto frame = sipservice::ksSplit(reply->data(), reply->size());
        ASSERT_TRUE(frame);
        auto plain = sipservice::ksRc4(kPassword, frame->cipher.data(), frame->cipher.size());
        const std::string sip(plain.begin(), plain.end());
        EXPECT_EQ(sip.rfind("SIP/2.0 200", 0), 0u) << sip;
        EXPECT_NE(sip.find("\r\nAllow: INVITE, ACK, BYE, CANCEL, UPDATE, INFO, OPTIONS\r\n"), std::string::npos) << sip;
    }
    SipEndpoint* endpt = pjsua_get_pjsip_endpt();
    endpt->lock();
    EXPECT_EQ(endpt->tsx_layer().server_count(), 0u);
    endpt->unlock();
}

// TCP on the same port: Content-Length frames the stream, nothing is scrambled.
TEST_F(PjsuaCoreTest, TcpRequestsAreAnsweredPlainOnTheSameConnection) {
    ASSERT_EQ(startLibrary(), PJ_SUCCESS);
    auto handler = sip_default_handler_create(pjsua_get_pjsip_endpt());
    pjsip_endpt_register_module(pjsua_get_pjsip_endpt(), handler.get());

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = loopback(udpPort);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 0);
    // A read that hears nothing ends after 30 s instead of at the test's time limit.
    timeval patience{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    UdpPeer fake;  // only lends a port number to the Via
    std::string two =
        "\r\n\r\n" + peerRequest(fake, "NOTIFY", "z9hG4bKt1") + peerRequest(fake, "SUBSCRIBE", "z9hG4bKt2");
    two.replace(two.find("SIP/2.0/UDP"), 11, "SIP/2.0/TCP");
    ASSERT_EQ(::send(fd, two.data(), two.size(), 0), static_cast<ssize_t>(two.size()));
    std::string got;
    char buf[4096];
    while (got.find("SIP/2.0 405") == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    EXPECT_EQ(got.rfind("SIP/2.0 400", 0), 0u) << got;
    EXPECT_NE(got.find("SIP/2.0 405"), std::string::npos) << "waited up to 30 s for the 405 on the connection\n" << got;
    pjsip_endpt_unregister_module(pjsua_get_pjsip_endpt(), handler.get());
}

TEST_F(PjsuaCoreTest, TcpConnectionsAreReportedUpAndDown) {
    ASSERT_EQ(startLibrary(), PJ_SUCCESS);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = loopback(udpPort);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 0);
    sockaddr_in self{};
    socklen_t len = sizeof(self);
    getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len);
    const std::string where = "[127.0.0.1:" + std::to_string(ntohs(self.sin_port)) + "]";
    auto waitEvents = [](size_t n) {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_changed.wait_for(lock, std::chrono::seconds(30), [n] { return g_transportEvents.size() >= n; });
        return g_transportEvents;
    };
    auto events = waitEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "up TCP " + where + " 0");
    ::close(fd);
    events = waitEvents(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "down TCP " + where + " " + std::to_string(PJ_EEOF));
}

// A callback runs on the worker, which cannot wait for itself to stop.
TEST_F(PjsuaCoreTest, DestroyFromACallbackIsRefused) {
    g_destroyInCallback = true;
    ASSERT_EQ(startLibrary(), PJ_SUCCESS);
    ASSERT_TRUE(waitForReports(1));
    g_destroyInCallback = false;
    EXPECT_EQ(g_destroyStatus.load(), PJ_EINVALIDOP);
    EXPECT_EQ(pjsua_get_state(), PJSUA_STATE_RUNNING);
    EXPECT_EQ(pjsua_destroy(), PJ_SUCCESS);
}

}  // namespace
