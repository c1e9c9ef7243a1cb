/*
 * Builds and splits "KS" datagrams: ksEncode encrypts the text with an RC4 keystream keyed by the
 * password and puts a ten-byte header and the phone number in front, while ksSplit checks the
 * header and separates phone and cipher without decrypting. Since ksRc4 rebuilds its box from the
 * key on each call, running it again with the same password turns the cipher back into the text.
 */
#include "localservice/sip/KsCodec.h"

#include <algorithm>
#include <iterator>

namespace sipservice {

std::vector<std::uint8_t> ksRc4(const std::string& key, const std::uint8_t* data, std::size_t len) {
    std::uint8_t box[256];
    for (int n = 0; n < 256; ++n) box[n] = static_cast<std::uint8_t>(n);
    // With an empty key the key schedule is skipped and the box stays the identity permutation.
    if (!key.empty()) {
        unsigned j = 0;
        for (int n = 0; n < 256; ++n) {
            j = (j + box[n] + static_cast<std::uint8_t>(key[n % key.size()])) & 0xff;
            std::swap(box[n], box[j]);
        }
    }
    std::vector<std::uint8_t> out(len);
    unsigned a = 0, b = 0;
    for (std::size_t k = 0; k < len; ++k) {
        a = (a + 1) & 0xff;
        b = (b + box[a]) & 0xff;
        std::swap(box[a], box[b]);
        out[k] = data[k] ^ box[(box[a] + box[b]) & 0xff];
    }
    return out;
}

std::vector<std::uint8_t> ksEncode(const std::string& phone, const std::string& password, const std::string& text) {
    // total counts phone and text plus two and goes big-endian into header bytes 6 and 7; an
    // 11-character phone with 20 bytes of text gives 33, so 0x00 and 0x21, in a 41-byte datagram.
    const std::size_t total = phone.size() + text.size() + 2;
    const auto cipher = ksRc4(password, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // Sized once and filled in place (growing a vector of ten bytes by insert
    // trips a false bounds warning of the optimiser).
    std::vector<std::uint8_t> out(10 + phone.size() + cipher.size());
    const std::uint8_t head[10] = {'K',
                                   'S',
                                   0,
                                   0,
                                   0,
                                   1,
                                   static_cast<std::uint8_t>((total >> 8) & 0xff),
                                   static_cast<std::uint8_t>(total & 0xff),
                                   0,
                                   static_cast<std::uint8_t>(phone.size())};
    std::copy(std::begin(head), std::end(head), out.begin());
    std::copy(phone.begin(), phone.end(), out.begin() + 10);
    std::copy(cipher.begin(), cipher.end(), out.begin() + 10 + static_cast<std::ptrdiff_t>(phone.size()));
    return out;
}

std::optional<KsDatagram> ksSplit(const std::uint8_t* data, std::size_t len) {
    if (len < 10 || data[0] != 'K' || data[1] != 'S') return std::nullopt;
    const std::size_t phoneLen = data[9];
    // The phone length comes from byte 9, and a datagram too short for it is rejected; the length
    // in bytes 6 and 7 is not checked.
    if (10 + phoneLen > len) return std::nullopt;
    KsDatagram d;
    d.phone.assign(reinterpret_cast<const char*>(data + 10), phoneLen);
    d.cipher.assign(data + 10 + phoneLen, data + len);
    return d;
}

}  // namespace sipservice
