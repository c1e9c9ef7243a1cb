#!/bin/sh
# Fails, naming each file and line, when a C or C++ source of ours is not laid
# out as .clang-format says. Mend with: scripts/check-format.sh --fix
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files '*.h' '*.cpp' '*.c')
if [ "${1:-}" = "--fix" ]; then
    printf '%s\n' $files | xargs -P "$(nproc)" -n 20 clang-format -i --style=file
    exit 0
fi
printf '%s\n' $files | xargs -P "$(nproc)" -n 20 clang-format --dry-run --Werror --style=file
