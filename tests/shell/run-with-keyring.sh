#!/bin/sh
# Runs one test program inside its own D-Bus session with an unlocked gnome-keyring, in a
# throwaway HOME. The keyring daemon ends with the session.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/vorni-keyring.XXXXXX")
cleanup() { rm -rf "$home"; }
trap cleanup EXIT INT TERM
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
dbus-run-session -- sh -c 'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
