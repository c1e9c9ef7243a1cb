/*
 * Prints SdpSession records as SDP text and parses SDP text into them with libosip2. sdp_parse()
 * first copies the body into a form the osip reader handles and lets osip split it. It then
 * rebuilds each media line: payload numbers, names and rates from the static table or a=rtpmap,
 * fmtp, ptime, rtcp port, direction and connection address. A direction set at session level is
 * the default each media line starts from. sdp_print() writes fields back in a fixed order and
 * leaves out all attributes of a rejected stream.
 */
#include "engine/media/sdp_session.h"

#include <osipparser2/osip_parser.h>
#include <osipparser2/sdp_message.h>

#include <charconv>
#include <cstring>
#include <mutex>

#include "engine/media/media_errno.h"

namespace media {

namespace {

struct StaticType {
    int pt;
    const char* name;
    unsigned rate;
};

// The static payload types a peer may use without "a=rtpmap".
constexpr StaticType kStaticTypes[] = {
    {0, "PCMU", 8000}, {3, "GSM", 8000},   {4, "G723", 8000},  {8, "PCMA", 8000},
    {9, "G722", 8000}, {15, "G728", 8000}, {18, "G729", 8000},
};

// Accepts only a whole string of decimal digits not above max: "96" passes, while "96 ", "-1",
// null and empty fail.
bool parse_uint(const char* s, unsigned max, unsigned* out) {
    if (!s || !*s) return false;
    const char* end = s + std::strlen(s);
    unsigned v = 0;
    auto r = std::from_chars(s, end, v);
    if (r.ec != std::errc() || r.ptr != end || v > max) return false;
    *out = v;
    return true;
}

std::string str(const char* s) {
    return s ? s : "";
}

void osip_init_once() {
    static std::once_flag once;
    // parser_init runs once however many threads parse.
    std::call_once(once, [] { parser_init(); });
}

SdpDirection direction_of(const std::string& field, SdpDirection current) {
    if (field == "sendrecv") return SdpDirection::SendRecv;
    if (field == "sendonly") return SdpDirection::SendOnly;
    if (field == "recvonly") return SdpDirection::RecvOnly;
    if (field == "inactive") return SdpDirection::Inactive;
    // Any other attribute leaves the direction unchanged, so the last direction attribute wins.
    return current;
}

SdpFormat* find_format(SdpMedia& m, int pt) {
    for (auto& f : m.formats)
        if (f.pt == pt) return &f;
    return nullptr;
}

// "18 g729a/8000/1" into the format of that payload type.
void apply_rtpmap(SdpMedia& m, const std::string& value) {
    const auto sp = value.find(' ');
    unsigned pt = 0;
    // The payload number must be 0 to 127 and listed on the media line, else the attribute is
    // ignored.
    if (sp == std::string::npos || !parse_uint(value.substr(0, sp).c_str(), 127, &pt)) return;
    SdpFormat* f = find_format(m, static_cast<int>(pt));
    if (!f) return;
    const std::string enc = value.substr(sp + 1);
    const auto s1 = enc.find('/');
    if (s1 == std::string::npos || s1 == 0) return;
    const auto s2 = enc.find('/', s1 + 1);
    unsigned rate = 0, ch = 1;
    // The rate runs to the second slash or to the end: "96 opus/48000/2" gives rate 48000 and two
    // channels.
    if (!parse_uint(enc.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1).c_str(), 1000000,
                    &rate) ||
        rate == 0)
        return;
    // Channels must be 1 to 8 when given. Nothing is set until every part passes, so a bad rtpmap
    // leaves the static-table values.
    if (s2 != std::string::npos && (!parse_uint(enc.substr(s2 + 1).c_str(), 8, &ch) || ch == 0)) return;
    f->name = enc.substr(0, s1);
    f->clock_rate = rate;
    f->channels = ch;
}

void apply_fmtp(SdpMedia& m, const std::string& value) {
    const auto sp = value.find(' ');
    unsigned pt = 0;
    if (sp == std::string::npos || !parse_uint(value.substr(0, sp).c_str(), 127, &pt)) return;
    // Everything after the first space is kept as written.
    if (SdpFormat* f = find_format(m, static_cast<int>(pt))) f->fmtp = value.substr(sp + 1);
}

}  // namespace

