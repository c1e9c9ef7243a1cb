#!/bin/sh
# Installs what is needed, builds with AddressSanitizer and UBSan, runs every test.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The layer rules first, on the text of the includes: a file that includes
# across them fails the run here, naming its line.
./scripts/check-layers.sh
# Then the layout: a source not laid out as .clang-format says fails the run,
# with its file and line (scripts/check-format.sh --fix lays it out).
./scripts/check-format.sh
build=${PHONE_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPHONE_SANITIZE=ON -DPHONE_BUILD_BENCH=ON
cmake --build "$build"
# Then the layer rules on what the build used: every header each source
# reached (the compiler's own record) and every target's resolved links.
./scripts/check-layers-built.sh "$build"
# The engine's threads under ThreadSanitizer first: the engine's own test programs
# (no Qt in them, which is not built for ThreadSanitizer).
tsan=${PHONE_TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPHONE_TSAN=ON -DPHONE_BUILD_BENCH=OFF
engine_tests=$(ninja -C "$tsan" -t targets all | sed -n 's/^\(engine_[a-z_]*_tests\): .*/\1/p' | sort -u)
ninja -C "$tsan" $engine_tests
for t in $engine_tests; do
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$tsan/tests/${t%_tests}/$t"
done

# Every test under AddressSanitizer (leak detection on) and UBSan, and every
# fuzz corpus replayed; CTest's summary closes the run. LeakSanitizer matches a
# suppression against every frame of a leak's stack, so the file names the
# functions of Qt and the system libraries that leak their own objects, never
# a whole library: a leak of ours made in a slot, a timer or any other
# callback under Qt's event loop still fails its test (the leak_probe tests
# show it).
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan-qt.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$build" && ctest --output-on-failure -j"$(nproc)")
