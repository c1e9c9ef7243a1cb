#!/bin/sh
# Breaks a small tree laid out as the project is and checks that the layer
# checks fail naming the file and the rule: the text check of the includes
# (scripts/check-layers.sh, one way at a time, no build), and the check of what
# a build really used (scripts/check-layers-built.sh: the compiler's record of
# every header each source reached, CMake's resolved link graph), on a small
# project built with the real compiler, every break at once. The same trees
# unbroken, and the project's own tree by the text check, must pass.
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

# A small project laid out as this one is, built with the real compiler: the
# clean tree must pass the check of what the build used
# (scripts/check-layers-built.sh); the same tree with every break of the list
# below added must fail it, naming each break.
small_project() {
    fresh_tree
    rm -rf engine platform shell screens
    cp "$src/scripts/check-layers-built.sh" scripts/
    mkdir -p engine/base engine/app platform/core shell/call screens/more
    # Few sources, and only one with a Qt header, so that it builds in seconds.
    printf '#pragma once\nint pj_size();\n' >engine/base/pj_types.h
    printf '#include "engine/base/pj_types.h"\nint pj_size() { return 4; }\n' >engine/base/pj_types.cpp
    printf '#pragma once\n#include "engine/base/pj_types.h"\nint app_start();\n' >engine/app/App.h
    printf '#include "engine/app/App.h"\nint app_start() { return pj_size(); }\n' >engine/app/App.cpp
    printf '#pragma once\nint port();\n' >platform/core/Http.h
    printf '#include "platform/core/Http.h"\n#include <QHostAddress>\nint port() { return QHostAddress::Any; }\n' \
        >platform/core/Http.cpp
    printf '#include "platform/core/Http.h"\nint callPort() { return port(); }\n' >shell/call/CallView.cpp
    printf '#include "platform/core/Http.h"\nint morePort() { return port(); }\n' >screens/more/More.cpp
    cat >CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(layers CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_SOURCE_DIR}/cmake)
include(PhoneHelpers)
find_package(Qt6 REQUIRED COMPONENTS Core Network)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
option(BREAKS "Add the breaks of breaks.cmake" OFF)
set(network PRIVATE Qt6::Network)
if(BREAKS)
    set(network Qt6::Network)
endif()
phone_add_library(engine_base ${CMAKE_SOURCE_DIR}/engine/base)
phone_add_library(engine_app ${CMAKE_SOURCE_DIR}/engine/app DEPS engine_base)
phone_add_library(platform_core ${CMAKE_SOURCE_DIR}/platform/core DEPS Qt6::Core ${network})
phone_add_library(shell_call ${CMAKE_SOURCE_DIR}/shell/call DEPS platform_core)
phone_add_library(screens_more ${CMAKE_SOURCE_DIR}/screens/more DEPS platform_core)
if(BREAKS)
    include(breaks.cmake)
endif()
include(PhoneLayers)
phone_check_layers()
CMAKE
}

# build_and_check ARGS: configures (with ARGS) and builds the small project,
# then runs the check: its output in $out, its status in $rc. Fails (and
# returns 1) when the project does not build.
build_and_check() {
    if ! "$cmake" -S . -B build -G Ninja "$@" >"$work/configure.log" 2>&1; then
        fail "the small project did not configure: $(cat "$work/configure.log")"
        return 1
    fi
    if ! "$cmake" --build build -j 2 >"$work/build.log" 2>&1; then
        fail "the small project did not build: $(cat "$work/build.log")"
        return 1
    fi
    out=$(CMAKE="$cmake" sh scripts/check-layers-built.sh build . 2>&1)
    rc=$?
}

# says LINE: the check said LINE, whole; says_like PATTERN: a line matches the extended PATTERN.
says() { printf '%s\n' "$out" | grep -qxF -- "$1" || fail "the check did not say \"$1\"; it said: $out"; }
says_like() { printf '%s\n' "$out" | grep -qE -- "$1" || fail "the check said nothing like \"$1\"; it said: $out"; }

# The clean small tree and the project's own tree pass.
fresh_tree
sh scripts/check-layers.sh . >/dev/null 2>&1 || fail "include check failed on the clean small tree: $(sh scripts/check-layers.sh . 2>&1)"
sh "$src/scripts/check-layers.sh" "$src" >/dev/null 2>&1 || fail "include check failed on the project: $(sh "$src/scripts/check-layers.sh" "$src" 2>&1)"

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

