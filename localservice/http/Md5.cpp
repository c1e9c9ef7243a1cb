/*
 * Hashes the bytes with OpenSSL's one-shot EVP_Digest and writes the digest as lowercase hex text.
 */
#include "localservice/http/Md5.h"

#include <openssl/evp.h>

namespace localservice {

std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // MD5 gives 16 bytes, so the result has 32 characters, each byte as high nibble then low
    // nibble.
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace localservice
