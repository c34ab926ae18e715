#!/bin/sh
# Builds and runs the benchmarks (not part of the tests): the DXF export of a generated
# drawing of 1,000,000 elements with 50 macros (prints time, MB/s and peak memory), then the
# catalogue of a generated library of 500 macros on 20 A4 sheets (prints its time).
set -eu
cd "$(dirname "$0")/.."
./scripts/install_deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target export_bench libdoc_bench
./build/bench/export_bench "$@"
dir=$(mktemp -d)
./build/bench/libdoc_bench make "$dir"
./build/bench/libdoc_bench run "$dir"
rm -rf "$dir"
