/*
 * Negotiates the single audio stream of a call. sdp_create_offer() lists our codecs under their
 * own payload numbers. sdp_create_answer() answers a remote offer stream by stream and picks
 * codecs in the offerer's order. sdp_apply_answer() reads the peer's answer to our offer. The last
 * two fill an SdpStreamChoice with the codec, payload numbers, direction, hold status and remote
 * address the stream should run with, using codec_matches() to pair a local codec with a remote
 * format.
 */
#include "engine/media/sdp_negotiator.h"

#include <strings.h>

#include "engine/media/media_errno.h"

namespace media {

namespace {

constexpr int kFirstDynamicPt = 96;

bool can_send(SdpDirection d) {
    return d == SdpDirection::SendRecv || d == SdpDirection::SendOnly;
}
bool can_recv(SdpDirection d) {
    return d == SdpDirection::SendRecv || d == SdpDirection::RecvOnly;
}

SdpDirection make_direction(bool send, bool recv) {
    if (send && recv) return SdpDirection::SendRecv;
    if (send) return SdpDirection::SendOnly;
    if (recv) return SdpDirection::RecvOnly;
    return SdpDirection::Inactive;
}

// Our direction given what we want and what the peer said of itself.
SdpDirection answer_direction(SdpDirection ours, SdpDirection theirs) {
    // Each side sends only if it wants to and the other will receive: ours SendRecv against their
    // SendOnly gives RecvOnly.
    return make_direction(can_send(ours) && can_recv(theirs), can_recv(ours) && can_send(theirs));
}

MediaStatus status_for(SdpDirection ours_wanted, SdpDirection theirs) {
    // Only a wish to send alone or to do nothing counts as our hold; RecvOnly falls through to the
    // peer's side.
    if (!can_send(ours_wanted) || ours_wanted == SdpDirection::Inactive || !can_recv(ours_wanted)) {
        if (ours_wanted == SdpDirection::SendOnly || ours_wanted == SdpDirection::Inactive)
            return MediaStatus::LocalHold;
    }
    // The peer is holding when it said SendOnly or Inactive.
    if (theirs == SdpDirection::SendOnly || theirs == SdpDirection::Inactive) return MediaStatus::RemoteHold;
    return MediaStatus::Active;
}

SdpFormat format_of(const LocalCodec& c, int pt) {
    SdpFormat f;
    f.pt = pt;
    f.name = c.name;
    f.clock_rate = c.clock_rate;
    f.channels = c.channels;
    f.fmtp = c.fmtp;
    return f;
}

SdpSession base_session(const SdpLocalConfig& local) {
    SdpSession s;
    s.sess_id = local.sess_id;
    s.sess_version = local.sess_version;
    s.origin_addr = local.addr;
    s.conn_addr = local.addr;
    return s;
}

int first_audio(const SdpSession& s) {
    for (std::size_t i = 0; i < s.media.size(); ++i)
        if (s.media[i].media == "audio" && s.media[i].proto.rfind("RTP/AVP", 0) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace

const char* media_status_name(MediaStatus s) {
    switch (s) {
    case MediaStatus::None:
        return "None";
    case MediaStatus::Active:
        return "Active";
    case MediaStatus::LocalHold:
        return "Local hold";
    case MediaStatus::RemoteHold:
        return "Remote hold";
    case MediaStatus::Error:
        return "Error";
    }
    // Reached only for values outside the enumeration.
    return "None";
}

bool codec_matches(const LocalCodec& local, const SdpFormat& remote) {
    if (remote.pt < 0 || remote.pt > 127) return false;
    // Static numbers match by number alone; a remote clock rate of 0 is not compared.
    if (remote.pt < kFirstDynamicPt)
        return local.pt == remote.pt && (remote.clock_rate == 0 || remote.clock_rate == local.clock_rate);
    // Dynamic formats match by name ignoring case, rate and channels, whatever number each side
    // chose, but our codec must be dynamic too.
    return local.pt >= kFirstDynamicPt && !remote.name.empty() &&
           strcasecmp(local.name.c_str(), remote.name.c_str()) == 0 && remote.clock_rate == local.clock_rate &&
           remote.channels == local.channels;
}

pj_status_t sdp_create_offer(const SdpLocalConfig& local, SdpSession* offer) {
    // An offer needs at least one codec.
    PJ_ASSERT_RETURN(offer && !local.codecs.empty(), PJ_EINVAL);
    SdpSession s = base_session(local);
    SdpMedia m;
    m.port = local.rtp_port;
    m.conn_addr = local.addr;
    m.direction = local.direction;
    for (const auto& c : local.codecs) m.formats.push_back(format_of(c, c.pt));
    s.media.push_back(std::move(m));
    *offer = std::move(s);
    return PJ_SUCCESS;
}

pj_status_t sdp_create_answer(const SdpLocalConfig& local, const SdpSession& offer, SdpSession* answer,
                              SdpStreamChoice* choice) {
    PJ_ASSERT_RETURN(answer && choice, PJ_EINVAL);
    SdpSession s = base_session(local);
    *choice = SdpStreamChoice{};
    const int audio = first_audio(offer);
    // With no audio stream every stream is answered as refused, and the answer is still written
    // alongside this error.
    pj_status_t status = audio < 0 ? PJMEDIA_SDPNEG_EANSNOMEDIA : PJ_SUCCESS;
    for (std::size_t i = 0; i < offer.media.size(); ++i) {
        const SdpMedia& om = offer.media[i];
        SdpMedia am;
        am.media = om.media;
        am.proto = om.proto;
        // Stays 0 unless a codec is agreed, which marks the stream as rejected in the answer.
        am.port = 0;
        am.conn_addr = local.addr;
        // The answer keeps one entry per offered stream in the offer's order, as offer/answer
        // requires.
        if (static_cast<int>(i) != audio || om.port == 0) {
            // Refused or rejected by the offerer: answer with port 0 and its formats.
            am.formats = om.formats;
            if (static_cast<int>(i) == audio) {
                choice->status = MediaStatus::None;
            }
            s.media.push_back(std::move(am));
            continue;
        }
        // The offerer's order decides among the codecs we share.
        for (const auto& f : om.formats)
            for (const auto& c : local.codecs)
                if (codec_matches(c, f)) {
                    // Our codec's name and rate under the offerer's number; the offerer's fmtp is
                    // used when ours is empty.
                    SdpFormat af = format_of(c, f.pt);
                    if (af.fmtp.empty()) af.fmtp = f.fmtp;
                    if (am.formats.empty()) {
                        choice->codec = c;
                        // The answer reuses the offerer's numbers, so the same one is sent and
                        // accepted.
                        choice->tx_pt = f.pt;
                        choice->rx_pt = f.pt;
                    }
                    am.formats.push_back(af);
                    break;
                }
        // No codec in common: the port stays 0, the choice is an error and the call gets
        // NOANSCODEC.
        if (am.formats.empty()) {
            am.formats = om.formats;
            choice->status = MediaStatus::Error;
            status = PJMEDIA_SDPNEG_NOANSCODEC;
            s.media.push_back(std::move(am));
            continue;
        }
        am.port = local.rtp_port;
        am.direction = answer_direction(local.direction, om.direction);
        am.ptime = om.ptime;
        choice->direction = am.direction;
        // Hold status comes from what we wanted and what the offer said, not from the answered
        // direction.
        choice->status = status_for(local.direction, om.direction);
        choice->remote_addr = om.conn_addr;
        choice->remote_port = om.port;
        choice->remote_rtcp_port = om.rtcp_port;
        choice->ptime = om.ptime;
        s.media.push_back(std::move(am));
    }
    *answer = std::move(s);
    // PJ_SUCCESS or the last error met; the answer is written either way.
    return status;
}

pj_status_t sdp_apply_answer(const SdpLocalConfig& local, const SdpSession& answer, SdpStreamChoice* choice) {
    PJ_ASSERT_RETURN(choice, PJ_EINVAL);
    *choice = SdpStreamChoice{};
    // Only the first RTP audio stream of the answer is read.
    const int audio = first_audio(answer);
    if (audio < 0) {
        choice->status = MediaStatus::Error;
        return PJMEDIA_SDPNEG_EANSNOMEDIA;
    }
    const SdpMedia& am = answer.media[audio];
    if (am.port == 0) {
        choice->status = MediaStatus::None;  // the peer rejected the stream
        return PJ_SUCCESS;
    }
    // The answer must pick from what we offered.
    for (const auto& f : am.formats)
        for (const auto& c : local.codecs)
            if (codec_matches(c, f)) {
                choice->codec = c;
                // We send under the peer's number and accept the one we offered, which can differ
                // for dynamic types.
                choice->tx_pt = f.pt;
                choice->rx_pt = c.pt;
                choice->direction = answer_direction(local.direction, am.direction);
                choice->status = status_for(local.direction, am.direction);
                choice->remote_addr = am.conn_addr;
                choice->remote_port = am.port;
                choice->remote_rtcp_port = am.rtcp_port;
                choice->ptime = am.ptime;
                return PJ_SUCCESS;
            }
    // No format in the answer matches any codec of ours.
    choice->status = MediaStatus::Error;
    return PJMEDIA_SDPNEG_NOANSCODEC;
}

}  // namespace media
