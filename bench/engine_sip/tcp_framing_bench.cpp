// Framing a TCP stream: a request that arrives a byte at a time costs one
// pass over its bytes, as one that arrives whole does.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/sip/sip_stream_framer.h"

namespace {

std::string requestOf(size_t size) {
    std::string r =
        "OPTIONS sip:8613800138000@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/TCP 127.0.0.1:5060;branch=z9hG4bKbench\r\n"
        "Max-Forwards: 70\r\nFrom: <sip:peer@127.0.0.1>;tag=b\r\nTo: <sip:8613800138000@127.0.0.1>\r\n"
        "Call-ID: bench\r\nCSeq: 1 OPTIONS\r\n";
    r += "X-Pad: " + std::string(size > r.size() + 40 ? size - r.size() - 40 : 1, 'x') + "\r\n";
    return r + "Content-Length: 0\r\n\r\n";
}

// Argument: bytes per read.
void BM_TcpFrameTrickledRequest(benchmark::State& state) {
    const std::string request = requestOf(4096);
    const size_t piece = static_cast<size_t>(state.range(0));
    std::string message;
    for (auto _ : state) {
        SipStreamFramer framer;
        size_t cut = 0;
        for (size_t at = 0; at < request.size(); at += piece) {
            framer.append(request.data() + at, std::min(piece, request.size() - at));
            while (framer.next(&message) == SipStreamFramer::Cut::Message) ++cut;
        }
        if (cut != 1) state.SkipWithError("the request was not framed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}
BENCHMARK(BM_TcpFrameTrickledRequest)->Arg(1)->Arg(64)->Arg(4096);

}  // namespace
