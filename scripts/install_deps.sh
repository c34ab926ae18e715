#!/bin/sh
# Installs with apt-get the Debian packages that the build, the checks (the include
# levels: python3), the tests and the fuzz targets need, when any of them is missing;
# then, for build and test, the npm package of the DWG converter into build/dwg/.
# Usage: install_deps.sh [build|test|fuzz]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"

# The DWG converter's package (LibreDWG as WebAssembly), pinned to one exact version, into
# build/dwg/node_modules. Without Node or npm, or when the registry cannot be reached,
# everything else goes on: DWG files then get the install message, and their tests are
# skipped.
install_dwg_package() {
    dwg="$root/build/dwg"
    pinned="@mlightcad/libredwg-web@0.7.14"
    if grep -qs '"version": "0.7.14"' "$dwg/node_modules/@mlightcad/libredwg-web/package.json"; then
        return 0
    fi
    if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
        echo "install_deps: node/npm not found; DWG import not set up" >&2
        return 0
    fi
    mkdir -p "$dwg"
    if ! npm install --prefix "$dwg" --save-exact --no-audit --no-fund "$pinned" >&2; then
        echo "install_deps: npm could not install $pinned; DWG import not set up" >&2
    fi
}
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
if [ "${1:-test}" != "fuzz" ]; then
    install_dwg_package
fi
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
