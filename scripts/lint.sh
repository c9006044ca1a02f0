#!/usr/bin/env bash
# The code checks CI runs after the tests: clang-format on every C++ file of the repository, and
# qmllint on every QML module of the dev build (run scripts/build.sh dev first). qmllint's
# warnings that are left are listed, each with its reason, in config/qmllint-known.txt; a new
# warning fails, and so does a listed one that is gone (the list stays true).
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
    echo "clang-format: the files above are not formatted (clang-format -i <file>)"
    exit 1
fi
echo "clang-format: ${#sources[@]} files formatted"

work=build/dev/lint
mkdir -p "$work"
# qmllint's exit status says only that it warned; the list below decides.
cmake --build build/dev --target all_qmllint >"$work/qmllint.log" 2>&1 || true
if grep -q '^FAILED: ' "$work/qmllint.log" && ! grep -q '^Warning: ' "$work/qmllint.log"; then
    cat "$work/qmllint.log"
    echo "qmllint: did not run"
    exit 1
fi
# One line per warning: the file from the repository's root and the message, without the line
# and column, so moving code does not change the list.
grep '^Warning: ' "$work/qmllint.log" |
    sed -E "s|^Warning: $PWD/||; s|^([^:]+):[0-9]+:[0-9]+: |\1: |" | LC_ALL=C sort -u >"$work/found"
grep -v -e '^#' -e '^$' config/qmllint-known.txt | sed -E 's/ +# .*$//' | LC_ALL=C sort -u \
    >"$work/known"
new=$(LC_ALL=C comm -23 "$work/found" "$work/known")
gone=$(LC_ALL=C comm -13 "$work/found" "$work/known")
if [[ -n "$new" ]]; then
    echo "qmllint: new warnings (mend them, or list them with the reason in config/qmllint-known.txt):"
    echo "$new"
fi
if [[ -n "$gone" ]]; then
    echo "qmllint: listed warnings that are gone (take them off config/qmllint-known.txt):"
    echo "$gone"
fi
[[ -z "$new" && -z "$gone" ]] || exit 1
echo "qmllint: $(wc -l <"$work/known") known warnings, no new one"
