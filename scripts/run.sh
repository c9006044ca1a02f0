#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application together with the demo
# provider on loopback; with no list saved yet, the program starts on the DEMO list, loading.
#   DEZAV_EZIV_DEMO=0          start the application alone
#   DEZAV_EZIV_DEMO_PORT=N     another port for the demo provider (default 8765; the DEMO
#                              preset points at 8765)
#   DEZAV_EZIV_DEMO_LIVE_OUTAGE=30:5  live channels go off the air 5 s of every 30 s, to
#                              see the player reconnect
#   DEZAV_EZIV_DEMO_MEDIA_RATE=2MB/s  movies and episodes sent at that speed, to watch a
#                              download's progress
#   DEZAV_EZIV_DEMO_MOVIE_REDIRECT_PORT=8766  movies redirected to that port of the provider
#                              (more in tools/demo-provider/README.md)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only the program and the demo provider, optimised: the tests keep their own build.
scripts/build.sh app

demo_pid=""
app_args=()
stop_demo() {
    if [ -n "$demo_pid" ]; then
        kill -TERM "$demo_pid" 2>/dev/null || true
        wait "$demo_pid" 2>/dev/null || true
        demo_pid=""
    fi
}

if [ "${DEZAV_EZIV_DEMO:-1}" != 0 ]; then
    demo_port="${DEZAV_EZIV_DEMO_PORT:-8765}"
    demo_dir="${XDG_CACHE_HOME:-$HOME/.cache}/dezav-eziv-demo"
    demo_log="$demo_dir/demo-provider.log"
    mkdir -p "$demo_dir"
    trap stop_demo EXIT
    # Ctrl+C or a kill still goes through the EXIT trap, so the provider never outlives us.
    trap 'exit 130' INT
    trap 'exit 143' TERM
    build/app/tools/demo-provider/demo-provider --port "$demo_port" --media-dir "$demo_dir" \
        >"$demo_log" 2>&1 &
    demo_pid=$!
    # The DEMO preset points at 8765: only there is it the list to start on.
    if [ "$demo_port" = 8765 ]; then app_args+=(--first-list-code DEMO); fi
    # Its first line is its address; it ends at once when it cannot listen.
    for _ in $(seq 100); do
        if grep -q '^http://' "$demo_log"; then
            echo "Provider dimostrativo su $(grep -m 1 '^http://' "$demo_log") (lista \"DEMO\"; log: $demo_log)"
            break
        fi
        if ! kill -0 "$demo_pid" 2>/dev/null; then
            wait "$demo_pid" 2>/dev/null || true
            demo_pid=""
            app_args=()
            echo "Provider dimostrativo non avviato (porta $demo_port occupata?): vedi $demo_log" >&2
            break
        fi
        sleep 0.1
    done
fi

status=0
build/app/src/app/dezav-eziv "${app_args[@]}" "$@" || status=$?
exit "$status"
