#!/usr/bin/env bash
# The package rule of scripts/install-deps.sh, with dpkg-query and apt-get faked through PATH:
# which dpkg states count as installed, and what the user is told when apt-get refuses.
#   check_install_deps.sh SOURCE_DIR
set -euo pipefail
script="$1/scripts/install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# dpkg-query answers the status written in $work/status/<package>, or "not installed".
mkdir -p "$work/bin" "$work/status"
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
for last; do :; done
file="$FAKE_STATUS_DIR/$last"
if [ -f "$file" ]; then printf '%s' "$(cat "$file")"; exit 0; fi
echo "dpkg-query: no packages found matching $last" >&2
exit 1
FAKE
# apt-get writes down what it was asked, and refuses as an interrupted dpkg makes it.
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
echo "$*" >>"$FAKE_APT_LOG"
if [ -n "$FAKE_APT_REFUSE" ]; then
    echo "E: dpkg was interrupted, you must manually run 'dpkg --configure -a' to correct the problem." >&2
    exit 100
fi
FAKE
# No sudo: the faked apt-get runs as it is.
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" FAKE_STATUS_DIR="$work/status" FAKE_APT_LOG="$work/apt.log"

# The status rule, state by state.
# shellcheck source=/dev/null
source "$script"
check() {
    printf '%s' "$2" >"$work/status/pkg"
    unconfigured=()
    if package_present pkg; then got=present; else got=missing; fi
    [ "$got" = "$3" ] || fail "status \"$2\": $got, expected $3 ($1)"
}
check "configured" "install ok installed" present
check "held" "hold ok installed" present
check "waiting for its triggers" "install ok triggers-pending" present
check "awaiting another's triggers" "install ok triggers-awaited" present
check "unpacked, dpkg interrupted" "install ok unpacked" present
check "half configured" "install ok half-configured" present
check "removed, its settings kept" "deinstall ok config-files" missing
check "never installed" "unknown ok not-installed" missing
check "half installed" "install reinstreq half-installed" missing
rm -f "$work/status/pkg"
if package_present pkg; then fail "a package dpkg does not know counts as present"; fi

# Every package there (one waiting for its triggers): apt-get is not called.
for p in "${PACKAGES[@]}"; do printf 'install ok installed' >"$work/status/$p"; done
printf 'install ok triggers-pending' >"$work/status/cmake"
bash "$script" || fail "the script failed with every package there"
[ ! -e "$work/apt.log" ] || fail "apt-get was called: $(cat "$work/apt.log")"

# One missing: apt-get installs that one alone.
rm "$work/status/cmake"
bash "$script" || fail "the script failed installing one package"
grep -q "install -y --no-install-recommends cmake$" "$work/apt.log" ||
    fail "apt-get was not asked for cmake alone: $(cat "$work/apt.log")"

# apt-get refuses: the script fails and says what to run.
rm "$work/apt.log"
if FAKE_APT_REFUSE=1 bash "$script" 2>"$work/err"; then fail "a refusal of apt-get passed"; fi
grep -q "dpkg --configure -a" "$work/err" || fail "no advice on a refusal: $(cat "$work/err")"
grep -q "Esegui prima:" "$work/err" || fail "the advice is not the script's own: $(cat "$work/err")"
echo "ok"
