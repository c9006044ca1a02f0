#!/usr/bin/env bash
# The one list of Debian packages for the whole stack. Installs only what is missing.
#   --fuzz   also the compiler of the fuzz build (clang with libFuzzer and the sanitizer
#            runtimes); only scripts/fuzz.sh and the CI's fuzz run ask for it.
set -euo pipefail

PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-declarative-private-dev
    libqt6opengl6-dev
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
    qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
    qml6-module-qtqml-models qml6-module-qtqml qml6-module-qttest
    qcoro-qt6-dev libmpv-dev libsimdjson-dev rapidjson-dev libxml2-dev libzstd-dev
    libqt6sql6-sqlite libsqlite3-dev qtkeychain-qt6-dev
    fonts-material-design-icons-iconfont fonts-inter
    libbenchmark-dev
    tzdata
    xvfb xauth libgl1-mesa-dri dbus dbus-x11 gnome-keyring ffmpeg
    python3
    desktop-file-utils appstream dpkg-dev
)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
if [ "${1:-}" = --fuzz ]; then
    PACKAGES+=("${FUZZ_PACKAGES[@]}")
fi

# Whether a package's files are on this machine, from dpkg's status of it ("want flag status",
# e.g. "install ok installed"). A package left waiting for its triggers, or unpacked and not
# yet configured by an interrupted dpkg, is there: asking apt for it again would only make apt
# refuse with "dpkg was interrupted".
package_present() {
    local status
    status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
    case "$status" in
    "install ok installed" | "hold ok installed") return 0 ;;
    *" ok triggers-pending" | *" ok triggers-awaited") return 0 ;;
    *" ok half-configured" | *" ok unpacked")
        unconfigured+=("$1")
        return 0
        ;;
    *) return 1 ;;
    esac
}

# Runs apt-get; when it fails, says what to do in plain words before giving up.
run_apt() {
    local log status=0
    log=$(mktemp)
    "$@" 2>&1 | tee "$log" || status=$?
    if ((status != 0)); then
        echo >&2
        if grep -q -- "--configure -a" "$log"; then
            echo "apt-get si è rifiutato: un'installazione precedente è stata interrotta." >&2
            echo "Esegui prima:  ${SUDO:+$SUDO }dpkg --configure -a" >&2
            echo "poi di nuovo questo comando." >&2
        elif grep -qi "lock" "$log"; then
            echo "apt-get si è rifiutato: un altro programma sta installando pacchetti." >&2
            echo "Attendi che finisca (o chiudilo), poi esegui di nuovo questo comando." >&2
        else
            echo "apt-get non è riuscito (codice $status): vedi i messaggi qui sopra." >&2
        fi
    fi
    rm -f "$log"
    return "$status"
}

main() {
    missing=()
    unconfigured=()
    for p in "${PACKAGES[@]}"; do
        if ! package_present "$p"; then
            missing+=("$p")
        fi
    done
    if ((${#unconfigured[@]})); then
        echo "Pacchetti presenti ma non ancora configurati: ${unconfigured[*]}" >&2
        echo "Per completarli:  ${SUDO:+$SUDO }dpkg --configure -a" >&2
    fi

    if ((${#missing[@]})); then
        run_apt $SUDO apt-get update
        run_apt $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y \
            --no-install-recommends "${missing[@]}"
    fi
}

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

# Sourced (by its test), it only defines the functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    main "$@"
fi
