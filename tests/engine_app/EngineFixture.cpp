/*
 * Records every observer callback under one mutex and wakes waiters through a condition variable,
 * so tests can block until a state or registration arrives. tonePower measures one frequency's
 * strength in played samples. SetUp starts the SIP service with the test account, then the call
 * peer, installs a sound device factory and points the engine at the service. TearDown stops the
 * engine before clearing its callback and factory, then drops the peer and stops the service.
 * run() drives the media clock by ticking the current device.
 */
#include "EngineFixture.h"

#include <cmath>
#include <thread>

#include "engine/app/pjsua_app_common.h"
#include "engine/pjsua/pjsua_call.h"
#include "localservice/sip/SipText.h"

namespace engine_test {

// Each callback appends under the lock and notifies only after releasing it, so a woken waiter
// finds the mutex free.
void RecordingObserver::onregstate(int status_code, int online_status) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        regs_.emplace_back(status_code, online_status);
    }
    changed_.notify_all();
}

void RecordingObserver::oncallstate(int state) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        states_.push_back(state);
        // The reporting thread's id is stored beside each state, at the same index.
        stateThreads_.push_back(std::this_thread::get_id());
    }
    changed_.notify_all();
}

void RecordingObserver::onincomingcall(const char* remote) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        incoming_.emplace_back(remote);
    }
    changed_.notify_all();
}

void RecordingObserver::ontransportstate(int status, const char* remote) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        transports_.emplace_back(status, remote);
    }
    changed_.notify_all();
}

std::vector<std::pair<int, std::string>> RecordingObserver::transports() const {
    std::lock_guard<std::mutex> g(mutex_);
    return transports_;
}

std::vector<std::thread::id> RecordingObserver::stateThreads() const {
    std::lock_guard<std::mutex> g(mutex_);
    return stateThreads_;
}

std::vector<int> RecordingObserver::states() const {
    std::lock_guard<std::mutex> g(mutex_);
    return states_;
}

std::vector<std::pair<int, int>> RecordingObserver::registrations() const {
    std::lock_guard<std::mutex> g(mutex_);
    return regs_;
}

std::vector<std::string> RecordingObserver::incoming() const {
    std::lock_guard<std::mutex> g(mutex_);
    return incoming_;
}

// The predicate usually calls the accessors, which lock mutex_ themselves; unlocking around it
// keeps the non-recursive mutex from deadlocking. At timeout the predicate's last answer is
// returned.
bool RecordingObserver::waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        lock.unlock();
        const bool ok = pred();
        lock.lock();
        return ok;
    });
}

bool RecordingObserver::waitForState(int state, std::chrono::milliseconds timeout) {
    return waitFor(
        [&] {
            // Any state ever reported counts, not only the latest one.
            const auto s = states();
            return std::find(s.begin(), s.end(), state) != s.end();
        },
        timeout);
}

bool RecordingObserver::waitForRegistration(int code, std::chrono::milliseconds timeout) {
    return waitFor(
        [&] {
            // Matches a status code in any registration seen so far, e.g. 200 after an earlier
            // 401.
            for (const auto& r : registrations())
                if (r.first == code) return true;
            return false;
        },
        timeout);
}

double tonePower(const std::vector<std::int16_t>& samples, double freq, unsigned rate) {
    // No samples gives 0 power and avoids dividing by zero below.
    if (samples.empty()) return 0;
    // Worked: freq 1000 at rate 8000 gives w = π/4 and coeff = 2·cos(π/4) ≈ 1.414.
    const double w = 2 * M_PI * freq / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::int16_t x : samples) {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Squared magnitude of the frequency's bin; dividing by N² lets runs of different lengths be
    // compared.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return power / (static_cast<double>(samples.size()) * samples.size());
}

void EngineFixture::SetUp() {
    service_.addAccount(kUser, kPassword);
    // The account is added before start; the peer is built on the started service.
    ASSERT_TRUE(service_.start());
    sipservice::SipCallPeer::Options po;
    po.answerDelay = std::chrono::milliseconds(100);
    peer_ = std::make_unique<sipservice::SipCallPeer>(service_, po);
    ASSERT_TRUE(peer_->start());
    // Called whenever the bridge opens a device. device_ is swapped under deviceMutex_ because
    // device() reads it from the test thread. With no capture_ the microphone sends silence.
    pjsua_set_sound_device_factory([this] {
        auto dev = std::make_unique<media::TestSoundDevice>();
        dev->set_capture_signal([this](std::int16_t* frame, unsigned n, std::uint64_t first) {
            if (capture_)
                capture_(frame, n, first);
            else
                std::fill(frame, frame + n, 0);
        });
        std::lock_guard<std::mutex> g(deviceMutex_);
        device_ = dev.get();
        return std::unique_ptr<media::SoundDevice>(std::move(dev));
    });
    // The port is read from the service after it has started.
    app_set_sip_server("127.0.0.1", service_.port());
    app_set_sip_account(kUser, kPassword);
    app_set_callback(&observer_);
}

void EngineFixture::TearDown() {
    // The engine stops first, so it has finished with the observer and factory before they are
    // cleared.
    app_stop_pjsua();
    app_set_callback(nullptr);
    pjsua_set_sound_device_factory({});
    peer_.reset();
    service_.stop();
}

int EngineFixture::start() {
    // The engine's ports are 6060 + R and 4000 + R with R drawn per start;
    // a parallel test may hold them, so a busy port draws again.
    int status = app_start_pjsua();
    // Up to five retries, six attempts in all, sleeping 3, 4, 5, 6 and 7 ms, 25 ms at most.
    for (int attempt = 0; status != 0 && attempt < 5; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + attempt));
        status = app_start_pjsua();
    }
    return status;
}

void EngineFixture::startRegistered() {
    ASSERT_EQ(start(), 0);
    // 200 is the SIP success code for the REGISTER.
    ASSERT_TRUE(observer_.waitForRegistration(200));
}

media::TestSoundDevice* EngineFixture::device() {
    std::lock_guard<std::mutex> g(deviceMutex_);
    // A device that exists but is not running counts as closed, so run() skips its frames.
    if (device_ && !device_->is_running()) return nullptr;
    return device_;
}

std::vector<std::int16_t> EngineFixture::run(unsigned frames, std::chrono::microseconds pace) {
    std::vector<std::int16_t> played;
    // Each frame ticks the device once and gathers its played samples; a frame with no open device
    // only sleeps.
    for (unsigned i = 0; i < frames; ++i) {
        if (media::TestSoundDevice* dev = device()) {
            dev->tick(1);
            auto out = dev->take_played();
            played.insert(played.end(), out.begin(), out.end());
        }
        std::this_thread::sleep_for(pace);
    }
    return played;
}

sockaddr_in EngineFixture::engineAddress() const {
    // The source address of the first REGISTER the service got; a zeroed address when there was
    // none.
    for (const auto& d : service_.datagrams()) {
        const auto msg = sipservice::parseSipText(d.text);
        if (msg && msg->isRequest() && msg->method() == "REGISTER") return d.from;
    }
    return {};
}

std::vector<std::string> EngineFixture::requestLines(const std::string& method) const {
    std::vector<std::string> out;
    for (const auto& e : peer_->messages()) {
        const auto msg = sipservice::parseSipText(e.text);
        // Start lines in the order the peer received them.
        if (msg && msg->isRequest() && msg->method() == method) out.push_back(msg->startLine);
    }
    return out;
}

}  // namespace engine_test
