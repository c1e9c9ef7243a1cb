#include "engine/base/pj_rand.h"

#include <cstdint>
#include <mutex>

namespace {

std::mutex g_mutex;
std::uint64_t g_state = 0x853c49e6748fea9bULL;

// A 64-bit linear congruential step with a mixed output, so nearby seeds
// (consecutive milliseconds) give unrelated first numbers.
std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

void pj_srand(unsigned int seed) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state = seed;
}

int pj_rand(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state = g_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>(mix(g_state) >> 33);
}
