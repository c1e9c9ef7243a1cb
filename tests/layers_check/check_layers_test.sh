#!/bin/sh
# Breaks a small tree laid out as the project is, one way at a time, and checks
# that the include check (scripts/check-layers.sh) and the link check
# (cmake/PhoneLayers.cmake) each fail naming the file, the line and the rule;
# the same tree unbroken, and the project's own tree, must pass.
# Usage: check_layers_test.sh SOURCE_DIR CMAKE
set -u
src=$1
cmake=${2:-cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# A tree with the project's table and scripts and one clean file per layer.
fresh_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/scripts" "$work/tree/cmake"
    cp "$src/scripts/layers.txt" "$src/scripts/check-layers.sh" "$work/tree/scripts/"
    cp "$src/cmake/PhoneHelpers.cmake" "$src/cmake/PhoneLayers.cmake" "$work/tree/cmake/"
    cd "$work/tree" || exit 1
    mkdir -p engine/base engine/sip shell/call screens/more platform/core
    printf '#include <cstdint>\n' >engine/base/pj_types.h
    printf '#include "engine/base/pj_types.h"\n#include "sip_msg.h"\n#include <osipparser2/osip_message.h>\n' >engine/sip/sip_msg.cpp
    printf '#include <string>\n' >engine/sip/sip_msg.h
    printf '#include <QWidget>\n#include "platform/core/Http.h"\n#include "../views/Bar.h"\n' >screens/more/More.cpp
    mkdir -p screens/views && printf '#include <QString>\n' >screens/views/Bar.h
    printf '#include <QString>\n' >shell/call/CallView.h
    printf '#include <QNetworkAccessManager>\n' >platform/core/Http.h
}

# includes_fail FILE CONTENT EXPECTED: the include check fails and says EXPECTED.
includes_fail() {
    fresh_tree
    mkdir -p "$(dirname "$1")"
    printf '%s\n' "$2" >"$1"
    out=$(sh scripts/check-layers.sh . 2>&1)
    rc=$?
    if [ $rc -eq 0 ]; then
        fail "include check passed with $1: $2"
    elif ! printf '%s\n' "$out" | grep -qF -- "$3"; then
        fail "include check with $1: $2 said \"$out\", not \"$3\""
    fi
}

# links_fail CMAKE_LINES EXPECTED: configuring a project of those libraries fails and says EXPECTED.
links_fail() {
    fresh_tree
    # Libraries without sources, so that nothing needs a compiler.
    rm -rf engine shell screens platform
    mkdir -p engine/base engine/sip engine/x shell/call
    cat >CMakeLists.txt <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(layers NONE)
list(APPEND CMAKE_MODULE_PATH \${CMAKE_SOURCE_DIR}/cmake)
include(PhoneHelpers)
phone_add_library(engine_base \${CMAKE_SOURCE_DIR}/engine/base)
phone_add_library(engine_sip \${CMAKE_SOURCE_DIR}/engine/sip DEPS engine_base)
phone_add_library(shell_call \${CMAKE_SOURCE_DIR}/shell/call)
$1
include(PhoneLayers)
phone_check_layers()
CMAKE
    out=$("$cmake" -S . -B build 2>&1)
    rc=$?
    if [ -n "$2" ]; then
        if [ $rc -eq 0 ]; then
            fail "link check passed with: $1"
        elif ! printf '%s\n' "$out" | grep -qF -- "$2"; then
            fail "link check with $1 said \"$out\", not \"$2\""
        fi
    elif [ $rc -ne 0 ]; then
        fail "link check failed on a clean project: $out"
    fi
}

# The clean small tree and the project's own tree pass.
fresh_tree
sh scripts/check-layers.sh . >/dev/null 2>&1 || fail "include check failed on the clean small tree: $(sh scripts/check-layers.sh . 2>&1)"
sh "$src/scripts/check-layers.sh" "$src" >/dev/null 2>&1 || fail "include check failed on the project: $(sh "$src/scripts/check-layers.sh" "$src" 2>&1)"
links_fail "" ""

# A folder the table does not list.
includes_fail engine/x/new.cpp '#include <QString>' 'engine/x/new.cpp:1: its folder is not a row'
# An include that climbs out of its folder counts as the header it reaches.
includes_fail engine/sip/up.cpp '#include "../../shell/call/CallView.h"' 'engine/sip/up.cpp:1: engine/sip may not include shell/call/CallView.h'
includes_fail screens/more/up.cpp '#include "../../screens/../shell/call/CallView.h"' 'screens/more/up.cpp:1: screens may not include shell/call/CallView.h'
includes_fail screens/more/out.cpp '#include "../../../../outside.h"' 'screens/more/out.cpp:1: screens may not include ../../../../outside.h (it climbs out of the tree)'
# A project path in angle brackets is still a project path.
includes_fail engine/sip/angled.cpp '#include <shell/call/CallView.h>' 'engine/sip/angled.cpp:1: engine/sip may not include shell/call/CallView.h'
# A banned header is banned in quotes too.
includes_fail shell/call/db.cpp '#include "sqlite3.h"' 'shell/call/db.cpp:1: shell may not include sqlite3.h (!sqlite3.h)'
includes_fail engine/sip/qt.cpp '#include "QString"' 'engine/sip/qt.cpp:1: engine/sip may not include QString (!Q)'
# Qt's network headers are banned where sockets are.
includes_fail screens/more/tcp.cpp '#include <QTcpSocket>' 'screens/more/tcp.cpp:1: screens may not include QTcpSocket'
includes_fail shell/call/udp.cpp '#include <QtNetwork/QUdpSocket>' 'shell/call/udp.cpp:1: shell may not include QtNetwork/QUdpSocket'
includes_fail shell/call/sock.cpp '#include <sys/socket.h>' 'shell/call/sock.cpp:1: shell may not include sys/socket.h'

# Links: a library in a folder the table does not list, one that links up the
# layers, and the engine linking Qt or a shell library linking sqlite3 or Qt's network.
links_fail 'phone_add_library(engine_x ${CMAKE_SOURCE_DIR}/engine/x DEPS shell_call)' 'engine_x (engine/x): its folder is not a row'
links_fail 'phone_add_library(engine_up ${CMAKE_SOURCE_DIR}/engine/sip DEPS shell_call)' 'engine_up (engine/sip) may not link shell_call (shell/call)'
links_fail 'phone_add_library(engine_qt ${CMAKE_SOURCE_DIR}/engine/sip DEPS Qt6::Core)' 'engine_qt (engine/sip) may not link Qt6::Core (!Q)'
links_fail 'phone_add_library(shell_db ${CMAKE_SOURCE_DIR}/shell/call DEPS PkgConfig::SQLITE3)' 'shell_db (shell/call) may not link PkgConfig::SQLITE3 (!sqlite3)'
links_fail 'phone_add_library(shell_net ${CMAKE_SOURCE_DIR}/shell/call DEPS Qt6::Network)' 'shell_net (shell/call) may not link Qt6::Network (!QtNetwork)'

if [ $failures -ne 0 ]; then
    echo "$failures layer check case(s) failed"
    exit 1
fi
echo "every break was caught; the clean trees passed"
