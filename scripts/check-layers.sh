#!/bin/sh
# Fails, naming the file and the include, when a source file includes a
# header its folder may not include by scripts/layers.txt.
set -eu
cd "$(dirname "$0")/.."
table=scripts/layers.txt
top='engine|platform|services|shell|screens|program|localservice|resources|tests|bench|fuzz'
find engine platform services shell screens program localservice resources tests bench fuzz \
        -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) |
    sort |
    xargs grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' |
    awk -v table="$table" -v top="^($top)/" '
        BEGIN {
            while ((getline line < table) > 0) {
                sub(/#.*/, "", line)
                n = split(line, f, /[[:space:]]+/)
                if (n == 0 || f[1] == "") continue
                rows[f[1]] = 1
                for (i = 2; i <= n; i++) if (f[i] != "") allow[f[1]] = allow[f[1]] " " f[i]
            }
            bad = 0
        }
        {
            split($0, part, ":")
            file = part[1]; lineno = part[2]
            rest = substr($0, length(file) + length(lineno) + 3)
            angled = rest ~ /include[[:space:]]*</
            inc = rest
            sub(/^[^<"]*[<"]/, "", inc); sub(/[>"].*$/, "", inc)
            # The folder row the file belongs to: the longest that holds it.
            row = ""
            for (r in rows) if (index(file, r "/") == 1 && length(r) > length(row)) row = r
            if (row == "") next
            n = split(allow[row], a, " ")
            if (angled) {
                for (i = 1; i <= n; i++)
                    if (substr(a[i], 1, 1) == "!" && index(inc, substr(a[i], 2)) == 1) {
                        printf "%s:%s: %s may not include <%s>\n", file, lineno, row, inc; bad = 1
                    }
                next
            }
            if (inc !~ top) next                      # a header beside the file
            if (index(inc, row "/") == 1) next        # its own folder
            ok = 0
            for (i = 1; i <= n; i++) {
                e = a[i]
                if (substr(e, 1, 1) == "!") continue
                if (e ~ /\.h$/) { if (inc == e) ok = 1 }
                else { if (e !~ /\/$/) e = e "/"; if (index(inc, e) == 1) ok = 1 }
            }
            if (!ok) { printf "%s:%s: %s may not include \"%s\"\n", file, lineno, row, inc; bad = 1 }
        }
        END { exit bad }'
