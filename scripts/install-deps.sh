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

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    SUDO=""
    if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
