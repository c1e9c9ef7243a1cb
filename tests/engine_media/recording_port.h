#pragma once
// A bridge port for tests: gives a chosen signal, records what it is given.
#include <functional>
#include <string>
#include <vector>

#include "engine/media/media_port.h"

namespace media_test {

class RecordingPort : public media::MediaPort {
public:
    using Source = std::function<void(std::int16_t*, unsigned n, std::uint64_t first)>;
    RecordingPort(std::string name, unsigned rate, unsigned spf, Source source = {})
        : name_(std::move(name)), rate_(rate), spf_(spf), source_(std::move(source)) {}
    const std::string& name() const override { return name_; }
    unsigned clock_rate() const override { return rate_; }
    unsigned samples_per_frame() const override { return spf_; }
    media::FrameType get_frame(std::int16_t* s) override {
        if (!source_) return media::FrameType::None;
        source_(s, spf_, given_);
        given_ += spf_;
        return media::FrameType::Audio;
    }
    void put_frame(const std::int16_t* s) override { received.insert(received.end(), s, s + spf_); }
    std::vector<std::int16_t> received;

private:
    std::string name_;
    unsigned rate_, spf_;
    Source source_;
    std::uint64_t given_ = 0;
};

}  // namespace media_test
