#!/bin/sh
# The layer rules of scripts/layers.txt judged on what a built tree really used,
# so that no way of writing an include or a link gets around them:
# - includes: every header the compiler reached for every object (the build's
#   own dependency records, `ninja -t deps`), resolved to its real path, so a
#   macro, a comment, an included .inc file or a symlink changes nothing;
# - links: CMake's resolved graph (`cmake --graphviz`): every target's own link
#   libraries and, transitively, the interface ones of those, so a plain
#   target_link_libraries, a generator expression, a raw -lNAME or an
#   interface library in between changes nothing. What a library links
#   privately reaches its users' programs, never their sources, and is judged
#   at that library.
# Fails naming the source or the target and the rule.
#
# Usage: check-layers-built.sh BUILD_DIR [ROOT]   (ROOT: the project's own tree;
#        $CMAKE, when set, is the cmake that configured BUILD_DIR)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd -P)
root=$(cd "${2:-$here/..}" && pwd -P)
table=$root/scripts/layers.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The resolved link graph, without the per-target files CMake writes by default.
printf 'set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n' \
    >"$build/CMakeGraphVizOptions.cmake"
"${CMAKE:-cmake}" --graphviz="$work/graph.dot" "$build" >"$work/cmake.log" 2>&1 || {
    cat "$work/cmake.log"
    exit 1
}
targets=$build/layers/targets.txt   # NAME FOLDER, written by PhoneLayers.cmake
[ -f "$targets" ] || { echo "$targets is missing: configure with cmake/PhoneLayers.cmake"; exit 1; }

