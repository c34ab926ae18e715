#!/bin/sh
# Builds and runs all tests. HP_SANITIZE=1 builds with ASan + UBSan in build-asan/;
# HP_WERROR=1 makes every compiler warning an error; HP_REQUIRE_PEERS=1 makes a test whose
# peer (ezdxf, rsvg-convert, chromium) is missing fail instead of skip.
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
if [ "${HP_WERROR:-0}" = "1" ]; then werror=ON; else werror=OFF; fi
cmake -S . -B "$dir" $flags -DHP_WERROR=$werror >/dev/null
cmake --build "$dir" -j "$(nproc)"
# The Debian python with ezdxf is the DXF peer of the tests.
export HP_PYTHON="${HP_PYTHON:-/usr/bin/python3}"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
