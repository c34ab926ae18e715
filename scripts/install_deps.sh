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
    packages="$packages clang"
fi

# Installs those of the packages given that are missing.
install_missing() {
    missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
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
}

# shellcheck disable=SC2086
install_missing $packages
if [ "${1:-test}" = "fuzz" ]; then
    # The sanitizer and libFuzzer runtime of the clang that is installed, whatever its version.
    version=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
    if [ -z "$version" ]; then
        echo "cannot tell the version of clang from: $(clang --version | head -n 1)" >&2
        exit 1
    fi
    install_missing "libclang-rt-$version-dev"
fi
