#!/bin/sh
# Builds the application and the local service, starts the local service on
# loopback, points a copy of the bundle at it and opens the application.
# Without a display (or with one that cannot be reached) the application
# walks through the main job by script instead: bind the demo subscriber,
# wait for the registration, search as you type, a direct call and its
# hang-up, a call-back, the history; a line per step, a picture per step,
# exit status 0 when every step succeeded. Stopping the application (closing
# the window, Ctrl-C) stops the local service.
#
#   ./scripts/run.sh [--afresh] [--data DIR]
#   --afresh            start from an empty data folder (unbound, the demo
#                       address book, no history)
#   --data DIR          the data folder (default: $XDG_DATA_HOME/brevin-phone,
#                       else ~/.local/share/brevin-phone); kept between runs
#   PHONE_RUN_HOST      loopback address for the service (default 127.0.0.1)
#   PHONE_RUN_SECONDS   stop the application after this many seconds
#   PHONE_RUN_BUILD_DIR build folder (default build-run)
set -eu
cd "$(dirname "$0")/.."

data=${XDG_DATA_HOME:-$HOME/.local/share}/brevin-phone
afresh=0
while [ $# -gt 0 ]; do
    case "$1" in
    --afresh) afresh=1 ;;
    --data) [ $# -ge 2 ] || { echo "--data needs a folder" >&2; exit 2; }; data=$2; shift ;;
    -h | --help) sed -n '2,/^set -eu/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
    shift
done

./scripts/install-deps.sh

build=${PHONE_RUN_BUILD_DIR:-build-run}
host=${PHONE_RUN_HOST:-127.0.0.1}
mkdir -p "$build" "$data"
data=$(cd "$data" && pwd)

# One run per build folder and per data folder at a time.
exec 8>"$build/.run-lock"
if ! flock -n 8; then
    echo "another run is using the build folder $build; pick another with PHONE_RUN_BUILD_DIR" >&2
    exit 1
fi
exec 9>"$data/.run-lock"
if ! flock -n 9; then
    echo "another run is using the data folder $data; pick another with --data DIR" >&2
    exit 1
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHONE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target phone localservice

if [ "$afresh" = 1 ]; then
    echo "starting afresh: emptying $data"
    find "$data" -mindepth 1 -maxdepth 1 ! -name .run-lock -exec rm -rf {} +
fi
work="$data/run"
bundle="$work/bundle"
app_data="$data/app"
shots="$work/pictures"
rm -rf "$work"
mkdir -p "$work" "$app_data"
cp -R "$build/bundle" "$bundle"
# The bundle and deployment configuration name the service's addresses.
sed -i "s#127\.0\.0\.1#$host#g" "$bundle/soft.plist" "$bundle/deploy.plist"
# A first run gets an address book of its own so that search has something to find.
if [ ! -e "$app_data/AddressBook/contacts.vcf" ]; then
    mkdir -p "$app_data/AddressBook"
    cp scripts/demo/contacts.vcf "$app_data/AddressBook/contacts.vcf"
    echo "address book: $(grep -c '^BEGIN:VCARD' scripts/demo/contacts.vcf) demo contacts"
fi

service_log="$work/localservice.log"
"$build/localservice/app/localservice" --bundle "$bundle" --host "$host" >"$service_log" 2>&1 &
service=$!
list_pictures() {
    if [ -d "$shots" ] && [ -n "$(ls "$shots" 2>/dev/null)" ]; then
        echo "pictures:"
        ls "$shots" | sed "s#^#  $shots/#"
    fi
}
finish() {
    kill "$service" 2>/dev/null || true
    wait "$service" 2>/dev/null || true
    list_pictures
}
trap finish EXIT
trap 'exit 130' INT TERM

# Wait until every server of the service is up; a server that cannot start
# ends the service, and the port it wanted is named.
tries=0
until grep -q "^localservice: ready" "$service_log" 2>/dev/null; do
    if ! kill -0 "$service" 2>/dev/null || [ "$tries" -ge 300 ]; then
        echo "the local service did not start:" >&2
        sed 's/^/  /' "$service_log" >&2
        failed=$(sed -n 's/.*cannot listen on \(tcp\|udp\) \([^ ]*\).*/\1 \2/p' "$service_log" | head -n 1)
        if [ -n "$failed" ]; then
            proto=${failed%% *}
            port=${failed##*:}
            holder=$(ss -H -lnp -"$(echo "$proto" | cut -c1)" "sport = :$port" 2>/dev/null | sed -n 's/.*users:((\"\([^\"]*\)\",pid=\([0-9]*\).*/\1 (pid \2)/p' | head -n 1)
            echo "port $port ($proto) on $host is taken${holder:+ by $holder}." >&2
            echo "Stop that program, or give the service another loopback address: PHONE_RUN_HOST=127.0.0.2 $0" >&2
        fi
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
done
echo "local service on $host, every server ready (log: $service_log)"
echo "data folder: $data (kept between runs; --afresh starts over)"

set -- --bundle "$bundle" --data "$app_data" --walk-when-headless "$shots"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
fi
# Quiet console: the sound system's probing and debug lines stay out of sight.
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-*.debug=false}"
status=0
if [ -n "${PHONE_RUN_SECONDS:-}" ]; then
    timeout -s TERM "$PHONE_RUN_SECONDS" "$build/program/main/phone" "$@" >"$work/phone.log" 2>&1 &
else
    "$build/program/main/phone" "$@" >"$work/phone.log" 2>&1 &
fi
phone=$!
# The walk's lines, and anything the program reports as failed, on the terminal.
tail -n +1 -f "$work/phone.log" --pid "$phone" | grep --line-buffered -E "^(walk|phone):" || true
wait "$phone" || status=$?
[ "$status" = 124 ] && status=0
echo "application log: $work/phone.log"
exit "$status"
