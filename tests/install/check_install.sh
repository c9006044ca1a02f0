#!/usr/bin/env bash
# Installs a build into a staging folder as a package would (prefix /usr), checks that every
# file a desktop needs is there and passes its validator, then starts the installed program with
# the menu entry's command under a private X server and session bus, and waits for its trace to
# say it found the preset table in the installed data folder.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
app_pid=""
cleanup() {
    if [ -n "$app_pid" ]; then
        kill -TERM -- "-$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$work/install.log" || {
    cat "$work/install.log" >&2
    fail "cmake --install"
}

id=org.dezaveziv.DezavEziv
usr="$stage/usr"
for file in \
    bin/dezav-eziv \
    share/dezav-eziv/playlist-presets.json \
    "share/applications/$id.desktop" \
    "share/metainfo/$id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg" \
    "share/icons/hicolor/16x16/apps/$id.png" \
    "share/icons/hicolor/32x32/apps/$id.png" \
    "share/icons/hicolor/48x48/apps/$id.png" \
    "share/icons/hicolor/64x64/apps/$id.png" \
    "share/icons/hicolor/128x128/apps/$id.png" \
    "share/icons/hicolor/256x256/apps/$id.png"; do
    [ -s "$usr/$file" ] || fail "not installed: $file"
done
[ -x "$usr/bin/dezav-eziv" ] || fail "the program is not executable"
# The preset table lives in the data folder, not beside the program.
[ ! -e "$usr/bin/playlist-presets.json" ] || fail "preset table installed in bin"

desktop-file-validate "$usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml"
grep -qx 'Categories=AudioVideo;Video;Player;TV;' "$usr/share/applications/$id.desktop" ||
    fail "categories"
grep -qx "Icon=$id" "$usr/share/applications/$id.desktop" || fail "icon name"

# The menu entry's command, found on the PATH as the desktop would.
exec_line=$(sed -n 's/^Exec=//p' "$usr/share/applications/$id.desktop")
[ "$exec_line" = dezav-eziv ] || fail "unexpected Exec line: $exec_line"
mkdir -p "$work/home"
log="$work/state/dezav-eziv/dezav-eziv.log"
# Its own process group, so the bus, the X server and the program all end together.
setsid env -u DBUS_SESSION_BUS_ADDRESS HOME="$work/home" XDG_STATE_HOME="$work/state" \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" PATH="$usr/bin:$PATH" QT_QPA_PLATFORM=xcb \
    dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" $exec_line \
    >"$work/app.out" 2>&1 &
app_pid=$!

expected="preset table /usr/share/dezav-eziv/playlist-presets.json: DEMO"
found=""
for _ in $(seq 300); do
    if [ -f "$log" ] && grep -qF "$expected" <(sed "s|$stage||g" "$log"); then
        found=1
        break
    fi
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$found" ]; then
    cat "$work/app.out" >&2
    [ -f "$log" ] && cat "$log" >&2
    fail "the installed program did not report its preset table ($expected)"
fi
# Started, not only traced: the window loads and the program keeps running.
sleep 3
if ! kill -0 "$app_pid" 2>/dev/null; then
    cat "$work/app.out" >&2
    fail "the installed program ended on its own"
fi
echo "installed program runs and found its presets"
