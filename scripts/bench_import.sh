#!/bin/sh
# Builds and runs the import benchmark (not part of the tests): a generated DXF R12 file
# of 1,000,000 entities (kept in /tmp between runs) is imported with scripted answers.
# Prints time, MB/s of DXF read and peak memory. Arguments go to "import_bench run".
set -eu
cd "$(dirname "$0")/.."
./scripts/install_deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target import_bench
dxf=/tmp/hp-import-bench.dxf
[ -f "$dxf" ] || ./build/bench/import_bench generate "$dxf" 1000000
./build/bench/import_bench run "$dxf" "$@"
