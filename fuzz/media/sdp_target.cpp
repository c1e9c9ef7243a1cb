// A peer's SDP body: read, answered as an offer, taken as the answer to our
// own offer, and the answer printed and read back.
#include <string>

#include "engine/media/sdp_negotiator.h"
#include "engine/media/sdp_session.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    media::SdpSession remote;
    if (sdp_parse(reinterpret_cast<const char*>(data), size, &remote) != PJ_SUCCESS) return 0;
    media::SdpLocalConfig local;
    local.addr = "127.0.0.1";
    local.rtp_port = 4000;
    local.sess_id = local.sess_version = 3600;
    local.codecs = {{97, "speex", 8000, 1, ""},
                    {18, "g729a", 8000, 1, "annexb=no"},
                    {0, "PCMU", 8000, 1, ""},
                    {8, "PCMA", 8000, 1, ""}};
    media::SdpSession answer;
    media::SdpStreamChoice choice;
    if (sdp_create_answer(local, remote, &answer, &choice) == PJ_SUCCESS) {
        const std::string text = sdp_print(answer);
        media::SdpSession again;
        sdp_parse(text.data(), text.size(), &again);
    }
    media::SdpStreamChoice applied;
    sdp_apply_answer(local, remote, &applied);
    return 0;
}
