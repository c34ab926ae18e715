#!/bin/sh
# Builds and runs the benchmarks (not part of the tests): the DXF export of a generated
# drawing of 1,000,000 elements with 50 macros. Prints time, MB/s and peak memory.
set -eu
cd "$(dirname "$0")/.."
./scripts/install_deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target export_bench
./build/bench/export_bench "$@"
