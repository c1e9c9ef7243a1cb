#include "engine/pjsua/pjsua_media.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/base/pj_clock.h"
#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/base/pj_rand.h"
#include "engine/codec/codec_registration.h"
#include "engine/media/pjmedia_stream.h"
#include "engine/media/portaudio_sound_device.h"
#include "engine/media/sdp_negotiator.h"
#include "engine/media/udp_media_transport.h"

namespace {

constexpr const char* kSender = "pjsua_media";

struct CallMedia {
    bool in_use = false;
    std::unique_ptr<media::UdpMediaTransport> tp;
    pjmedia_stream* stream = nullptr;
    int slot = PJSUA_INVALID_ID;
    bool hold = false;
    bool negotiated = false;
    media::SdpStreamChoice choice;
    pjsua_call_media_status status = PJSUA_CALL_MEDIA_NONE;
    std::uint64_t sdp_version = 0;
};

struct MediaState {
    std::recursive_mutex lock;
    bool initialized = false;
    pjsua_media_config cfg{};
    std::string bound_addr;
    bool rx_thread = true;
    pjmedia_endpt* endpt = nullptr;
    std::unique_ptr<media::ConferenceBridge> conf;
    std::unique_ptr<media::MediaTransportPool> ports;
    std::string sdp_addr;
    std::uint64_t sess_id = 0;
    CallMedia calls[PJSUA_MEDIA_MAX_CALLS];
};

MediaState& state() {
    static MediaState s;
    return s;
}

std::atomic<void (*)(int)> g_snd_cb{nullptr};

bool valid_call(int call_id) {
    return call_id >= 0 && call_id < PJSUA_MEDIA_MAX_CALLS;
}

// The address peers can reach us on: the interface of the default route,
// found without sending anything; loopback when there is none.
std::string local_interface_addr() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    std::string out = "127.0.0.1";
    if (fd < 0) return out;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    ::inet_pton(AF_INET, "192.0.2.1", &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        sockaddr_in me{};
        socklen_t sl = sizeof me;
        char buf[INET_ADDRSTRLEN];
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&me), &sl) == 0 &&
            ::inet_ntop(AF_INET, &me.sin_addr, buf, sizeof buf))
            out = buf;
    }
    ::close(fd);
    return out;
}

pjsua_call_media_status to_status(media::MediaStatus s) {
    switch (s) {
    case media::MediaStatus::None:
        return PJSUA_CALL_MEDIA_NONE;
    case media::MediaStatus::Active:
        return PJSUA_CALL_MEDIA_ACTIVE;
    case media::MediaStatus::LocalHold:
        return PJSUA_CALL_MEDIA_LOCAL_HOLD;
    case media::MediaStatus::RemoteHold:
        return PJSUA_CALL_MEDIA_REMOTE_HOLD;
    case media::MediaStatus::Error:
        return PJSUA_CALL_MEDIA_ERROR;
    }
    return PJSUA_CALL_MEDIA_NONE;
}

