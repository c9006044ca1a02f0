#!/usr/bin/env bash
# Installs the Debian package with apt (as root), starts the program with its menu entry's
# command under a private X server and session bus, checks that it found its preset table and
# answers on the bus as a media player, then removes the package again. Not part of the tests:
# it changes the system. After `cmake --workflow --preset package`:
#   sudo tests/install/check_deb.sh build/package/dezav-eziv_0.1_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
cleanup() {
    DEBIAN_FRONTEND=noninteractive apt-get remove -y dezav-eziv >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get install"
}
id=org.dezaveziv.DezavEziv
desktop-file-validate "/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml"
exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop")

# What runs inside the private session: the program, then the checks while it runs.
cat >"$work/session.sh" <<SESSION
#!/usr/bin/env bash
$exec_line >"$work/app.out" 2>&1 &
app=\$!
for _ in \$(seq 200); do
    grep -q "preset table" "$work/state/dezav-eziv/dezav-eziv.log" 2>/dev/null && break
    sleep 0.1
done
sleep 3
kill -0 \$app || exit 3
dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.dezaveziv \
    /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get \
    string:org.mpris.MediaPlayer2 string:Identity >"$work/identity.out" || exit 4
kill \$app
wait \$app || true
SESSION
chmod +x "$work/session.sh"
mkdir -p "$work/home"
status=0
env -u DBUS_SESSION_BUS_ADDRESS HOME="$work/home" XDG_STATE_HOME="$work/state" \
    timeout 120 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" "$work/session.sh" ||
    status=$?
if [ "$status" != 0 ]; then
    cat "$work/app.out" >&2 || true
    fail "the installed program did not start or did not answer on the bus ($status)"
fi
grep -qF "preset table /usr/share/dezav-eziv/playlist-presets.json: DEMO" \
    "$work/state/dezav-eziv/dezav-eziv.log" || fail "preset table not found"
grep -q '"Dezav EZIV"' "$work/identity.out" || fail "no MPRIS identity"
echo "package installed, started from its menu entry, found its presets and answered on the bus"
