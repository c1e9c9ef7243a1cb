// Receive path of scrambled requests, a REGISTER round trip to the test SIP
// service on loopback, the send path of a request, and a flood of OPTIONS:
// how many are answered, what it costs in memory, and how long the main
// thread waits to place and end a call meanwhile.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <poll.h>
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
#include <sstream>
#include <thread>
#include <time.h>

#include <osipparser2/osip_message.h>

#include "bench/engine_app/EngineStateWaiter.h"
#include "engine/app/pjsua_app_callback.h"
#include "engine/media/null_sound_device.h"
#include "engine/pjsua/account_registration.h"
#include "engine/pjsua/pjsua_call.h"
#include "engine/scramble/ks_frame.h"
#include "engine/sip/sip_msg.h"
#include "engine/sip/sip_request.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_transport_udp.h"
#include "localservice/sip/KsCodec.h"
#include "localservice/sip/SipCallPeer.h"
#include "localservice/sip/SipTestService.h"

namespace {

const char* kUser = "13800138000";
const char* kPassword = "pa55word";

std::string request(int n) {
    return "MESSAGE sip:engine@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:5060;rport;branch=z9hG4bKbench" +
           std::to_string(n) +
           "\r\n"
           "Max-Forwards: 70\r\n"
           "From: <sip:13800138000@127.0.0.1>;tag=abc\r\n"
           "To: <sip:engine@127.0.0.1>\r\n"
           "Call-ID: bench-call\r\n"
           "CSeq: 1 MESSAGE\r\n"
           "User-Agent: bench\r\n"
           "Content-Length: 0\r\n\r\n";
}

// A scrambled UDP transport on an endpoint whose one module takes every
// request and counts it.
struct ScrambledReceiver {
    SipEndpoint endpt;
    std::shared_ptr<SipUdpTransport> udp;
    long taken = 0;
    pjsip_module sink;

