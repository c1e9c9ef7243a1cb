#include "localservice/ad/PictureMaker.h"

#include <zlib.h>

#include <cmath>
#include <vector>

namespace localservice {

namespace {

void putBigEndian(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string typed(type, 4);
    typed += data;
    out += typed;
    putBigEndian(out, static_cast<uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

uint8_t mix(uint8_t a, uint8_t b, double t) {
    return static_cast<uint8_t>(std::lround(a + (b - a) * t));
}

}  // namespace

std::string PictureMaker::encode(int width, int height, const std::string& raw) {
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<Bytef> packed(packedSize);
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
              6);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    putChunk(out, "IEND", {});
    return out;
}

std::string PictureMaker::codeCard(int side, unsigned seed) {
    // 25 by 25 modules in a quiet zone of 2: three finder squares and a
    // scatter of modules drawn from the seed. It looks like a QR code; no
    // reader will find anything in it.
    constexpr int kModules = 25;
    constexpr int kTotal = kModules + 4;
    auto finder = [](int mx, int my, int ox, int oy) {
        const int dx = mx - ox, dy = my - oy;
        if (dx < 0 || dy < 0 || dx > 6 || dy > 6) return -1;
        const int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
        return ring == 3 || ring <= 1 ? 1 : 0;
    };
    auto dark = [&](int mx, int my) {
        for (auto [ox, oy] : {std::pair{0, 0}, std::pair{kModules - 7, 0}, std::pair{0, kModules - 7}}) {
            const int f = finder(mx, my, ox, oy);
            if (f >= 0) return f == 1;
        }
        const unsigned h =
            (static_cast<unsigned>(mx) * 73856093u) ^ (static_cast<unsigned>(my) * 19349663u) ^ (seed * 83492791u);
        return (h >> 7) % 2 == 0;
    };
    std::string raw;
    raw.reserve(static_cast<size_t>(side) * (1 + 3 * side));
    for (int y = 0; y < side; ++y) {
        raw.push_back(0);
        for (int x = 0; x < side; ++x) {
            const int mx = x * kTotal / side - 2, my = y * kTotal / side - 2;
            const bool inside = mx >= 0 && my >= 0 && mx < kModules && my < kModules;
            const char value = inside && dark(mx, my) ? 0 : static_cast<char>(255);
            raw.append(3, value);
        }
    }
    return encode(side, side, raw);
}

std::string PictureMaker::png(int width, int height, Rgb top, Rgb bottom, unsigned seed) {
    // Rows of RGB pixels, each preceded by the filter byte 0.
    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * width));
    const double cx = width * (0.3 + 0.4 * ((seed * 37) % 100) / 100.0);
    const double cy = height * (0.3 + 0.3 * ((seed * 53) % 100) / 100.0);
    const double radius = std::min(width, height) * 0.28;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const double t = height > 1 ? static_cast<double>(y) / (height - 1) : 0;
        for (int x = 0; x < width; ++x) {
            uint8_t r = mix(top.r, bottom.r, t), g = mix(top.g, bottom.g, t), b = mix(top.b, bottom.b, t);
            const double d = std::hypot(x - cx, y - cy);
            double light = 0;
            if (d < radius)
                light = 0.85;  // a bright disc
            else if (d < radius * 1.35)
                light = 0.25;                                                                         // and its halo
            if (((x + y + static_cast<int>(seed) * 7) / 18) % 5 == 0) light = std::max(light, 0.08);  // stripes
            r = mix(r, 255, light);
            g = mix(g, 255, light);
            b = mix(b, 255, light);
            raw.push_back(static_cast<char>(r));
            raw.push_back(static_cast<char>(g));
            raw.push_back(static_cast<char>(b));
        }
    }
    return encode(width, height, raw);
}

}  // namespace localservice
