// Receive path of scrambled requests, and a REGISTER round trip to the test
// SIP service on loopback.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "engine/pjsua/account_registration.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_transport_udp.h"
#include "localservice/sip/KsCodec.h"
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

} // namespace

BENCHMARK_MAIN();
