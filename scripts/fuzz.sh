#!/usr/bin/env bash
# Runs one fuzz target for a while on its seeds:  scripts/fuzz.sh TARGET SECONDS [libFuzzer flags]
# Builds the fuzz preset first (clang, libFuzzer, address and undefined-behaviour sanitizers;
# nothing to do when it is up to date). New inputs the run finds are kept in
# build/fuzz-work/TARGET/corpus, never among the seeds in fuzz/corpus/TARGET, and a crashing,
# leaking or hanging input in build/fuzz-work/TARGET/artifacts. The exit status is non-zero
# on any finding. `scripts/fuzz.sh list` names the targets.
#   VORNI_FUZZ_WORK=DIR   another work folder
#   VORNI_FUZZ_BUILD=0    use the fuzz build as it is (it must exist)
set -euo pipefail
cd "$(dirname "$0")/.."

TARGETS=(fuzz_catalog_lists fuzz_series_info fuzz_short_epg fuzz_xmltv_load fuzz_guide_time
         fuzz_base64 fuzz_catalog_cache fuzz_method_codec)
if [ "${1:-}" = list ]; then
    printf '%s\n' "${TARGETS[@]}"
    exit 0
fi
if [ $# -lt 2 ]; then
    echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer flags]   (scripts/fuzz.sh list)" >&2
    exit 2
fi
target="$1"
seconds="$2"
shift 2
case " ${TARGETS[*]} " in
    *" $target "*) ;;
    *) echo "unknown target: $target (scripts/fuzz.sh list)" >&2; exit 2 ;;
esac

if [ "${VORNI_FUZZ_BUILD:-1}" != 0 ]; then
    scripts/install-deps.sh --fuzz
    scripts/build.sh fuzz
fi

case "$target" in
    fuzz_xmltv_load) dict=fuzz/dict/xml.dict ;;
    fuzz_catalog_lists | fuzz_series_info | fuzz_short_epg | fuzz_catalog_cache) dict=fuzz/dict/json.dict ;;
    *) dict="" ;;
esac

work="${VORNI_FUZZ_WORK:-build/fuzz-work}/$target"
mkdir -p "$work/corpus" "$work/artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/sanitizers/ubsan.supp:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:${LSAN_OPTIONS:-}"
# The first folder takes what the run finds; the seeds are only read.
exec "build/fuzz/fuzz/$target" "$work/corpus" "fuzz/corpus/$target" \
    ${dict:+-dict="$dict"} -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$@"
