#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer (the asan preset, in build/asan)
# and runs the tests there; any sanitizer report fails the test that made it.
#   scripts/test-asan.sh             every test (a full build: long on two cores)
#   scripts/test-asan.sh core        only the provider, shell and fake-provider tests (CI runs this)
# Further arguments go to ctest (for example -R tst_records).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
mode=all
if [ "${1:-}" = core ]; then
    mode=core
    shift
fi
CORE_DIRS=(tests/support tests/provider tests/shell)

cmake --preset asan >/dev/null
if [ "$mode" = core ]; then
    targets=()
    for dir in "${CORE_DIRS[@]}"; do targets+=("$dir/all"); done
    cmake --build --preset asan --target "${targets[@]}"
else
    cmake --build --preset asan
fi

sup="$PWD/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$sup/ubsan.supp:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$sup/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"

if [ "$mode" = core ]; then
    status=0
    for dir in "${CORE_DIRS[@]}"; do
        ctest --test-dir "build/asan/$dir" --output-on-failure -j 2 --timeout 1200 "$@" || status=1
    done
    exit "$status"
fi
ctest --preset asan -j 2 --timeout 1200 "$@"