// The enabled codecs, highest priority first, as SDP wants them.
std::vector<media::LocalCodec> local_codecs(pjmedia_endpt* endpt) {
    std::vector<media::LocalCodec> out;
    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(endpt);
    if (!mgr) return out;
    pjmedia_codec_info info[PJMEDIA_CODEC_MGR_MAX_CODECS];
    unsigned prio[PJMEDIA_CODEC_MGR_MAX_CODECS];
    unsigned count = PJMEDIA_CODEC_MGR_MAX_CODECS;
    if (pjmedia_codec_mgr_enum_codecs(mgr, &count, info, prio) != PJ_SUCCESS) return out;
    for (unsigned i = 0; i < count; ++i) {
        if (prio[i] == 0 || info[i].type != PJMEDIA_TYPE_AUDIO) continue;
        media::LocalCodec c;
        c.pt = static_cast<int>(info[i].pt);
        c.name.assign(info[i].encoding_name.ptr, static_cast<std::size_t>(info[i].encoding_name.slen));
        c.clock_rate = info[i].clock_rate;
        c.channels = info[i].channel_cnt;
        pjmedia_codec_param param{};
        if (pjmedia_codec_mgr_get_default_param(mgr, &info[i], &param) == PJ_SUCCESS) {
            const auto& f = param.setting.dec_fmtp;
            for (unsigned k = 0; k < f.cnt && k < PJMEDIA_CODEC_MAX_FMTP_CNT; ++k) {
                if (!c.fmtp.empty()) c.fmtp += ";";
                c.fmtp.append(f.param[k].name.ptr, static_cast<std::size_t>(f.param[k].name.slen));
                c.fmtp += "=";
                c.fmtp.append(f.param[k].val.ptr, static_cast<std::size_t>(f.param[k].val.slen));
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

media::SdpLocalConfig local_config(MediaState& st, CallMedia& cm) {
    media::SdpLocalConfig lc;
    lc.addr = st.sdp_addr;
    lc.rtp_port = cm.tp ? cm.tp->rtp_port() : 0;
    lc.codecs = local_codecs(st.endpt);
    lc.direction = cm.hold ? media::SdpDirection::SendOnly : media::SdpDirection::SendRecv;
    lc.sess_id = st.sess_id;
    lc.sess_version = st.sess_id + cm.sdp_version;
    return lc;
}

void stop_stream(MediaState& st, CallMedia& cm) {
    if (cm.slot != PJSUA_INVALID_ID && st.conf) st.conf->remove_port(cm.slot);
    cm.slot = PJSUA_INVALID_ID;
    if (cm.stream) {
        if (cm.tp) cm.tp->stop_thread();
        pjmedia_stream_destroy(cm.stream);
        cm.stream = nullptr;
    }
}

}  // namespace

const char* pjsua_call_media_status_name(pjsua_call_media_status s) {
    static const char* names[] = {"None", "Active", "Local hold", "Remote hold", "Error"};
    return (s >= 0 && s <= PJSUA_CALL_MEDIA_ERROR) ? names[s] : "None";
}

pj_status_t pjsua_media_subsys_init(const pjsua_media_config* cfg, const pjsua_transport_config* rtp_cfg,
                                    media::SoundDeviceFactory factory, bool rx_thread) {
    PJ_ASSERT_RETURN(cfg && rtp_cfg, PJ_EINVAL);
    PJ_ASSERT_RETURN(cfg->clock_rate >= 8000 && cfg->audio_frame_ptime > 0 && cfg->channel_count == 1, PJ_EINVAL);
    PJ_ASSERT_RETURN(rtp_cfg->port < 65534, PJ_EINVAL);
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (st.initialized) return PJ_EINVALIDOP;
    st.cfg = *cfg;
    st.rx_thread = rx_thread;
    auto text = [](const pj_str_t& s) {
        return (s.ptr && s.slen > 0) ? std::string(s.ptr, static_cast<std::size_t>(s.slen)) : std::string();
    };
    st.bound_addr = text(rtp_cfg->bound_addr);
    const std::string public_addr = text(rtp_cfg->public_addr);
    pj_status_t s = pjmedia_endpt_create(&st.endpt);
    if (s != PJ_SUCCESS) return s;
    // The library hands the codecs its own settings: the media quality, the
    // codec's default complexity and the configured iLBC mode.
    pjmedia_audio_codec_config codec_cfg;
    pjmedia_audio_codec_config_default(&codec_cfg);
    codec_cfg.speex.option = 0;
    codec_cfg.speex.quality = static_cast<int>(cfg->quality);
    codec_cfg.speex.complexity = -1;
    codec_cfg.ilbc.mode = cfg->ilbc_mode ? cfg->ilbc_mode : 30;
    s = pjmedia_codec_register_audio_codecs(st.endpt, &codec_cfg);
    if (s != PJ_SUCCESS) {
        pjmedia_endpt_destroy(st.endpt);
        st.endpt = nullptr;
        return s;
    }
    media::ConferenceBridge::Config bc;
    bc.clock_rate = cfg->clock_rate;
    bc.ptime_ms = cfg->audio_frame_ptime;
    bc.max_slots = cfg->max_media_ports ? cfg->max_media_ports : 32;
    bc.auto_close_ms = cfg->snd_auto_close_time > 0 ? static_cast<unsigned>(cfg->snd_auto_close_time) * 1000 : 1000;
    bc.device.capture_latency_ms = cfg->snd_rec_latency;
    bc.device.playback_latency_ms = cfg->snd_play_latency;
    if (!factory) factory = [] { return media::make_default_sound_device(); };
    st.conf = std::make_unique<media::ConferenceBridge>(bc, std::move(factory));
    st.conf->set_device_event_handler([](bool on) {
        if (auto cb = g_snd_cb.load())
            cb(on ? 1 : 0);
        else
            PJ_LOG(3, (kSender, "Turning sound device %s", on ? "ON" : "OFF"));
    });
    st.ports = std::make_unique<media::MediaTransportPool>(st.bound_addr, static_cast<std::uint16_t>(rtp_cfg->port));
    if (!public_addr.empty())
        st.sdp_addr = public_addr;
    else if (!st.bound_addr.empty() && st.bound_addr != "0.0.0.0")
        st.sdp_addr = st.bound_addr;
    else
        st.sdp_addr = local_interface_addr();
    pj_time_val now;
    pj_gettimeofday(&now);
    st.sess_id = static_cast<std::uint64_t>(now.sec) + 2208988800ull;
    st.initialized = true;
    return PJ_SUCCESS;
}

pj_status_t pjsua_media_subsys_destroy(void) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (!st.initialized) return PJ_SUCCESS;
    for (int i = 0; i < PJSUA_MEDIA_MAX_CALLS; ++i) pjsua_media_channel_deinit(i);
    st.conf.reset();
    st.ports.reset();
    pjmedia_endpt_destroy(st.endpt);
    st.endpt = nullptr;
    st.initialized = false;
    return PJ_SUCCESS;
}

pjmedia_endpt* pjsua_get_pjmedia_endpt(void) {
    return state().endpt;
}
media::ConferenceBridge* pjsua_media_get_conf(void) {
    return state().conf.get();
}
void pjsua_media_set_snd_dev_callback(void (*cb)(int on)) {
    g_snd_cb = cb;
}

pj_status_t pjsua_set_snd_dev(int capture_dev, int playback_dev) {
    media::ConferenceBridge* conf = state().conf.get();
    if (conf == nullptr) return PJ_EINVALIDOP;
    switch (conf->select_devices(capture_dev, playback_dev)) {
    case media::ConferenceBridge::DeviceSelection::Selected:
        return PJ_SUCCESS;
    case media::ConferenceBridge::DeviceSelection::NoSuchDevice:
        return PJMEDIA_EAUD_INVDEV;
    case media::ConferenceBridge::DeviceSelection::OpenFailed:
        break;
    }
    return PJMEDIA_EAUD_SYSERR;
}

pj_status_t pjsua_conf_add_port(media::MediaPort* port, int* p_slot) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    PJ_ASSERT_RETURN(st.conf && port && p_slot, PJ_EINVALIDOP);
    const int slot = st.conf->add_port(port);
    if (slot < 0) return PJ_ETOOMANY;
    *p_slot = slot;
    return PJ_SUCCESS;
}

pj_status_t pjsua_conf_remove_port(int slot) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (!st.conf) return PJ_EINVALIDOP;
    return st.conf->remove_port(slot) ? PJ_SUCCESS : PJ_EINVAL;
}