const char* sdp_direction_name(SdpDirection d) {
    switch (d) {
    case SdpDirection::SendRecv:
        return "sendrecv";
    case SdpDirection::SendOnly:
        return "sendonly";
    case SdpDirection::RecvOnly:
        return "recvonly";
    case SdpDirection::Inactive:
        return "inactive";
    }
    // Reached only for values outside the enumeration.
    return "sendrecv";
}

std::string sdp_print(const SdpSession& s) {
    std::string out;
    out += "v=0\r\n";
    out += "o=" + s.origin_user + " " + std::to_string(s.sess_id) + " " + std::to_string(s.sess_version) + " IN IP4 " +
           s.origin_addr + "\r\n";
    out += "s=" + s.name + "\r\n";
    // Without a session address each stream has to carry its own.
    if (!s.conn_addr.empty()) out += "c=IN IP4 " + s.conn_addr + "\r\n";
    out += "t=0 0\r\n";
    for (const auto& m : s.media) {
        out += "m=" + m.media + " " + std::to_string(m.port) + " " + m.proto;
        for (const auto& f : m.formats) out += " " + std::to_string(f.pt);
        out += "\r\n";
        // A media-level c= line is written only when it differs from the session's.
        if (!m.conn_addr.empty() && m.conn_addr != s.conn_addr) out += "c=IN IP4 " + m.conn_addr + "\r\n";
        if (m.port == 0) continue;  // a rejected stream carries nothing more
        if (m.rtcp_port) out += "a=rtcp:" + std::to_string(m.rtcp_port) + "\r\n";
        for (const auto& f : m.formats) {
            // Static types get an rtpmap too; channels appear only when above one.
            out += "a=rtpmap:" + std::to_string(f.pt) + " " + f.name + "/" + std::to_string(f.clock_rate);
            if (f.channels > 1) out += "/" + std::to_string(f.channels);
            out += "\r\n";
            if (!f.fmtp.empty()) out += "a=fmtp:" + std::to_string(f.pt) + " " + f.fmtp + "\r\n";
        }
        if (m.ptime) out += "a=ptime:" + std::to_string(m.ptime) + "\r\n";
        // The direction is always written, sendrecv included.
        out += std::string("a=") + sdp_direction_name(m.direction) + "\r\n";
    }
    return out;
}