    ScrambledReceiver() {
        SipUdpTransport::create(&endpt, "127.0.0.1", 0, &udp);
        udp_set_scramble(udp.get(), 1, kUser, kPassword);
        sink.name = "bench-sink";
        sink.on_rx_request = [this](pjsip_rx_data*) {
            ++taken;
            return true;
        };
        endpt.register_module(&sink);
    }
};

// Unframe, decipher, parse and dispatch to a module that takes the request;
// the datagram is fed straight from memory so only the engine's work counts.
void BM_ReceiveScrambledRequest(benchmark::State& state) {
    ScrambledReceiver receiver;
    auto& [endpt, udp, taken, sink] = receiver;
    const auto frame = sipservice::ksEncode(kUser, kPassword, request(1));
    std::vector<std::uint8_t> buf(frame.size());
    sockaddr_in src{};
    src.sin_family = AF_INET;
    for (auto _ : state) {
        std::memcpy(buf.data(), frame.data(), frame.size());
        udp_on_read_complete(udp.get(), buf.data(), static_cast<long>(buf.size()), src);
    }
    state.SetItemsProcessed(state.iterations());
    if (taken != static_cast<long>(state.iterations())) state.SkipWithError("requests lost");
    endpt.unregister_module(&sink);
}
BENCHMARK(BM_ReceiveScrambledRequest);

// The same through a real loopback socket: batches of 32 datagrams are sent,
// then the endpoint polls, reads, unframes, parses and dispatches them.
void BM_ReceiveScrambledRequestFromSocket(benchmark::State& state) {
    ScrambledReceiver receiver;
    auto& [endpt, udp, taken, sink] = receiver;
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
        while (taken < target) endpt.handle_events(10);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    ::close(fd);
    endpt.unregister_module(&sink);
}
BENCHMARK(BM_ReceiveScrambledRequestFromSocket);

// A call's INVITE as a peer sends it: more headers, a body.
std::string invite_request() {
    const std::string sdp =
        "v=0\r\no=- 3600 3600 IN IP4 127.0.0.1\r\ns=pjmedia\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
        "m=audio 4000 RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\na=rtpmap:101 telephone-event/8000\r\n";
    return "INVITE sip:13800138000@127.0.0.1:6060 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:5060;rport;branch=z9hG4bKbenchinvite\r\n"
           "Record-Route: <sip:127.0.0.1:5060;lr>\r\n"
           "Max-Forwards: 70\r\n"
           "From: \"Caller\" <sip:13900000000@127.0.0.1>;tag=abcdef\r\n"
           "To: <sip:13800138000@127.0.0.1>\r\n"
           "Contact: <sip:13900000000@127.0.0.1:5062>\r\n"
           "Call-ID: 0123456789abcdef0123456789abcdef\r\n"
           "CSeq: 1 INVITE\r\n"
           "Allow: INVITE, ACK, BYE, CANCEL, UPDATE, INFO, OPTIONS\r\n"
           "Supported: replaces, timer\r\n"
           "User-Agent: bench peer\r\n"
           "Content-Type: application/sdp\r\n"
           "Content-Length: " +
           std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

std::string bench_request(int which) {
    return which == 0 ? request(1) : invite_request();
}

// The floor the receive path is held to: the same datagram unwrapped and
// given to libosip2's own parser, nothing checked and nothing dispatched.
void unwrap_and_osip_parse(const ks_scramble_config& cfg, const std::vector<std::uint8_t>& frame,
                           std::vector<std::uint8_t>* buf) {
    std::memcpy(buf->data(), frame.data(), frame.size());
    size_t pkt_len = 0;
    ks_frame_unwrap(&cfg, buf->data(), frame.size(), &pkt_len);
    osip_message_t* msg = nullptr;
    osip_message_init(&msg);
    osip_message_parse(msg, reinterpret_cast<const char*>(buf->data()), pkt_len);
    benchmark::DoNotOptimize(msg);
    osip_message_free(msg);
}

void BM_UnwrapAndOsipParse(benchmark::State& state) {
    sip_parser_init_once();
    ks_scramble_config cfg;
    ks_scramble_set(&cfg, 1, kUser, kPassword);
    const auto frame = sipservice::ksEncode(kUser, kPassword, bench_request(static_cast<int>(state.range(0))));
    std::vector<std::uint8_t> buf(frame.size());
    for (auto _ : state) unwrap_and_osip_parse(cfg, frame, &buf);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnwrapAndOsipParse)->Arg(0)->Arg(1);

double thread_cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The engine's receive path (unframe, read, check, dispatch to a module that
// takes the request) beside the floor above, in alternating batches of the
// same run and counted in this thread's CPU time, so that both see the same
// load of a shared machine. receive_vs_floor is the receive path's throughput
// as a share of the floor's; the goal is at least 0.8. Argument 0 is the
// MESSAGE of the benchmarks above, 1 an INVITE with a body.
// Measured (Release, 8-core machine shared at a load of 25 to 35): 0.37 and
// 0.44 when every header name was compared with every known name and the
// start line parsed on its own; 0.84 and 0.91 (medians of five) since each
// name is looked up once and libosip2 gets each piece once. The MESSAGE
// alone: 6.5 us of CPU before, 3.0 us after.
void BM_ReceivePathBesideParseFloor(benchmark::State& state) {
    ScrambledReceiver receiver;
    auto& [endpt, udp, taken, sink] = receiver;
    ks_scramble_config cfg;
    ks_scramble_set(&cfg, 1, kUser, kPassword);
    const auto frame = sipservice::ksEncode(kUser, kPassword, bench_request(static_cast<int>(state.range(0))));
    std::vector<std::uint8_t> buf(frame.size());
    sockaddr_in src{};
    src.sin_family = AF_INET;
    constexpr int kBatch = 200;
    double floor_ns = 0;
    double receive_ns = 0;
    for (auto _ : state) {
        const double t0 = thread_cpu_ns();
        for (int i = 0; i < kBatch; ++i) unwrap_and_osip_parse(cfg, frame, &buf);
        const double t1 = thread_cpu_ns();
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(buf.data(), frame.data(), frame.size());
            udp_on_read_complete(udp.get(), buf.data(), static_cast<long>(buf.size()), src);
        }
        const double t2 = thread_cpu_ns();
        floor_ns += t1 - t0;
        receive_ns += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations()) * kBatch;
    state.counters["floor_ns"] = floor_ns / n;
    state.counters["receive_ns"] = receive_ns / n;
    state.counters["receive_vs_floor"] = receive_ns > 0 ? floor_ns / receive_ns : 0;
    if (taken != static_cast<long>(n)) state.SkipWithError("requests lost");
    endpt.unregister_module(&sink);
}
BENCHMARK(BM_ReceivePathBesideParseFloor)->Arg(0)->Arg(1);

// Register (challenge, answer, 200) against the service with the worker
// thread running, as the engine does.
void BM_RegisterRoundTrip(benchmark::State& state) {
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

const std::string kSdp =
    "v=0\r\no=- 3600 3600 IN IP4 127.0.0.1\r\ns=pjmedia\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\na=fmtp:18 annexb=no\r\n"
    "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\na=sendrecv\r\n";

// How an INVITE used to leave: written as text, parsed, cloned (kept for
// the CANCEL and the ACK) and printed back before it was framed.
// Measured (Release, loaded 8-core machine): 28.7 us a request this way,
// 2.6 us built once below, about 11 times less (CPU 20.8 us against 1.5 us).
void BM_SendInviteTextParsedAndPrinted(benchmark::State& state) {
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
void BM_SendInviteBuiltOnce(benchmark::State& state) {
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

long rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Datagrams the kernel dropped at the UDP socket bound to `port` for want of
// room in its receive buffer (the last column of /proc/net/udp); -1 when the
// socket is not listed.
long udp_socket_drops(int port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // the heading
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", static_cast<unsigned>(port));
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() < 5 || local.compare(local.size() - 5, 5, wanted) != 0) continue;
        std::string field, last;
        while (fields >> field) last = field;
        return std::atol(last.c_str());
    }
    return -1;
}

// The UDP socket of this process bound to `port`, or -1.
int udp_socket_of_port(int port) {
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        int type = 0;
        socklen_t tlen = sizeof type;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET ||
            ntohs(a.sin_port) != port || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tlen) != 0 || type != SOCK_DGRAM)
            continue;
        return fd;
    }
    return -1;
}

