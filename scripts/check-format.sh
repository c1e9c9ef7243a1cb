#!/bin/sh
# Fails, naming each file and line, when a C or C++ source of ours is not laid
# out as .clang-format says. Mend with: scripts/check-format.sh --fix
set -eu
cd "$(dirname "$0")/.."
# New files count before they are added, so --fix lays them out too.
files=$(git ls-files --cached --others --exclude-standard '*.h' '*.cpp' '*.c')
if [ "${1:-}" = "--fix" ]; then
    printf '%s\n' $files | xargs -P "$(nproc)" -n 20 clang-format -i --style=file
    exit 0
fi
printf '%s\n' $files | xargs -P "$(nproc)" -n 20 clang-format --dry-run --Werror --style=file