pj_status_t pjsua_conf_connect(int source, int sink) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (!st.conf) return PJ_EINVALIDOP;
    return st.conf->connect(source, sink) ? PJ_SUCCESS : PJ_EINVAL;
}

pj_status_t pjsua_conf_disconnect(int source, int sink) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (!st.conf) return PJ_EINVALIDOP;
    return st.conf->disconnect(source, sink) ? PJ_SUCCESS : PJ_EINVAL;
}

pj_status_t pjsua_media_channel_init(int call_id) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    PJ_ASSERT_RETURN(valid_call(call_id), PJ_EINVAL);
    if (!st.initialized) return PJ_EINVALIDOP;
    CallMedia& cm = st.calls[call_id];
    if (cm.in_use) return PJ_SUCCESS;
    cm = CallMedia{};
    pj_status_t s = st.ports->create(&cm.tp);
    if (s != PJ_SUCCESS) {
        PJ_LOG(1, (kSender, "Unable to create media transport: %d", s));
        return s;
    }
    cm.in_use = true;
    return PJ_SUCCESS;
}

pj_status_t pjsua_media_channel_deinit(int call_id) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    PJ_ASSERT_RETURN(valid_call(call_id), PJ_EINVAL);
    CallMedia& cm = st.calls[call_id];
    if (!cm.in_use) return PJ_SUCCESS;
    stop_stream(st, cm);
    cm = CallMedia{};
    return PJ_SUCCESS;
}

