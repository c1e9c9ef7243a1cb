// Writes the application's own sounds as 16-bit mono WAV files: the twelve
// key tones (the two DTMF frequencies of each key) and the call-back ring
// tone (a 425 Hz ring cadence, one second on and four off, shortened).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 8000;
constexpr double kPi = 3.14159265358979323846;

void put16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(v & 0xff);
    out.push_back(v >> 8);
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xff);
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::vector<unsigned char> out;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataBytes);
    for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

// Two sines with a short fade in and out so the tone does not click.
void appendTone(std::vector<std::int16_t>& out, double f1, double f2, int ms, double level) {
    const int n = kRate * ms / 1000;
    const int fade = kRate / 200;
    for (int i = 0; i < n; ++i) {
        double env = 1.0;
        if (i < fade) env = double(i) / fade;
        if (n - i < fade) env = double(n - i) / fade;
        const double t = double(i) / kRate;
        double v = std::sin(2 * kPi * f1 * t);
        if (f2 > 0) v = 0.5 * (v + std::sin(2 * kPi * f2 * t));
        out.push_back(static_cast<std::int16_t>(v * env * level * 32767));
    }
}

void appendSilence(std::vector<std::int16_t>& out, int ms) {
    out.insert(out.end(), kRate * ms / 1000, 0);
}

struct Key {
    const char* name;
    double low;
    double high;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BUNDLE_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const Key keys[] = {
        {"dtmf-1", 697, 1209}, {"dtmf-2", 697, 1336},    {"dtmf-3", 697, 1477}, {"dtmf-4", 770, 1209},
        {"dtmf-5", 770, 1336}, {"dtmf-6", 770, 1477},    {"dtmf-7", 852, 1209}, {"dtmf-8", 852, 1336},
        {"dtmf-9", 852, 1477}, {"dtmf-star", 941, 1209}, {"dtmf-0", 941, 1336}, {"dtmf-pound", 941, 1477},
    };
    for (const Key& key : keys) {
        std::vector<std::int16_t> samples;
        appendTone(samples, key.low, key.high, 150, 0.6);
        if (!writeWav(dir + "/" + key.name + ".wav", samples)) return 1;
    }
    std::vector<std::int16_t> ring;
    appendTone(ring, 425, 0, 1000, 0.5);
    appendSilence(ring, 2000);
    return writeWav(dir + "/ring.wav", ring) ? 0 : 1;
}