# Every path an object depended on, and its real path.
ninja -C "$build" -t deps >"$work/deps"
awk -v build="$build" '
    /^[^ ].*: #deps/ { next }
    /^    / { p = substr($0, 5); if (p !~ /^\//) p = build "/" p; if (!(p in seen)) { seen[p] = 1; print p } }
' "$work/deps" >"$work/paths"
tr '\n' '\0' <"$work/paths" | xargs -0 -r realpath -m -- >"$work/real"
[ "$(wc -l <"$work/paths")" -eq "$(wc -l <"$work/real")" ] || { echo "could not resolve the dependency paths"; exit 1; }

status=0
awk -v table="$table" -v root="$root" -v build="$build" -v paths="$work/paths" -v real="$work/real" \
    -v targets="$targets" -v graph="$work/graph.dot" -v deps="$work/deps" '
    function row_of(file,    r, best) {
        best = ""
        for (r in rows) if (index(file "/", r "/") == 1 && length(r) > length(best)) best = r
        return best
    }
    # The ban of ROW that NAME falls under: a system header by any tail of
    # its path, a library (LIB set) by its name, which a ban names without
    # ".h" or the last "/".
    function banned(row, name, lib,    n, a, i, b, m, t, k, j, s) {
        n = split(allow[row], a, " ")
        for (i = 1; i <= n; i++) {
            if (substr(a[i], 1, 1) != "!") continue
            b = substr(a[i], 2)
            if (lib) sub(/(\.h|\/)$/, "", b)
            m = split(name, t, "/")
            for (k = 1; k <= m; k++) {
                s = t[k]
                for (j = k + 1; j <= m; j++) s = s "/" t[j]
                if (index(s, b) == 1) return a[i]
            }
        }
        return ""
    }
    # A path in the project (relative) that ROW may use: its own folder,
    # a named folder, or a named header.
    function allowed(row, path,    n, a, i, e) {
        if (index(path, row "/") == 1) return 1
        n = split(allow[row], a, " ")
        for (i = 1; i <= n; i++) {
            e = a[i]
            if (substr(e, 1, 1) == "!") continue
            if (e ~ /\.h$/) { if (path == e) return 1 }
            else { if (e !~ /\/$/) e = e "/"; if (index(path, e) == 1) return 1 }
        }
        return 0
    }
    # A library may link one of a folder its row names, or one holding a header its row names.
    function may_link(row, folder,    n, a, i, e) {
        if (index(folder "/", row "/") == 1) return 1
        n = split(allow[row], a, " ")
        for (i = 1; i <= n; i++) {
            e = a[i]
            if (substr(e, 1, 1) == "!") continue
            sub(/\/$/, "", e)
            if (index(folder "/", e "/") == 1 || index(e, folder "/") == 1) return 1
        }
        return 0
    }
    # Where a path lies: the project path (relative), or "" outside it; the
    # build folder mirrors the project folders.
    function project_path(p) {
        if (index(p, build "/") == 1) return substr(p, length(build) + 2)
        if (index(p, root "/") == 1) return substr(p, length(root) + 2)
        return ""
    }
    # The name a library from outside goes by in the bans: Qt6::Network and
    # libQt6Network.so are QtNetwork, PkgConfig::SQLITE3, -lsqlite3 and
    # libsqlite3.so are sqlite3.
    function outside_name(d,    n) {
        n = d
        if (n ~ /^PkgConfig::/) return tolower(substr(n, 12))
        if (n ~ /^-l/) n = substr(n, 3)
        else if (n ~ /^-/) return n
        sub(/^.*\//, "", n)
        sub(/\.(so|a)(\.[0-9.]*)?$/, "", n)
        if (d ~ /\// || d ~ /\.(so|a)/) sub(/^lib/, "", n)
        sub(/^Qt[0-9]*::/, "Qt", n)
        sub(/^Qt[0-9]+/, "Qt", n)
        sub(/^.*::/, "", n)
        return n
    }
    BEGIN {
        while ((getline line < table) > 0) {
            sub(/#.*/, "", line)
            n = split(line, f, /[[:space:]]+/)
            if (n == 0 || f[1] == "") continue
            rows[f[1]] = 1
            for (i = 2; i <= n; i++) if (f[i] != "") allow[f[1]] = allow[f[1]] " " f[i]
        }
        while ((getline p < paths) > 0) { getline r < real; resolved[p] = r }
        bad = 0

        # Includes: the first path of an object is its source, the rest what it reached.
        while ((getline line < deps) > 0) {
            if (line ~ /^[^ ].*: #deps/) { first = 1; continue }
            if (line !~ /^    /) continue
            p = substr(line, 5); if (p !~ /^\//) p = build "/" p
            r = resolved[p]
            if (first) {
                first = 0
                # A record the build keeps for a source that is gone is not judged.
                if ((getline probe < r) < 0) { row = ""; continue }
                close(r)
                src = project_path(r)
                row = src == "" ? "" : row_of(src)
                if (src != "" && row == "" && !(src in placed)) {
                    placed[src] = 1
                    printf "%s: its folder is not a row of scripts/layers.txt\n", src; bad = 1
                }
                continue
            }
            if (row == "") continue
            key = src SUBSEP r
            if (key in judged) continue
            judged[key] = 1
            h = project_path(r)
            as = (r != p) ? " (reached as " (project_path(p) != "" ? project_path(p) : p) ")" : ""
            if (h == "") {
                # Only the first header under a ban: the one the source named, or the first it reached.
                if (!((row SUBSEP r) in ban_of)) ban_of[row, r] = banned(row, r, 0)
                rule = ban_of[row, r]
                if (rule != "" && !((src SUBSEP rule) in said)) {
                    said[src, rule] = 1
                    printf "%s: %s may not include %s (%s)%s\n", src, row, r, rule, as; bad = 1
                }
            } else if (!allowed(row, h)) {
                printf "%s: %s may not include %s%s\n", src, row, h, as; bad = 1
            }
        }

        # Links.
        while ((getline line < targets) > 0) {
            split(line, f, " ")
            folder[f[1]] = f[2]
            if (row_of(f[2]) == "") { printf "%s (%s): its folder is not a row of scripts/layers.txt\n", f[1], f[2]; bad = 1 }
        }
        while ((getline line < graph) > 0) {
            if (line ~ /^ *"node[0-9]+" \[ label = "/) {
                id = line; sub(/^ *"/, "", id); sub(/".*/, "", id)
                name = line; sub(/^[^=]*= "/, "", name); sub(/", shape.*/, "", name)
                label[id] = name
            } else if (line ~ /^ *"node[0-9]+" -> "node[0-9]+"/) {
                split(line, q, "\"")
                a = label[q[2]]; b = label[q[4]]
                passes = (line !~ /style = dotted/)     # public or interface, not private
                edges[a] = edges[a] SUBSEP b
                if (passes) onward[a] = onward[a] SUBSEP b
            }
        }
        for (t in folder) {
            row = row_of(folder[t])
            if (row == "") continue
            # Breadth first: the target own links, then what they hand on.
            delete via; delete queue; head = 1; tail = 0
            n = split(substr(edges[t], 2), d, SUBSEP)
            for (i = 1; i <= n; i++) if (!(d[i] in via)) { via[d[i]] = t; queue[++tail] = d[i] }
            # A link the row may not make is said, and what lies beyond it is not
            # followed: it goes once the link does.
            while (head <= tail) {
                x = queue[head++]
                chain = ""
                for (y = via[x]; y != t; y = via[y]) chain = " -> " y chain
                chain = chain == "" ? "" : ", through" substr(chain, 4)
                if (x in folder) {
                    if (!may_link(row, folder[x])) {
                        printf "%s (%s) may not link %s (%s)%s\n", t, folder[t], x, folder[x], chain; bad = 1
                        continue
                    }
                } else {
                    rule = banned(row, outside_name(x), 1)
                    if (rule != "") {
                        printf "%s (%s) may not link %s (%s)%s\n", t, folder[t], x, rule, chain; bad = 1
                        continue
                    }
                }
                n = split(substr(onward[x], 2), d, SUBSEP)
                for (i = 1; i <= n; i++) if (!(d[i] in via) && d[i] != t) { via[d[i]] = x; queue[++tail] = d[i] }
            }
        }
        exit bad
    }' || status=1
exit $status
