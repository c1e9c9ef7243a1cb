// The engine started through its seven-function interface against the test
// SIP service and its call peer on loopback, with the test sound device as
// speaker and microphone. The device's ticks are the media clock.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/pjsua_app_callback.h"
#include "engine/media/test_sound_device.h"
#include "localservice/sip/SipCallPeer.h"
#include "localservice/sip/SipTestService.h"

namespace engine_test {

constexpr const char* kUser = "8613800138000";
constexpr const char* kPassword = "s3cret-pw";

// Records what the engine tells its observer.
class RecordingObserver : public PjsuaAppCallback {
public:
    void onregstate(int status_code, int online_status) override;
    void oncallstate(int state) override;
    void onincomingcall(const char* remote) override;
    void ontransportstate(int status, const char* remote) override;

    std::vector<int> states() const;
    // The thread each call state was reported on, in the order of states().
    std::vector<std::thread::id> stateThreads() const;
    std::vector<std::pair<int, int>> registrations() const;
    std::vector<std::string> incoming() const;
    std::vector<std::pair<int, std::string>> transports() const;
    bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
    bool waitForState(int state, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool waitForRegistration(int code, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> states_;
    std::vector<std::thread::id> stateThreads_;
    std::vector<std::pair<int, int>> regs_;
    std::vector<std::string> incoming_;
    std::vector<std::pair<int, std::string>> transports_;
};

// Goertzel power of one frequency, normalised by length.
double tonePower(const std::vector<std::int16_t>& samples, double freq, unsigned rate);

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // app_start_pjsua, drawing the engine's ports again while they are busy.
    int start();
    // Starts the engine against the service and waits for the 200.
    void startRegistered();
    // The device the bridge opened last (null while closed).
    media::TestSoundDevice* device();
    // Runs the media clock n frames, pausing `pace` between frames so the
    // network threads keep up; returns what was played meanwhile.
    std::vector<std::int16_t> run(unsigned frames, std::chrono::microseconds pace = std::chrono::microseconds(2000));
    // Where the engine's SIP transport is (source of its REGISTER).
    sockaddr_in engineAddress() const;
    // Request lines the peer got, of one method.
    std::vector<std::string> requestLines(const std::string& method) const;

    sipservice::SipTestService service_{sipservice::SipTestService::Options{"127.0.0.1", 0, "127.0.0.1", 300}};
    std::unique_ptr<sipservice::SipCallPeer> peer_;
    RecordingObserver observer_;
    std::mutex deviceMutex_;
    media::TestSoundDevice* device_ = nullptr;
    std::function<void(std::int16_t*, unsigned, std::uint64_t)> capture_;
};

}  // namespace engine_test
