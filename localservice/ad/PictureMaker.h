#pragma once
#include <cstdint>
#include <string>

namespace localservice {

// Draws the ad server's demo pictures and encodes them as PNG, without any
// picture library: a vertical gradient, soft circles and stripes, varied by
// a seed so every picture looks different.
class PictureMaker {
public:
    struct Rgb {
        uint8_t r, g, b;
    };
    static std::string png(int width, int height, Rgb top, Rgb bottom, unsigned seed);
    // A square card that looks like a QR code (black modules on white).
    static std::string codeCard(int side, unsigned seed);

private:
    // PNG of rows of RGB pixels, each row led by the filter byte 0.
    static std::string encode(int width, int height, const std::string& raw);
};

}  // namespace localservice