pj_status_t pjsua_media_set_hold(int call_id, pj_bool_t hold) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    PJ_ASSERT_RETURN(valid_call(call_id) && st.calls[call_id].in_use, PJ_EINVAL);
    st.calls[call_id].hold = hold != PJ_FALSE;
    return PJ_SUCCESS;
}

pj_status_t pjsua_media_create_offer(int call_id, std::string* sdp) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    PJ_ASSERT_RETURN(valid_call(call_id) && sdp, PJ_EINVAL);
    CallMedia& cm = st.calls[call_id];
    if (!cm.in_use) return PJ_EINVALIDOP;
    ++cm.sdp_version;
    media::SdpSession offer;
    const pj_status_t s = media::sdp_create_offer(local_config(st, cm), &offer);
    if (s != PJ_SUCCESS) return s;
    *sdp = media::sdp_print(offer);
    return PJ_SUCCESS;
}

pj_status_t pjsua_media_answer_offer(int call_id, const char* offer, pj_size_t len, std::string* answer) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    PJ_ASSERT_RETURN(valid_call(call_id) && answer, PJ_EINVAL);
    CallMedia& cm = st.calls[call_id];
    if (!cm.in_use) return PJ_EINVALIDOP;
    media::SdpSession remote;
    pj_status_t s = media::sdp_parse(offer, len, &remote);
    if (s != PJ_SUCCESS) {
        cm.status = PJSUA_CALL_MEDIA_ERROR;
        cm.negotiated = false;
        return s;
    }
    ++cm.sdp_version;
    media::SdpSession local;
    s = media::sdp_create_answer(local_config(st, cm), remote, &local, &cm.choice);
    *answer = media::sdp_print(local);
    cm.negotiated = true;
    cm.status = to_status(cm.choice.status);
    return s;
}

pj_status_t pjsua_media_apply_answer(int call_id, const char* answer, pj_size_t len) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    PJ_ASSERT_RETURN(valid_call(call_id), PJ_EINVAL);
    CallMedia& cm = st.calls[call_id];
    if (!cm.in_use) return PJ_EINVALIDOP;
    media::SdpSession remote;
    pj_status_t s = media::sdp_parse(answer, len, &remote);
    if (s != PJ_SUCCESS) {
        cm.status = PJSUA_CALL_MEDIA_ERROR;
        cm.negotiated = false;
        return s;
    }
    s = media::sdp_apply_answer(local_config(st, cm), remote, &cm.choice);
    cm.negotiated = true;
    cm.status = to_status(cm.choice.status);
    return s;
}