// Framed out-of-dialog OPTIONS from one socket at `rate` per second, each
// with its own branch, until stopped; a second thread counts the answers
// that come back to that socket. The socket's own buffer is made large so
// that what it reports lost is lost at the engine, not here.
class OptionsFlood {
public:
    OptionsFlood(const sockaddr_in& target, int rate) : target_(target), rate_(rate) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int big = 32 << 20;
        if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big) != 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&any), sizeof any);
        socklen_t len = sizeof any;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&any), &len);
        port_ = ntohs(any.sin_port);
        receiver_ = std::thread([this] { receive(); });
        sender_ = std::thread([this] { send(); });
    }
    ~OptionsFlood() {
        stop_sending();
        quit_ = true;
        receiver_.join();
        ::close(fd_);
    }
    void stop_sending() {
        stop_ = true;
        if (sender_.joinable()) sender_.join();
    }
    long sent() const { return sent_.load(); }
    // Seconds from the first request to the last.
    double seconds() const { return seconds_.load(); }
    long answered() const { return answered_.load(); }
    int port() const { return port_; }

    static constexpr const char* kEngineUser = "8613800138000";
    static constexpr const char* kEnginePassword = "pw";

private:
    void send() {
        const auto start = std::chrono::steady_clock::now();
        long n = 0;
        while (!stop_) {
            const auto due = start + std::chrono::microseconds(n * 1000000L / rate_);
            if (std::chrono::steady_clock::now() < due) {
                std::this_thread::sleep_until(due);
                continue;
            }
            const std::string text =
                "OPTIONS sip:engine@127.0.0.1 SIP/2.0\r\n"
                "Via: SIP/2.0/UDP 127.0.0.1:5999;rport;branch=z9hG4bKflood" +
                std::to_string(n) +
                "\r\nMax-Forwards: 70\r\nFrom: <sip:flood@127.0.0.1>;tag=f1\r\nTo: <sip:engine@127.0.0.1>\r\n"
                "Call-ID: flood-" +
                std::to_string(n) + "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
            const auto frame = sipservice::ksEncode(kEngineUser, kEnginePassword, text);
            ::sendto(fd_, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&target_), sizeof target_);
            ++n;
            sent_ = n;
            seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    void receive() {
        std::vector<std::uint8_t> buf(65536);
        while (!quit_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            while (::recv(fd_, buf.data(), buf.size(), MSG_DONTWAIT) > 0) ++answered_;
        }
    }

    sockaddr_in target_;
    int rate_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> quit_{false};
    std::atomic<long> sent_{0};
    std::atomic<long> answered_{0};
    std::atomic<double> seconds_{0};
    std::thread sender_;
    std::thread receiver_;
};

