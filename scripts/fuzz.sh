#!/bin/sh
# Fuzzes one target with libFuzzer for a number of seconds:
#   scripts/fuzz.sh TARGET SECONDS
# TARGET is one of the names in fuzz/CMakeLists.txt (sip_udp, sip_tcp, sdp,
# rtp, xml_dictionary, property_list, configuration_reply, reply_split,
# http_response, json_reply).
# Builds with clang (installed when missing) in build-fuzz, starts from the
# committed corpus in fuzz/corpus/TARGET and keeps what it finds new in
# build-fuzz/corpus/TARGET; a crash is written to build-fuzz/artifacts/TARGET
# and ends the run with a failure. One process, one core.
set -eu
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
    echo "usage: $0 TARGET SECONDS" >&2
    exit 2
fi
target=$1
seconds=$2
if ! command -v clang++ >/dev/null 2>&1; then
    SUDO=""
    if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y --no-install-recommends clang libclang-rt-dev
fi
./scripts/install-deps.sh
build=${PHONE_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPHONE_FUZZ=ON -DPHONE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "fuzz_$target"
work="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$work" "$artifacts"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$work" "fuzz/corpus/$target"