pj_status_t pjsua_aud_channel_update(int call_id, const pj_str_t* dialog_call_id, int scramble) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    PJ_ASSERT_RETURN(valid_call(call_id), PJ_EINVAL);
    CallMedia& cm = st.calls[call_id];
    if (!cm.in_use || !cm.negotiated) return PJ_EINVALIDOP;
    stop_stream(st, cm);
    const media::SdpStreamChoice& c = cm.choice;
    if (c.status == media::MediaStatus::None || c.status == media::MediaStatus::Error)
        return PJ_SUCCESS;  // no stream for a rejected or failed negotiation
    unsigned dir = 0;
    if (c.direction == media::SdpDirection::SendRecv || c.direction == media::SdpDirection::SendOnly)
        dir |= PJMEDIA_DIR_ENCODING;
    if (c.direction == media::SdpDirection::SendRecv || c.direction == media::SdpDirection::RecvOnly)
        dir |= PJMEDIA_DIR_DECODING;
    if (dir == 0) return PJ_SUCCESS;  // inactive: nothing to run

    pjmedia_stream_info si;
    pjmedia_stream_info_default(&si);
    si.dir = static_cast<pjmedia_dir>(dir);
    if (c.remote_addr.size() >= sizeof si.rem_addr) return PJ_EINVAL;
    std::memcpy(si.rem_addr, c.remote_addr.c_str(), c.remote_addr.size() + 1);
    si.rem_port = c.remote_port;
    si.rem_rtcp_port = c.remote_rtcp_port;
    si.fmt.type = PJMEDIA_TYPE_AUDIO;
    si.fmt.pt = static_cast<unsigned>(c.rx_pt);
    si.fmt.encoding_name = pj_cstr(c.codec.name.c_str());
    si.fmt.clock_rate = c.codec.clock_rate;
    si.fmt.channel_cnt = c.codec.channels;
    si.tx_pt = static_cast<unsigned>(c.tx_pt);
    si.ssrc = static_cast<std::uint32_t>(pj_rand());
    si.rtp_seq = static_cast<std::uint16_t>(pj_rand());
    si.rtp_ts = static_cast<std::uint32_t>(pj_rand());
    si.jb_init = st.cfg.jb_init;
    si.jb_max = st.cfg.jb_max;
    // The Call-ID keys the scrambling; only a stream with a direction gets it.
    if (dialog_call_id) si.call_id = *dialog_call_id;
    // The codec record names the codec by the factory's own pt for static
    // types, so a dynamic number from the peer is looked up by name.
    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(st.endpt);
    const pjmedia_codec_info* found[PJMEDIA_CODEC_MGR_MAX_CODECS];
    unsigned prio[PJMEDIA_CODEC_MGR_MAX_CODECS];
    unsigned count = PJMEDIA_CODEC_MGR_MAX_CODECS;
    const std::string id = c.codec.name + "/" + std::to_string(c.codec.clock_rate);
    pj_str_t pid = pj_cstr(id.c_str());
    if (pjmedia_codec_mgr_find_codecs_by_id(mgr, &pid, &count, found, prio) != PJ_SUCCESS || count == 0)
        return PJMEDIA_CODEC_EUNSUP;
    const unsigned rx_pt = si.fmt.pt;
    si.fmt = *found[0];
    si.fmt.pt = rx_pt;

    pjmedia_stream* stream = nullptr;
    pj_status_t s = pjmedia_stream_create(st.endpt, nullptr, &si, cm.tp.get(), nullptr, scramble, &stream);
    if (s != PJ_SUCCESS) {
        cm.status = PJSUA_CALL_MEDIA_ERROR;
        return s;
    }
    pjmedia_stream_start(stream);
    int slot = -1;
    slot = st.conf->add_port(pjmedia_stream_get_port(stream));
    if (slot < 0) {
        pjmedia_stream_destroy(stream);
        cm.status = PJSUA_CALL_MEDIA_ERROR;
        return PJ_ETOOMANY;
    }
    cm.stream = stream;
    cm.slot = slot;
    if (st.rx_thread) cm.tp->start_thread();
    return PJ_SUCCESS;
}

pjsua_call_media_status pjsua_call_get_media_status(int call_id) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (!valid_call(call_id) || !st.calls[call_id].in_use) return PJSUA_CALL_MEDIA_NONE;
    return st.calls[call_id].status;
}

int pjsua_call_get_conf_port(int call_id) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (!valid_call(call_id)) return PJSUA_INVALID_ID;
    return st.calls[call_id].slot;
}

unsigned pjsua_call_get_rtp_port(int call_id) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (!valid_call(call_id) || !st.calls[call_id].tp) return 0;
    return st.calls[call_id].tp->rtp_port();
}

pjmedia_stream* pjsua_call_get_stream(int call_id) {
    MediaState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    return valid_call(call_id) ? st.calls[call_id].stream : nullptr;
}

int pjsua_media_poll(int call_id, int timeout_ms) {
    media::UdpMediaTransport* tp = nullptr;
    {
        MediaState& st = state();
        std::lock_guard<std::recursive_mutex> g(st.lock);
        if (!valid_call(call_id) || !st.calls[call_id].tp) return 0;
        tp = st.calls[call_id].tp.get();
    }
    return tp->poll_once(timeout_ms);
}