// osip's SDP reader looks one byte beyond the terminator when the last line
// ends in a bare line feed. It gets a copy with CRLF line ends and spare NULs
// behind the terminator, so no body can make it read outside the copy.
static std::string sdp_parser_copy(const char* text, std::size_t len) {
    std::string out;
    out.reserve(len + len / 8 + 8);
    for (std::size_t i = 0; i < len; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // CRLF, lone CR and lone LF each become one CRLF: "a\nb" becomes "a\r\nb\r\n".
            if (c == '\r' && i + 1 < len && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    // A body that does not end in a line break gets one.
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
    out.append(4, '\0');
    return out;
}

pj_status_t sdp_parse(const char* text, std::size_t len, SdpSession* out) {
    // Embedded NULs are refused because the parser reads a C string and would stop at the first
    // one.
    if (!text || !out || len == 0 || std::memchr(text, '\0', len)) return PJMEDIA_SDP_EINSDP;
    osip_init_once();
    const std::string body = sdp_parser_copy(text, len);
    sdp_message_t* msg = nullptr;
    if (sdp_message_init(&msg) != 0) return PJ_ENOMEM;
    // Frees the message on every return below, parse failures included.
    struct Free {
        sdp_message_t* m;
        ~Free() { sdp_message_free(m); }
    } guard{msg};
    if (sdp_message_parse(msg, body.c_str()) != 0) return PJMEDIA_SDP_EINSDP;

    SdpSession s;
    s.origin_user = str(msg->o_username);
    s.origin_addr = str(msg->o_addr);
    s.name = str(msg->s_name);
    if (msg->c_connection) s.conn_addr = str(msg->c_connection->c_addr);
    SdpDirection session_dir = SdpDirection::SendRecv;
    for (int i = 0; i < osip_list_size(&msg->a_attributes); ++i) {
        auto* a = static_cast<sdp_attribute_t*>(osip_list_get(&msg->a_attributes, i));
        // The last direction attribute at session level becomes the starting direction of every
        // media line.
        if (a) session_dir = direction_of(str(a->a_att_field), session_dir);
    }
    const int media_count = osip_list_size(&msg->m_medias);
    for (int mi = 0; mi < media_count; ++mi) {
        auto* om = static_cast<sdp_media_t*>(osip_list_get(&msg->m_medias, mi));
        if (!om) return PJMEDIA_SDP_EINSDP;
        SdpMedia m;
        m.media = str(om->m_media);
        m.proto = str(om->m_proto);
        unsigned port = 0;
        // A missing or malformed port fails the whole body.
        if (!parse_uint(om->m_port, 65535, &port)) return PJMEDIA_SDP_EINSDP;
        m.port = static_cast<std::uint16_t>(port);
        m.direction = session_dir;
        for (int pi = 0; pi < osip_list_size(&om->m_payloads); ++pi) {
            const char* p = static_cast<const char*>(osip_list_get(&om->m_payloads, pi));
            unsigned pt = 0;
            if (!parse_uint(p, 127, &pt)) {
                // On an RTP profile every format must be a payload number from 0 to 127.
                if (m.proto.rfind("RTP/", 0) == 0) return PJMEDIA_EINVALIDPT;
                continue;  // not RTP: formats are not payload numbers
            }
            SdpFormat f;
            f.pt = static_cast<int>(pt);
            // Known static numbers get a name and rate that a=rtpmap may override; other numbers
            // keep rate 0 and no name.
            for (const auto& st : kStaticTypes)
                if (st.pt == f.pt) {
                    f.name = st.name;
                    f.clock_rate = st.rate;
                }
            m.formats.push_back(f);
        }
        // Only the first c= line of a media line is used.
        if (osip_list_size(&om->c_connections) > 0) {
            auto* c = static_cast<sdp_connection_t*>(osip_list_get(&om->c_connections, 0));
            if (c) m.conn_addr = str(c->c_addr);
        }
        if (m.conn_addr.empty()) m.conn_addr = s.conn_addr;
        for (int ai = 0; ai < osip_list_size(&om->a_attributes); ++ai) {
            auto* a = static_cast<sdp_attribute_t*>(osip_list_get(&om->a_attributes, ai));
            if (!a || !a->a_att_field) continue;
            const std::string field = a->a_att_field;
            const std::string value = str(a->a_att_value);
            if (field == "rtpmap") {
                apply_rtpmap(m, value);
            } else if (field == "fmtp") {
                apply_fmtp(m, value);
            } else if (field == "ptime") {
                unsigned pt = 0;
                if (parse_uint(value.c_str(), 1000, &pt)) m.ptime = pt;
            } else if (field == "rtcp") {
                unsigned rp = 0;
                // "a=rtcp:" may carry an address after the port; only the port is kept.
                const std::string num = value.substr(0, value.find(' '));
                if (parse_uint(num.c_str(), 65535, &rp)) m.rtcp_port = static_cast<std::uint16_t>(rp);
            } else {
                // Any other attribute is tried as a direction.
                m.direction = direction_of(field, m.direction);
            }
        }
        // Only a stream with a non-zero port needs an address.
        if (m.port != 0 && m.conn_addr.empty()) return PJMEDIA_SDP_EMISSINGCONN;
        s.media.push_back(std::move(m));
    }
    *out = std::move(s);
    return PJ_SUCCESS;
}

}  // namespace media
