#!/usr/bin/env bash
# Installs every Debian package the project needs on a fresh Debian 12 machine.
# Idempotent: when everything is already installed it only checks and returns.
# With --bench it also installs the peer tools the benchmarks in bench/ compare against.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format git
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev
    qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
    qt6-charts-dev qt6-serialport-dev qt6-svg-dev qt6-translations-l10n
    libgdal-dev gdal-bin
    libcurl4-openssl-dev
    libsqlite3-dev sqlite3
    qtkeychain-qt6-dev
    libturbojpeg0-dev libjpeg62-turbo-dev libspng-dev zlib1g-dev libminizip-dev
    libxlsxwriter-dev
    libcpp-httplib-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth
    fonts-wqy-microhei
)
if [[ "${1:-}" == "--bench" ]]; then
    packages+=(nginx-light aria2 wrk time libvips-tools curl python3)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
# Node.js and npm build the map page; a machine may already carry its own Node.js with npm.
if ! command -v npm >/dev/null 2>&1; then
    missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
else
    echo "setup: all packages present"
fi
