// The audio path allocates nothing per packet: after the stream is set up,
// sending, receiving and playing run on buffers made at creation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/codec/g711.h"
#include "engine/codec/g729a.h"
#include "engine/media/pjmedia_stream.h"
#include "signal_helpers.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every malloc and operator new passes its hook.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
namespace {
void count_malloc(const volatile void*, std::size_t) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
void ignore_free(const volatile void*) {}
const int g_hooks_installed = __sanitizer_install_malloc_and_free_hooks(&count_malloc, &ignore_free);
}  // namespace
#else
void* operator new(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

using namespace media;

namespace {
std::vector<int>* volatile g_probe = nullptr;
}

TEST(StreamAllocations, NonePerPacketOnceRunning) {
    pjmedia_endpt* endpt = nullptr;
    pjmedia_endpt_create(&endpt);
    pjmedia_codec_g729a_init(endpt, 20);
    pjmedia_codec_g711_init(endpt);
    for (auto [pt, name] : {std::pair<unsigned, const char*>{18, "g729a"}, {0, "PCMU"}}) {
        std::unique_ptr<UdpMediaTransport> ta, tb;
        ASSERT_EQ(UdpMediaTransport::create("127.0.0.1", 0, &ta), PJ_SUCCESS);
        ASSERT_EQ(UdpMediaTransport::create("127.0.0.1", 0, &tb), PJ_SUCCESS);
        pjmedia_stream_info si;
        pjmedia_stream_info_default(&si);
        std::strcpy(si.rem_addr, "127.0.0.1");
        si.fmt.type = PJMEDIA_TYPE_AUDIO;
        si.fmt.pt = pt;
        si.fmt.encoding_name = pj_cstr(name);
        si.fmt.clock_rate = 8000;
        si.fmt.channel_cnt = 1;
        si.tx_pt = pt;
        si.call_id = pj_cstr("k-call");
        pjmedia_stream *a = nullptr, *b = nullptr;
        si.rem_port = tb->rtp_port();
        ASSERT_EQ(pjmedia_stream_create(endpt, nullptr, &si, ta.get(), nullptr, 1, &a), PJ_SUCCESS);
        si.rem_port = ta->rtp_port();
        ASSERT_EQ(pjmedia_stream_create(endpt, nullptr, &si, tb.get(), nullptr, 1, &b), PJ_SUCCESS);
        pjmedia_stream_start(a);
        pjmedia_stream_start(b);
        MediaPort* pa = pjmedia_stream_get_port(a);
        MediaPort* pb = pjmedia_stream_get_port(b);
        std::vector<std::int16_t> pcm(pa->samples_per_frame()), out(pb->samples_per_frame());
        std::uint64_t at = 0;
        auto one_packet = [&] {
            media_test::sine(pcm.data(), static_cast<unsigned>(pcm.size()), at, 1000, 8000, 8000);
            at += pcm.size();
            pa->put_frame(pcm.data());
            ASSERT_EQ(tb->poll_once(2000), 1);
            pb->get_frame(out.data());
        };
        for (int i = 0; i < 20; ++i) one_packet();  // warm up
        // The counter itself must see an allocation.
        g_allocations = 0;
        g_counting = true;
        g_probe = new std::vector<int>(64);
        g_counting = false;
        delete g_probe;
        ASSERT_GT(g_allocations.load(), 0);
        g_allocations = 0;
        g_counting = true;
        for (int i = 0; i < 100; ++i) one_packet();
        g_counting = false;
        EXPECT_EQ(g_allocations.load(), 0) << name;
        pjmedia_stream_stat st;
        pjmedia_stream_get_stat(b, &st);
        EXPECT_EQ(st.rx_packets, 120u) << name;
        pjmedia_stream_destroy(a);
        pjmedia_stream_destroy(b);
    }
    pjmedia_endpt_destroy(endpt);
}
