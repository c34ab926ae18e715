#!/bin/sh
# Installs with apt-get the Debian packages that the build, the checks (the include
# levels: python3), the tests and the fuzz targets need, when any of them is missing.
# Usage: install_deps.sh [build|test|fuzz]
set -eu
packages="build-essential cmake g++ libgtest-dev libgmock-dev python3"
if [ "${1:-test}" = "test" ]; then
    # The peers of the pictures: rsvg-convert, ezdxf's drawing add-on (matplotlib), chromium.
    packages="$packages libbenchmark-dev python3-ezdxf tmux librsvg2-bin python3-matplotlib chromium"
fi
if [ "${1:-test}" = "fuzz" ]; then
    packages="$packages clang libclang-rt-14-dev"
fi
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if ! command -v apt-get >/dev/null 2>&1; then
    echo "missing packages:$missing (install them, then run again)" >&2
    exit 1
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
