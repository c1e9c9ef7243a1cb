#include "signal_helpers.h"

#include <cmath>

namespace media_test {

double goertzel_power(const std::int16_t* x, std::size_t n, double freq, unsigned rate) {
    const double w = 2.0 * M_PI * freq / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s0 = x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double p = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return n ? p / (double(n) * n) : 0;
}

double rms(const std::int16_t* x, std::size_t n) {
    double acc = 0;
    for (std::size_t i = 0; i < n; ++i) acc += double(x[i]) * x[i];
    return n ? std::sqrt(acc / n) : 0;
}

void sine(std::int16_t* out, unsigned n, std::uint64_t first, double freq, unsigned rate, double amplitude) {
    for (unsigned i = 0; i < n; ++i)
        out[i] = static_cast<std::int16_t>(amplitude * std::sin(2.0 * M_PI * freq * double(first + i) / rate));
}

std::vector<Run> cadence(const std::vector<std::int16_t>& s, unsigned rate, unsigned window_ms, double threshold) {
    std::vector<Run> runs;
    const std::size_t win = rate * window_ms / 1000;
    for (std::size_t off = 0; off + win <= s.size(); off += win) {
        const bool on = rms(s.data() + off, win) > threshold;
        if (runs.empty() || runs.back().on != on) runs.push_back({on, 0});
        runs.back().ms += window_ms;
    }
    return runs;
}

}  // namespace media_test
