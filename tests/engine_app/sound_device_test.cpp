// The sound devices the command line names are opened at start: a device the
// sound system does not have, or one that will not open, fails the start
// with its status and one log line; without a sound card the null device
// serves, and naming none keeps it.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "EngineFixture.h"
#include "CommandLine.h"
#include "LogLines.h"
#include "engine/app/pjsua_app.h"
#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/media/null_sound_device.h"

namespace engine_test {
namespace {

enum class SoundSystem { FourDevices, FourDevicesThatWillNotOpen, NoSoundCard };

struct Case {
    const char* name;
    SoundSystem system;
    std::vector<std::string> options;
    pj_status_t status;
    const char* logged;  // the start's error line, null when it starts
};

class SoundDeviceStart : public EngineFixture {
protected:
    // app_init with the case's options on free ports, no account.
    pj_status_t init(const std::vector<std::string>& options) {
        std::vector<std::string> args = {"pjsua", "--log-level=1", "--local-port=0",
                                         "--rtp-port=" + std::to_string(freeUdpPort()), "--no-tcp"};
        args.insert(args.end(), options.begin(), options.end());
        return appInitWith(std::move(args));
    }
    void useSoundSystem(SoundSystem system) {
        pjsua_set_sound_device_factory([this, system]() -> std::unique_ptr<media::SoundDevice> {
            if (system == SoundSystem::NoSoundCard) return std::make_unique<media::NullSoundDevice>();
            auto dev = std::make_unique<media::TestSoundDevice>();
            dev->set_open_fails(system == SoundSystem::FourDevicesThatWillNotOpen);
            std::lock_guard<std::mutex> g(deviceMutex_);
            device_ = dev.get();
            return dev;
        });
    }
};

TEST_F(SoundDeviceStart, NamedDevicesAreOpenedAtStartOrTheStartFails) {
    const Case cases[] = {
        {"capture index beyond the devices",
         SoundSystem::FourDevices,
         {"--capture-dev=4"},
         PJMEDIA_EAUD_INVDEV,
         "unable to open sound device (capture 4, playback -1): No such sound device"},
        {"playback index beyond the devices",
         SoundSystem::FourDevices,
         {"--capture-dev=0", "--playback-dev=9"},
         PJMEDIA_EAUD_INVDEV,
         "unable to open sound device (capture 0, playback 9): No such sound device"},
        {"negative index other than the default: a bad command line, nothing opened",
         SoundSystem::FourDevices,
         {"--playback-dev=-3"},
         -1,
         nullptr},
        {"devices that will not open",
         SoundSystem::FourDevicesThatWillNotOpen,
         {"--capture-dev=1", "--playback-dev=2"},
         PJMEDIA_EAUD_SYSERR,
         "unable to open sound device (capture 1, playback 2): Sound device cannot be opened"},
        {"an index without a sound card",
         SoundSystem::NoSoundCard,
         {"--capture-dev=0"},
         PJMEDIA_EAUD_INVDEV,
         "unable to open sound device (capture 0, playback -1): No such sound device"},
        {"devices there", SoundSystem::FourDevices, {"--capture-dev=1", "--playback-dev=3"}, PJ_SUCCESS, nullptr},
        {"none named without a sound card", SoundSystem::NoSoundCard, {}, PJ_SUCCESS, nullptr},
        {"null audio whatever is named",
         SoundSystem::NoSoundCard,
         {"--null-audio", "--capture-dev=5"},
         PJ_SUCCESS,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> g(deviceMutex_);
            device_ = nullptr;
        }
        useSoundSystem(c.system);
        LogLines log;
        EXPECT_EQ(init(c.options), c.status);
        const std::string line = log.containing("unable to open sound device");
        if (c.logged) {
            EXPECT_NE(line.find(c.logged), std::string::npos) << "logged: " << line;
            EXPECT_EQ(pjsua_get_state(), PJSUA_STATE_NULL);  // the failed start left nothing running
        } else {
            EXPECT_EQ(line, "");
        }
        if (c.status == PJ_SUCCESS && c.system == SoundSystem::FourDevices) {
            // Opened at start, before any call, with the devices named.
            std::lock_guard<std::mutex> g(deviceMutex_);
            ASSERT_NE(device_, nullptr);
            EXPECT_TRUE(device_->is_running());
            EXPECT_EQ(device_->params().capture_dev, 1);
            EXPECT_EQ(device_->params().playback_dev, 3);
        }
        EXPECT_EQ(app_destroy(), PJ_SUCCESS);
    }
}

// A start that fails for its sound device sends nothing: no REGISTER that its
// undoing would then have to take back. The same start with a device there
// registers, so the registrar would have seen one.
TEST_F(SoundDeviceStart, AStartThatFailsForItsDeviceSendsNothing) {
    useSoundSystem(SoundSystem::FourDevices);
    const std::string server = "127.0.0.1:" + std::to_string(service_.port());
    const auto start = [&](const std::string& device) {
        return init({"--id=sip:" + std::string(kUser) + "@127.0.0.1", "--registrar=sip:" + server, "--realm=*",
                     "--username=" + std::string(kUser), "--password=" + std::string(kPassword), device});
    };

    ASSERT_EQ(start("--capture-dev=7"), PJMEDIA_EAUD_INVDEV);
    // A datagram of our own sent after the failed start: once the registrar
    // has it, whatever the engine sent before it has arrived too.
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(service_.port()));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    const std::string marker = "probe after the failed start";
    ASSERT_EQ(::sendto(probe, marker.data(), marker.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(marker.size()));
    ::close(probe);
    ASSERT_TRUE(service_.waitFor(
        [&](const auto& all) {
            for (const auto& d : all)
                if (d.text == marker) return true;
            return false;
        },
        std::chrono::seconds(10)))
        << "the registrar never got the probe";
    EXPECT_EQ(service_.countRequests("REGISTER"), 0);
    EXPECT_EQ(service_.datagrams().size(), 1u);  // the probe alone
    EXPECT_EQ(pjsua_get_state(), PJSUA_STATE_NULL);

    ASSERT_EQ(start("--capture-dev=1"), PJ_SUCCESS);
    EXPECT_TRUE(service_.waitFor(
        [](const auto& all) {
            for (const auto& d : all)
                if (d.text.rfind("REGISTER ", 0) == 0) return true;
            return false;
        },
        std::chrono::seconds(10)))
        << "the start with a device there never registered";
    EXPECT_EQ(app_destroy(), PJ_SUCCESS);
}

}  // namespace
}  // namespace engine_test
