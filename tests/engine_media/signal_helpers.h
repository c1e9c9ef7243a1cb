#pragma once
// Signal measurements for audio tests.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace media_test {

// Power of one frequency in the samples (Goertzel), normalised by length.
double goertzel_power(const std::int16_t* samples, std::size_t n, double freq, unsigned rate);
double rms(const std::int16_t* samples, std::size_t n);
// Fills a sine of the given amplitude, continuing from sample index first.
void sine(std::int16_t* out, unsigned n, std::uint64_t first, double freq, unsigned rate, double amplitude);

// Lengths in ms of alternating on/off runs, measured in windows of window_ms.
struct Run {
    bool on;
    unsigned ms;
};
std::vector<Run> cadence(const std::vector<std::int16_t>& samples, unsigned rate, unsigned window_ms,
                         double on_threshold_rms);

}  // namespace media_test
