#pragma once
#include <string>

namespace localservice {

// Lowercase hexadecimal MD5 of the bytes, as the clients sign their requests.
std::string md5Hex(const std::string& bytes);

}  // namespace localservice
