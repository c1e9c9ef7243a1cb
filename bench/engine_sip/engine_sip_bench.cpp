// Receive path of scrambled requests, a REGISTER round trip to the test SIP
// service on loopback, the send path of a request, and how long the main
// thread waits to place and end a call while a flood of OPTIONS comes in.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "bench/engine_app/EngineStateWaiter.h"
#include "engine/app/pjsua_app_callback.h"
#include "engine/media/null_sound_device.h"
#include "engine/pjsua/account_registration.h"
#include "engine/pjsua/pjsua_call.h"
#include "engine/sip/sip_request.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_transport_udp.h"
#include "localservice/sip/KsCodec.h"
#include "localservice/sip/SipCallPeer.h"
#include "localservice/sip/SipTestService.h"

namespace {

const char* kUser = "13800138000";
const char* kPassword = "pa55word";

std::string request(int n)
{
    return "MESSAGE sip:engine@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:5060;rport;branch=z9hG4bKbench"
        + std::to_string(n)
        + "\r\n"
          "Max-Forwards: 70\r\n"
          "From: <sip:13800138000@127.0.0.1>;tag=abc\r\n"
          "To: <sip:engine@127.0.0.1>\r\n"
          "Call-ID: bench-call\r\n"
          "CSeq: 1 MESSAGE\r\n"
          "User-Agent: bench\r\n"
          "Content-Length: 0\r\n\r\n";
}

// Unframe, decipher, parse and dispatch to a module that takes the request;
// the datagram is fed straight from memory so only the engine's work counts.
void BM_ReceiveScrambledRequest(benchmark::State& state)
{
    SipEndpoint endpt;
    std::shared_ptr<SipUdpTransport> udp;
    SipUdpTransport::create(&endpt, "127.0.0.1", 0, &udp);
    udp_set_scramble(udp.get(), 1, kUser, kPassword);
    long taken = 0;
    pjsip_module sink;
    sink.name = "bench-sink";
    sink.on_rx_request = [&](pjsip_rx_data*) {
        ++taken;
        return true;
    };
    endpt.register_module(&sink);
    const auto frame = sipservice::ksEncode(kUser, kPassword, request(1));
    std::vector<std::uint8_t> buf(frame.size());
    sockaddr_in src{};
    src.sin_family = AF_INET;
    for (auto _ : state) {
        std::memcpy(buf.data(), frame.data(), frame.size());
        udp_on_read_complete(udp.get(), buf.data(), static_cast<long>(buf.size()), src);
    }
    state.SetItemsProcessed(state.iterations());
    if (taken != static_cast<long>(state.iterations()))
        state.SkipWithError("requests lost");
    endpt.unregister_module(&sink);
}
BENCHMARK(BM_ReceiveScrambledRequest);

// The same through a real loopback socket: batches of 32 datagrams are sent,
// then the endpoint polls, reads, unframes, parses and dispatches them.
void BM_ReceiveScrambledRequestFromSocket(benchmark::State& state)
{
    SipEndpoint endpt;
    std::shared_ptr<SipUdpTransport> udp;
    SipUdpTransport::create(&endpt, "127.0.0.1", 0, &udp);
    udp_set_scramble(udp.get(), 1, kUser, kPassword);
    long taken = 0;
    pjsip_module sink;
    sink.name = "bench-sink";
    sink.on_rx_request = [&](pjsip_rx_data*) {
        ++taken;
        return true;
    };
    endpt.register_module(&sink);
    const auto frame = sipservice::ksEncode(kUser, kPassword, request(1));
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(udp->local_port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    constexpr int kBatch = 32;
    for (auto _ : state) {
        const long target = taken + kBatch;
        for (int i = 0; i < kBatch; ++i)
            ::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        while (taken < target)
            endpt.handle_events(10);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    ::close(fd);
    endpt.unregister_module(&sink);
}
BENCHMARK(BM_ReceiveScrambledRequestFromSocket);

// Register (challenge, answer, 200) against the service with the worker
// thread running, as the engine does.
void BM_RegisterRoundTrip(benchmark::State& state)
{
    sipservice::SipTestService service;
    service.addAccount(kUser, kPassword);
    service.start();
    SipEndpoint endpt;
    std::shared_ptr<SipUdpTransport> udp;
    SipUdpTransport::create(&endpt, "127.0.0.1", 0, &udp);
    udp_set_scramble(udp.get(), 1, kUser, kPassword);
    endpt.start_worker();

    std::mutex mutex;
    std::condition_variable cv;
    int done = 0;
    PjsuaAccountSettings s;
    s.id = std::string("sip:") + kUser + "@127.0.0.1";
    s.reg_uri = "sip:127.0.0.1:" + std::to_string(service.port());
    s.creds = {{"127.0.0.1", kUser, kPassword}};
    auto account = std::make_unique<PjsuaAccount>(&endpt, 0, s, [&](int) {
        std::lock_guard<std::mutex> guard(mutex);
        ++done;
        cv.notify_all();
    });
    account->set_transport(udp);
    for (auto _ : state) {
        int before;
        {
            std::lock_guard<std::mutex> guard(mutex);
            before = done;
        }
        endpt.lock();
        account->set_registration(true);
        endpt.unlock();
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return done > before; });
    }
    state.SetItemsProcessed(state.iterations());
    endpt.lock();
    account.reset();
    endpt.unlock();
    endpt.stop_worker();
    service.stop();
}
BENCHMARK(BM_RegisterRoundTrip)->UseRealTime();


// --- Send path -----------------------------------------------------------

const std::string kSdp = "v=0\r\no=- 3600 3600 IN IP4 127.0.0.1\r\ns=pjmedia\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                         "m=audio 4000 RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\na=fmtp:18 annexb=no\r\n"
                         "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\na=sendrecv\r\n";

// How an INVITE used to leave: written as text, parsed, cloned (kept for
// the CANCEL and the ACK) and printed back before it was framed.
// Measured (Release, loaded 8-core machine): 28.7 us a request this way,
// 2.6 us built once below, about 11 times less (CPU 20.8 us against 1.5 us).
void BM_SendInviteTextParsedAndPrinted(benchmark::State& state)
{
    for (auto _ : state) {
        std::string t = "INVITE sip:13800000000@127.0.0.1:5060 SIP/2.0\r\n";
        t += "Via: SIP/2.0/UDP 127.0.0.1:6060;rport;branch=" + sip_new_branch() + "\r\n";
        t += "Max-Forwards: 70\r\nFrom: <sip:8613800138000@127.0.0.1>;tag=abcdef\r\n";
        t += "To: <sip:13800000000@127.0.0.1:5060>\r\nContact: <sip:8613800138000@127.0.0.1:6060>\r\n";
        t += "Call-ID: 0123456789abcdef0123456789abcdef\r\nCSeq: 1 INVITE\r\n";
        t += "Allow: INVITE, ACK, BYE, CANCEL, UPDATE, INFO, OPTIONS\r\nSupported: replaces\r\n";
        t += "User-Agent: PJSUA v2.4 Linux\r\nContent-Type: application/sdp\r\n";
        t += "Content-Length: " + std::to_string(kSdp.size()) + "\r\n\r\n" + kSdp;
        SipMsgPtr msg = sip_msg_parse(t.data(), t.size());
        SipMsgPtr kept = sip_msg_clone(msg.get());
        std::string out = sip_msg_print(msg.get());
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendInviteTextParsedAndPrinted);

// How it leaves now: built once as a SipRequest (kept as it is for the
// CANCEL and the ACK) and printed once.
void BM_SendInviteBuiltOnce(benchmark::State& state)
{
    for (auto _ : state) {
        SipRequest req("INVITE", "sip:13800000000@127.0.0.1:5060");
        req.add("Via", "SIP/2.0/UDP 127.0.0.1:6060;rport;branch=" + sip_new_branch());
        req.add("Max-Forwards", "70");
        req.add("From", "<sip:8613800138000@127.0.0.1>;tag=abcdef");
        req.add("To", "<sip:13800000000@127.0.0.1:5060>");
        req.add("Contact", "<sip:8613800138000@127.0.0.1:6060>");
        req.add("Call-ID", "0123456789abcdef0123456789abcdef");
        req.add("CSeq", "1 INVITE");
        req.add("Allow", "INVITE, ACK, BYE, CANCEL, UPDATE, INFO, OPTIONS");
        req.add("Supported", "replaces");
        req.add("User-Agent", "PJSUA v2.4 Linux");
        req.set_body("application/sdp", kSdp);
        SipRequest kept = req;
        std::string out = req.print();
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendInviteBuiltOnce);

// --- Under an OPTIONS flood ----------------------------------------------

long rss_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Framed out-of-dialog OPTIONS from another socket at `rate` per second,
// each with its own branch, until stopped.
class OptionsFlood {
public:
    OptionsFlood(const sockaddr_in& target, int rate) : target_(target), rate_(rate)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        thread_ = std::thread([this] { run(); });
    }
    ~OptionsFlood()
    {
        quit_ = true;
        thread_.join();
        ::close(fd_);
    }
    long sent() const { return sent_.load(); }

private:
    void run()
    {
        const auto start = std::chrono::steady_clock::now();
        long n = 0;
        while (!quit_) {
            const auto due = start + std::chrono::microseconds(n * 1000000L / rate_);
            if (std::chrono::steady_clock::now() < due) {
                std::this_thread::sleep_until(due);
                continue;
            }
            const std::string text = "OPTIONS sip:engine@127.0.0.1 SIP/2.0\r\n"
                                     "Via: SIP/2.0/UDP 127.0.0.1:5999;rport;branch=z9hG4bKflood"
                + std::to_string(n)
                + "\r\nMax-Forwards: 70\r\nFrom: <sip:flood@127.0.0.1>;tag=f1\r\nTo: <sip:engine@127.0.0.1>\r\n"
                  "Call-ID: flood-" + std::to_string(n) + "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
            const auto frame = sipservice::ksEncode(kEngineUser, kEnginePassword, text);
            ::sendto(fd_, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&target_), sizeof target_);
            ++n;
            sent_ = n;
        }
    }

public:
    static constexpr const char* kEngineUser = "8613800138000";
    static constexpr const char* kEnginePassword = "pw";

private:
    sockaddr_in target_;
    int rate_;
    int fd_ = -1;
    std::atomic<bool> quit_{false};
    std::atomic<long> sent_{0};
    std::thread thread_;
};

// The engine registered against the service, a 20k/s flood of framed
// OPTIONS running; each iteration places a call and ends it. Reported: the
// worst time app_make_call and app_hangup_call kept the calling thread, and
// the process's resident memory after the flood (its growth too).
// Measured (Release, 8-core machine at load 40-50, 862k OPTIONS in 43 s,
// the same program run on the engine before and after the change):
//   worst app_make_call   10.1 ms before, 1.9 ms now (goal: under 20 ms);
//   worst app_hangup_call  6.8 ms before, 4.0 ms now;
//   resident memory after the flood (engine, test service and call peer in
//   one process) 554 MB before (547 MB grown: a server transaction kept
//   32 s per OPTIONS), 8.3 MB now (0.6 MB grown; goal: under 32 MB).
// Calls confirmed under the flood: 16 of 20 both times (datagrams the
// loaded machine drops; a call that is not confirmed within 5 s is ended).
void BM_MakeCallUnderOptionsFlood(benchmark::State& state)
{
    sipservice::SipTestService sip{sipservice::SipTestService::Options{"127.0.0.1", 0, "127.0.0.1", 300}};
    sip.addAccount(OptionsFlood::kEngineUser, OptionsFlood::kEnginePassword);
    sip.start();
    sipservice::SipCallPeer peer{sip, sipservice::SipCallPeer::Options::timed(std::chrono::milliseconds(0), std::chrono::milliseconds(0))};
    peer.start();
    EngineStateWaiter states;
    pjsua_set_sound_device_factory([] { return std::unique_ptr<media::SoundDevice>(new media::NullSoundDevice()); });
    app_set_sip_server("127.0.0.1", sip.port());
    app_set_sip_account(OptionsFlood::kEngineUser, OptionsFlood::kEnginePassword);
    app_set_callback(&states);
    app_start_pjsua();
    if (!states.wait(1000, std::chrono::seconds(10))) {
        state.SkipWithError("engine did not register");
        app_stop_pjsua();
        return;
    }
    sockaddr_in engine = sip.datagrams().front().from;
    const long rss_before = rss_kib();
    double worst_make = 0;
    double worst_hangup = 0;
    long sent = 0;
    int confirmed = 0;
    {
        OptionsFlood flood(engine, static_cast<int>(state.range(0)));
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the flood is under way
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            app_make_call("13800000000");
            auto t1 = std::chrono::steady_clock::now();
            worst_make = std::max(worst_make, std::chrono::duration<double, std::milli>(t1 - t0).count());
            confirmed += states.wait(5, std::chrono::seconds(5)) ? 1 : 0;
            t0 = std::chrono::steady_clock::now();
            app_hangup_call(1);
            t1 = std::chrono::steady_clock::now();
            worst_hangup = std::max(worst_hangup, std::chrono::duration<double, std::milli>(t1 - t0).count());
            states.wait(6, std::chrono::seconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        sent = flood.sent();
    }
    const long rss_after = rss_kib();
    state.counters["worst_make_call_ms"] = worst_make;
    state.counters["worst_hangup_ms"] = worst_hangup;
    state.counters["options_sent"] = static_cast<double>(sent);
    state.counters["calls_confirmed"] = confirmed;
    state.counters["rss_after_mb"] = static_cast<double>(rss_after) / 1024.0;
    state.counters["rss_growth_mb"] = static_cast<double>(rss_after - rss_before) / 1024.0;
    app_stop_pjsua();
    app_set_callback(nullptr);
    pjsua_set_sound_device_factory({});
}
BENCHMARK(BM_MakeCallUnderOptionsFlood)->Arg(20000)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
