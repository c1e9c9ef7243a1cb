// Version and system texts that go into User-Agent and Server headers.
#pragma once

#include <string>

// The library version the engine presents ("2.4").
const char* sip_lib_version();
// Short system description, e.g. "x86_64-Linux".
const std::string& sip_system_name();
