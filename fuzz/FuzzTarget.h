// The one entry point every fuzz target defines. libFuzzer calls it with each
// input it makes up; the replay program (replay_main.cpp) calls it with each
// file of a committed corpus. It must neither crash, leak nor read or write
// outside what it was given, whatever the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A broken promise the sanitizers cannot see: said, then ended like a crash.
[[noreturn]] inline void fuzz_fail(const char* what) {
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}
