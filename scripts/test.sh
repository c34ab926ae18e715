#!/bin/sh
# Builds and runs all tests. HP_SANITIZE=1 builds with ASan + UBSan in build-asan/.
set -eu
cd "$(dirname "$0")/.."
./scripts/install_deps.sh test
if [ "${HP_SANITIZE:-0}" = "1" ]; then
    dir=build-asan
    flags="-DHP_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
    dir=build
    flags="-DCMAKE_BUILD_TYPE=RelWithDebInfo"
fi
cmake -S . -B "$dir" $flags >/dev/null
cmake --build "$dir" -j "$(nproc)"
# The Debian python with ezdxf is the DXF peer of the tests.
export HP_PYTHON="${HP_PYTHON:-/usr/bin/python3}"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
