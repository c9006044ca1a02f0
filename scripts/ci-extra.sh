#!/usr/bin/env bash
# What CI runs after the README's test command: every fuzz target for 60 seconds on its seeds
# (two at a time, one per core), then the provider, shell and fake-provider tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer. Any crash, leak, sanitizer report or broken
# invariant fails the run. The whole sanitized suite is run by hand (scripts/test-asan.sh):
# with the fuzz run it would not fit CI's hour on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --fuzz
SECONDS=0
scripts/build.sh fuzz
echo "fuzz build: ${SECONDS} s"

logs=build/fuzz-work/ci-logs
mkdir -p "$logs"
run_target() {
    local target="$1" log="$logs/$1.log"
    if VORNI_FUZZ_BUILD=0 scripts/fuzz.sh "$target" "${VORNI_FUZZ_SECONDS:-60}" >"$log" 2>&1; then
        echo "$target: $(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') runs, no finding"
    else
        echo "$target: FINDING (log $log)"
        tail -n 80 "$log"
        return 1
    fi
}
export -f run_target
export logs
SECONDS=0
status=0
scripts/fuzz.sh list | xargs -P 2 -I {} bash -c 'run_target {}' || status=1
echo "fuzz runs: ${SECONDS} s"

SECONDS=0
scripts/test-asan.sh core || status=1
echo "sanitized provider and shell tests (build and run): ${SECONDS} s"
exit "$status"
