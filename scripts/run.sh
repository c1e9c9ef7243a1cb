#!/bin/sh
# Builds the application and the local service, starts the local service on
# loopback, points a copy of the bundle at it and opens the application.
# Without a display the application runs offscreen and writes a picture of
# its window at each change of screen. Stopping the application (closing the
# window, Ctrl-C) stops the local service.
#   PHONE_RUN_HOST      loopback address for the service (default 127.0.0.1)
#   PHONE_RUN_SECONDS   stop the application after this many seconds
#   PHONE_RUN_BUILD_DIR build folder (default build-run)
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

build=${PHONE_RUN_BUILD_DIR:-build-run}
host=${PHONE_RUN_HOST:-127.0.0.1}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHONE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target phone localservice bundle_images

work=$(mktemp -d "${TMPDIR:-/tmp}/brevin-run.XXXXXX")
bundle="$work/bundle"
data="$work/data"
cp -R "$build/bundle" "$bundle"
mkdir -p "$data"
# The bundle and deployment configuration name the service's addresses.
sed -i "s#127\.0\.0\.1#$host#g" "$bundle/soft.plist" "$bundle/deploy.plist"

"$build/localservice/app/localservice" --bundle "$bundle" --host "$host" >"$work/localservice.log" 2>&1 &
service=$!
stop_service() {
    kill "$service" 2>/dev/null || true
    wait "$service" 2>/dev/null || true
}
trap stop_service EXIT
trap 'exit 130' INT TERM

tries=0
until grep -q "listening on" "$work/localservice.log" 2>/dev/null; do
    if ! kill -0 "$service" 2>/dev/null || [ "$tries" -ge 100 ]; then
        echo "the local service did not start:" >&2
        cat "$work/localservice.log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
done
echo "local service on $host (log: $work/localservice.log)"

set -- --bundle "$bundle" --data "$data"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    echo "No display found: running offscreen; a picture of the window at each change of screen goes to $work/screenshots"
    set -- "$@" --screenshots "$work/screenshots"
fi
status=0
if [ -n "${PHONE_RUN_SECONDS:-}" ]; then
    timeout -s TERM "$PHONE_RUN_SECONDS" "$build/shell/main/phone" "$@" || status=$?
    [ "$status" = 124 ] && status=0
else
    "$build/shell/main/phone" "$@" || status=$?
fi
if [ -d "$work/screenshots" ]; then
    echo "screenshots:"
    ls "$work/screenshots" | sed "s#^#  $work/screenshots/#"
fi
exit "$status"
