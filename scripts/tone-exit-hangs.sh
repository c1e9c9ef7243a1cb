#!/bin/sh
# Runs the program that plays every key tone and the ring tone and quits at
# once, RUNS times with JOBS at a time, and counts the runs that did not end
# within LIMIT seconds (hangs) and the runs that failed otherwise; of the
# others it tells the longest time from the quit to the end of the last exit
# handler, and how many took longer than a second. The stacks
# of a hung run's threads (when gdb is there) and every failed run's output
# are kept in the log folder. Exits 0 when no run hung or failed.
#   scripts/tone-exit-hangs.sh [RUNS [JOBS [LIMIT]]]
# PHONE_TEST_BUILD_DIR picks the build folder (default build-test); the
# program is built there when missing.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-480}
jobs=${2:-24}
limit=${3:-30}
build=${PHONE_TEST_BUILD_DIR:-build-test}
program="$build/tests/tones_then_quit/tones_then_quit"
[ -x "$program" ] || ninja -C "$build" tones_then_quit >/dev/null
logs=$(mktemp -d "${TMPDIR:-/tmp}/tone-exit-hangs.XXXXXX")

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/tests/lsan-qt.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One run: "ok MS", "hang" or "fail" on stdout, the output kept for the last two.
one_run() {
    n=$1
    out="$logs/run-$n.log"
    "$program" >"$out" 2>&1 &
    pid=$!
    waited=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$waited" -ge $((limit * 10)) ]; then
            if command -v gdb >/dev/null; then
                gdb -p "$pid" -batch -ex "thread apply all bt" >"$logs/run-$n.stacks" 2>&1 || true
            fi
            kill -KILL "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            echo hang
            return
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    if wait "$pid" && grep -q '^exited after [0-9]* ms$' "$out"; then
        echo "ok $(sed -n 's/^exited after \([0-9]*\) ms$/\1/p' "$out")"
        rm -f "$out"
    else
        echo fail
    fi
}

results="$logs/results"
i=0
while [ "$i" -lt "$runs" ]; do
    batch=0
    while [ "$batch" -lt "$jobs" ] && [ "$i" -lt "$runs" ]; do
        i=$((i + 1))
        batch=$((batch + 1))
        one_run "$i" >>"$results" &
    done
    wait
done

ok=$(grep -c '^ok ' "$results" || true)
slowest=$(sed -n 's/^ok //p' "$results" | sort -n | tail -n 1)
slow=$(sed -n 's/^ok //p' "$results" | awk '$1 > 1000' | wc -l)
hangs=$(grep -c '^hang$' "$results" || true)
fails=$(grep -c '^fail$' "$results" || true)
echo "tone-exit-hangs: $runs runs, $jobs at a time, limit ${limit}s: $ok quit, $hangs hung, $fails failed"
echo "tone-exit-hangs: from the quit to the last exit handler at most ${slowest:-?} ms; $slow runs over 1000 ms"
echo "tone-exit-hangs: logs in $logs"
[ "$hangs" -eq 0 ] && [ "$fails" -eq 0 ]
