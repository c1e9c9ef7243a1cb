#!/bin/sh
# Fails, naming the file, the line and the rule, when a source file lies in a
# folder scripts/layers.txt does not list, or includes a header its folder may
# not include. A quoted include is first looked for beside the file (as the
# compiler does), so "../../shell/x.h" counts as shell/x.h; a project path in
# angle brackets counts as one in quotes; a banned system header is banned in
# either form.
#
# Usage: check-layers.sh [ROOT]   (default: the project's own tree)
set -eu
root=${1:-"$(dirname "$0")/.."}
cd "$root"
table=scripts/layers.txt
top='engine|platform|services|shell|screens|program|localservice|resources|tests|bench|fuzz'
files=$(mktemp)
trap 'rm -f "$files"' EXIT
# shellcheck disable=SC2086
find $(echo "$top" | tr '|' ' ') -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) \
    2>/dev/null | sort >"$files"
{
    # Every source first, as "=FILE", so a file without includes is placed too.
    sed 's/^/=/' "$files"
    xargs grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' <"$files" || true
} | awk -v table="$table" -v top="^($top)/" -v list="$files" '
    function normalize(path,    n, p, out, i, k, s) {
        n = split(path, p, "/"); k = 0
        for (i = 1; i <= n; i++) {
            if (p[i] == "" || p[i] == ".") continue
            if (p[i] == "..") { if (k > 0) k--; else return ""; continue }
            s[++k] = p[i]
        }
        out = ""
        for (i = 1; i <= k; i++) out = out (i > 1 ? "/" : "") s[i]
        return out
    }
    function row_of(file,    r, best) {
        best = ""
        for (r in rows) if (index(file, r "/") == 1 && length(r) > length(best)) best = r
        return best
    }
    function banned(row, name,    n, a, i) {
        n = split(allow[row], a, " ")
        for (i = 1; i <= n; i++)
            if (substr(a[i], 1, 1) == "!" && index(name, substr(a[i], 2)) == 1) return a[i]
        return ""
    }
    function allowed(row, inc,    n, a, i, e) {
        if (index(inc, row "/") == 1) return 1
        n = split(allow[row], a, " ")
        for (i = 1; i <= n; i++) {
            e = a[i]
            if (substr(e, 1, 1) == "!") continue
            if (e ~ /\.h$/) { if (inc == e) return 1 }
            else { if (e !~ /\/$/) e = e "/"; if (index(inc, e) == 1) return 1 }
        }
        return 0
    }
    BEGIN {
        while ((getline line < table) > 0) {
            sub(/#.*/, "", line)
            n = split(line, f, /[[:space:]]+/)
            if (n == 0 || f[1] == "") continue
            rows[f[1]] = 1
            for (i = 2; i <= n; i++) if (f[i] != "") allow[f[1]] = allow[f[1]] " " f[i]
        }
        while ((getline line < list) > 0) exists[line] = 1
        bad = 0
    }
    /^=/ {
        file = substr($0, 2)
        if (row_of(file) == "") {
            printf "%s:1: its folder is not a row of %s\n", file, table; bad = 1
        }
        next
    }
    {
        split($0, part, ":")
        file = part[1]; lineno = part[2]
        rest = substr($0, length(file) + length(lineno) + 3)
        quoted = rest ~ /include[[:space:]]*"/
        inc = rest
        sub(/^[^<"]*[<"]/, "", inc); sub(/[>"].*$/, "", inc)
        row = row_of(file)
        if (row == "") next                           # named above
        # Where the compiler finds it: beside the file, else from the top.
        dir = file; sub(/\/[^\/]*$/, "", dir)
        beside = normalize(dir "/" inc)
        path = ""
        if (quoted && beside != "" && (beside in exists)) path = beside
        else if (normalize(inc) ~ top) path = normalize(inc)
        else if (inc ~ /(^|\/)\.\.\//) {
            printf "%s:%s: %s may not include %s (it climbs out of the tree)\n", file, lineno, row, inc; bad = 1
            next
        }
        if (path == "") {
            rule = banned(row, inc)
            if (rule != "") {
                printf "%s:%s: %s may not include %s (%s)\n", file, lineno, row, inc, rule; bad = 1
            }
            next
        }
        if (!allowed(row, path)) {
            printf "%s:%s: %s may not include %s\n", file, lineno, row, path; bad = 1
        }
    }
    END { exit bad }'
