// Options given on the command line of the application layer: the sound
// card's devices, the duration limit, and a URI that app_run calls.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EngineFixture.h"
#include "CommandLine.h"
#include "engine/app/pjsua_app.h"
#include "engine/pjsua/pjsua.h"
#include "engine/sip/sip_endpoint.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

TEST_F(EngineFixture, CommandLineUriDevicesAndDurationLimit) {
    const std::string server = "127.0.0.1:" + std::to_string(service_.port());
    std::vector<std::string> args = {"pjsua",
                                     "--id=sip:" + std::string(kUser) + "@127.0.0.1",
                                     "--registrar=sip:" + server,
                                     "--realm=*",
                                     "--username=" + std::string(kUser),
                                     "--password=" + std::string(kPassword),
                                     "--local-port=0",
                                     "--rtp-port=" + std::to_string(freeUdpPort()),
                                     "--no-tcp",
                                     "--capture-dev=2",
                                     "--playback-dev=3",
                                     "--duration=1",
                                     "sip:13800000030@" + server};
    ASSERT_EQ(appInitWith(args), PJ_SUCCESS);
    ASSERT_EQ(app_run(PJ_FALSE), PJ_SUCCESS);

    // app_run called the URI; the peer answers, and a second later the
    // duration limit ends the call with its Warning.
    ASSERT_TRUE(peer_->waitFor(
        [](const auto& msgs) {
            for (const auto& m : msgs)
                if (m.text.rfind("BYE ", 0) == 0) return true;
            return false;
        },
        30s));
    std::string invite, bye;
    for (const auto& m : peer_->messages()) {
        if (m.text.rfind("INVITE ", 0) == 0) invite = m.text;
        if (m.text.rfind("BYE ", 0) == 0) bye = m.text;
    }
    EXPECT_EQ(invite.rfind("INVITE sip:13800000030@" + server + " SIP/2.0\r\n", 0), 0u);
    EXPECT_NE(bye.find("\r\nWarning: 399 pjsua \"Call duration exceeded\"\r\n"), std::string::npos) << bye;
    {
        // The device opened on the worker thread, under the engine's lock.
        SipEndpoint* endpt = pjsua_get_pjsip_endpt();
        endpt->lock();
        std::lock_guard<std::mutex> g(deviceMutex_);
        const media::SoundDeviceParams params = device_ ? device_->params() : media::SoundDeviceParams{};
        endpt->unlock();
        ASSERT_NE(device_, nullptr);
        EXPECT_EQ(params.capture_dev, 2);
        EXPECT_EQ(params.playback_dev, 3);
    }
    EXPECT_EQ(app_destroy(), PJ_SUCCESS);
}

}  // namespace
}  // namespace engine_test