// The engine registered against the service while framed OPTIONS come in at
// the first argument's rate for the second argument's seconds; a third
// argument above 0 puts that receive buffer (KiB, as the kernel reports it)
// on the engine's SIP socket in place of its own, to compare. Meanwhile the
// main thread places a call, waits for it, ends it, and again, as the in-call
// screen would. Reported: how many OPTIONS were answered (the peer counts
// the answers) and how many datagrams the kernel dropped at the engine's SIP
// socket, the worst time app_make_call and app_hangup_call kept the calling
// thread, and the process's resident memory (engine, test service and call
// peer in one process) a second into the flood, at its peak and after it.
//
// Measured (Release, 8-core machine shared with other builds at a load of
// 40 to 75, so the worker got a small share of a core), two runs each:
//                        answered          worst make_call   calls confirmed (first run)
//   40k/s, 8 MiB buffer   65.1 %, 76.4 %    15.4, 1.2 ms       1 of 4
//   40k/s, 208 KiB        49.5 %, 60.1 %     2.9, 5.8 ms       0 of 3
//   20k/s, 8 MiB buffer   94.3 %, 100 %     13.8, 7.5 ms      29 of 32
//   20k/s, 208 KiB        85.2 %, 95.9 %     1.3, 7.1 ms       0 of 3
// Every unanswered request was dropped by the kernel at the engine's socket.
// Resident memory grew by at most 1.1 MB in a run (7.8 MB at the first
// start, 10.3 MB after the fourth run in the same process), with 600k to
// 1.3M requests a run. With the small buffer the answers to the calls'
// INVITEs were lost in the flood as well.
// Goals: at least 99 % answered on a quiet machine, memory flat, no wait of
// app_make_call above 20 ms.
// Since each header name is read once (same machine at a load of 20 to 25,
// 40k/s with the 8 MiB buffer): 79.2, 78.2, 80.5 % answered, against 67.3 and
// 58.6 % for the reader before it in the same half hour. The SIP worker got
// 0.70 of a core either way, so a request costs it about 22 us of CPU, most
// of it in the kernel's sendto and recvfrom, against 30 us before: one idle
// core keeps up with some 45,000 a second.
void BM_OptionsFloodWhileCalling(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const auto duration = std::chrono::seconds(state.range(1));
    sipservice::SipTestService sip{sipservice::SipTestService::Options{"127.0.0.1", 0, "127.0.0.1", 300}};
    sip.addAccount(OptionsFlood::kEngineUser, OptionsFlood::kEnginePassword);
    sip.start();
    sipservice::SipCallPeer peer{
        sip, sipservice::SipCallPeer::Options::timed(std::chrono::milliseconds(0), std::chrono::milliseconds(0))};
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
    const sockaddr_in engine = sip.datagrams().front().from;
    const int engine_fd = udp_socket_of_port(ntohs(engine.sin_port));
    if (state.range(2) > 0) {
        const int forced = static_cast<int>(state.range(2)) * 1024 / 2;  // the kernel doubles it
        ::setsockopt(engine_fd, SOL_SOCKET, SO_RCVBUF, &forced, sizeof forced);
    }
    int granted = 0;
    socklen_t granted_len = sizeof granted;
    ::getsockopt(engine_fd, SOL_SOCKET, SO_RCVBUF, &granted, &granted_len);
    const long engine_drops_before = std::max(0L, udp_socket_drops(ntohs(engine.sin_port)));
    double worst_make = 0;
    double worst_hangup = 0;
    long sent = 0, answered = 0, flood_drops = 0;
    double flood_seconds = 0;
    long rss_start = 0, rss_peak = 0, rss_end = 0;
    int calls = 0, confirmed = 0;
    for (auto _ : state) {
        OptionsFlood flood(engine, rate);
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the flood is under way
        rss_start = rss_kib();
        const auto end = std::chrono::steady_clock::now() + duration - std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < end) {
            auto t0 = std::chrono::steady_clock::now();
            app_make_call("13800000000");
            auto t1 = std::chrono::steady_clock::now();
            worst_make = std::max(worst_make, std::chrono::duration<double, std::milli>(t1 - t0).count());
            ++calls;
            confirmed += states.wait(5, std::chrono::seconds(5)) ? 1 : 0;
            t0 = std::chrono::steady_clock::now();
            app_hangup_call(1);
            t1 = std::chrono::steady_clock::now();
            worst_hangup = std::max(worst_hangup, std::chrono::duration<double, std::milli>(t1 - t0).count());
            states.wait(6, std::chrono::seconds(5));
            rss_peak = std::max(rss_peak, rss_kib());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        flood.stop_sending();
        // The last answers: until none has come for half a second (3 s at most).
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        long last = -1;
        while (flood.answered() != last && std::chrono::steady_clock::now() < give_up) {
            last = flood.answered();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        sent = flood.sent();
        flood_seconds = flood.seconds();
        answered = flood.answered();
        flood_drops = udp_socket_drops(flood.port());
        rss_end = rss_kib();
    }
    const long engine_drops = udp_socket_drops(ntohs(engine.sin_port)) - engine_drops_before;
    state.counters["options_sent"] = static_cast<double>(sent);
    state.counters["sent_per_s"] = flood_seconds > 0 ? static_cast<double>(sent) / flood_seconds : 0;
    state.counters["answered_pct"] = sent ? 100.0 * static_cast<double>(answered) / static_cast<double>(sent) : 0;
    state.counters["engine_socket_drops"] = static_cast<double>(engine_drops);
    state.counters["peer_socket_drops"] = static_cast<double>(flood_drops);
    state.counters["rcvbuf_kib"] = granted / 1024.0;
    state.counters["worst_make_call_ms"] = worst_make;
    state.counters["worst_hangup_ms"] = worst_hangup;
    state.counters["calls"] = calls;
    state.counters["calls_confirmed"] = confirmed;
    state.counters["rss_start_mb"] = static_cast<double>(rss_start) / 1024.0;
    state.counters["rss_peak_mb"] = static_cast<double>(rss_peak) / 1024.0;
    state.counters["rss_end_mb"] = static_cast<double>(rss_end) / 1024.0;
    std::printf(
        "OPTIONS flood at %d/s (%.0f/s sent for %.1f s), receive buffer %d KiB: %ld sent, %ld answered "
        "(%.2f %%), %ld dropped at the engine's socket; worst app_make_call %.1f ms; %d of %d calls "
        "confirmed; resident memory %.1f MB after 1 s, %.1f MB at most, %.1f MB at the end\n",
        rate, flood_seconds > 0 ? static_cast<double>(sent) / flood_seconds : 0.0, flood_seconds, granted / 1024, sent,
        answered, sent ? 100.0 * static_cast<double>(answered) / static_cast<double>(sent) : 0.0, engine_drops,
        worst_make, confirmed, calls, rss_start / 1024.0, rss_peak / 1024.0, rss_end / 1024.0);
    app_stop_pjsua();
    app_set_callback(nullptr);
    pjsua_set_sound_device_factory({});
}
BENCHMARK(BM_OptionsFloodWhileCalling)
    ->Args({40000, 30, 0})
    ->Args({40000, 30, 208})
    ->Args({20000, 30, 0})
    ->Args({20000, 30, 208})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
