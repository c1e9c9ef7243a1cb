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
};

}  // namespace localservice
