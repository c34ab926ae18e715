#!/bin/sh
# The export and import benchmarks through the command line (not part of the tests): the
# generated drawing of bench.sh (1,000,000 elements, 50 macros) and the DXF file of
# bench_import.sh (1,000,000 entities) go through `hilfsprogramme export` and
# `hilfsprogramme import` in a demo installation, each timed as a whole process (start-up,
# installation files and the job) beside the in-process figures of the two benchmarks.
set -eu
cd "$(dirname "$0")/.."
./scripts/install_deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target hilfsprogramme export_bench import_bench make_demo
work=/tmp/hp-cli-bench
rm -rf "$work"
mkdir -p "$work"
./build/tools/make_demo "$work/inst" >/dev/null

# The benchmark's drawing and macros, kept, moved into the installation.
kept=$(./build/bench/export_bench 1000000 data/PROLOG.DXF keep | tee /dev/stderr |
    sed -n 's/^kept *//p')
mv "$kept/ZEICHNG/BENCH.BLD" "$work/inst/ZEICHNG/"
mv "$kept"/MAKROS/*.BLD "$work/inst/MAKROS/"
rm -rf "$kept"
dxf=/tmp/hp-import-bench.dxf
[ -f "$dxf" ] || ./build/bench/import_bench generate "$dxf" 1000000
./build/bench/import_bench run "$dxf"
ln -s "$dxf" "$work/BENCH.DXF"

program=$(pwd)/build/hilfsprogramme
echo "command line export:"
/usr/bin/time -f "  %e s wall, %M KB peak memory" \
    "$program" export --installation "$work/inst" "$work/inst/ZEICHNG/BENCH" "$work/BENCH-OUT.DXF" --force
ls -l "$work/BENCH-OUT.DXF"
echo "command line import:"
/usr/bin/time -f "  %e s wall, %M KB peak memory" \
    "$program" import --installation "$work/inst" "$work/BENCH.DXF" --force
ls -l "$work/BENCH.BLD"