# What the build used. The clean small project passes.
small_project
if build_and_check; then
    [ "$rc" -eq 0 ] || fail "the built check failed on the clean small project: $out"
fi

# Then every break at once, each its own file or library, so one build shows them all.
# Includes the text check cannot see: through a macro, after a comment, from
# an included .inc file, and through a header that is a symlink. The engine's
# two get Qt's header folders by hand, which no link shows.
printf '#define H <QtCore/QString>\n#include H\n' >engine/app/macro.cpp
printf '#include <QtCore/qsystemdetection.h>\n' >engine/app/qt.inc
printf '#include "qt.inc"\n' >engine/app/uses_inc.cpp
printf '/* store */ #include <sqlite3.h>\n' >screens/more/store.cpp
printf '/* net */ #include <QTcpSocket>\n' >shell/call/net.cpp
ln -s ../../engine/app/App.h shell/call/EngineApp.h
printf '#include "shell/call/EngineApp.h"\nint callStart() { return app_start(); }\n' >shell/call/uses_engine.cpp
cat >breaks.cmake <<'CMAKE'
get_target_property(qt_headers Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(engine_app PRIVATE ${qt_headers})
# Links: a plain target_link_libraries, a generator expression, a raw -l, an
# interface library in between.
target_link_libraries(shell_call PUBLIC engine_app)
phone_add_library(screens_gen ${CMAKE_SOURCE_DIR}/screens/gen DEPS $<$<BOOL:ON>:engine_app>)
phone_add_library(screens_db ${CMAKE_SOURCE_DIR}/screens/db DEPS -lsqlite3)
add_library(call_bridge INTERFACE)
target_link_libraries(call_bridge INTERFACE engine_app)
phone_add_library(shell_bridged ${CMAKE_SOURCE_DIR}/shell/bridged DEPS call_bridge)
# A library in a folder the table does not list, one that links up the
# layers, and the engine linking Qt or a shell library linking sqlite3 or Qt's network.
phone_add_library(engine_x ${CMAKE_SOURCE_DIR}/engine/x DEPS shell_call)
phone_add_library(engine_up ${CMAKE_SOURCE_DIR}/engine/sip DEPS shell_call)
phone_add_library(engine_qt ${CMAKE_SOURCE_DIR}/engine/sip DEPS Qt6::Core)
phone_add_library(shell_db ${CMAKE_SOURCE_DIR}/shell/db DEPS PkgConfig::SQLITE3)
phone_add_library(shell_net ${CMAKE_SOURCE_DIR}/shell/net DEPS Qt6::Network)
CMAKE
if build_and_check -DBREAKS=ON; then
    [ "$rc" -ne 0 ] || fail "the built check passed the small project with every break"
    says_like '^engine/app/macro\.cpp: engine/app may not include /.*/QtCore/QString \(!Q\)$'
    says_like '^engine/app/uses_inc\.cpp: engine/app may not include /.*/QtCore/qsystemdetection\.h \(!Q\)$'
    says_like '^screens/more/store\.cpp: screens may not include /.*/sqlite3\.h \(!sqlite3\.h\)$'
    says_like '^shell/call/net\.cpp: shell may not include /.*/QtNetwork/QTcpSocket \(!QtNetwork\)$'
    says 'shell/call/uses_engine.cpp: shell may not include engine/app/App.h (reached as shell/call/EngineApp.h)'
    says 'shell_call (shell/call) may not link engine_app (engine/app)'
    says 'screens_gen (screens/gen) may not link engine_app (engine/app)'
    says 'screens_db (screens/db) may not link -lsqlite3 (!sqlite3.h)'
    says 'shell_bridged (shell/bridged) may not link engine_app (engine/app), through call_bridge'
    # Qt's network module linked publicly low down reaches the layers above.
    says 'shell_call (shell/call) may not link Qt6::Network (!QtNetwork), through platform_core'
    says 'screens_more (screens/more) may not link Qt6::Network (!QtNetwork), through platform_core'
    says 'engine_x (engine/x): its folder is not a row of scripts/layers.txt'
    says 'engine_up (engine/sip) may not link shell_call (shell/call)'
    says 'engine_qt (engine/sip) may not link Qt6::Core (!Q)'
    says 'shell_db (shell/db) may not link PkgConfig::SQLITE3 (!sqlite3.h)'
    says 'shell_net (shell/net) may not link Qt6::Network (!QtNetwork)'
fi

if [ $failures -ne 0 ]; then
    echo "$failures layer check case(s) failed"
    exit 1
fi
echo "every break was caught; the clean trees passed"
