#!/bin/sh
# Builds the archive benchmark and times archiving a drawing that references 500 macros
# of 2 KB each (each run into a new directory) against cp -p of the same files. Prints
# the median wall time of each over RUNS runs (default 15) and their ratio.
set -eu
cd "$(dirname "$0")/.."
./scripts/install_deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target archive_bench
runs=${RUNS:-15}
work=$(mktemp -d /tmp/archive-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
./build/bench/archive_bench setup "$work/inst" 500 2048
median() {  # the median of the numbers on standard input
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
time_runs() {  # command words; each run gets a new target directory as last word
    i=0
    while [ "$i" -lt "$runs" ]; do
        target=$(mktemp -d "$work/t.XXXXXX")
        start=$(date +%s%N)
        "$@" "$target" >/dev/null 2>&1
        end=$(date +%s%N)
        echo $(((end - start) / 1000))
        i=$((i + 1))
    done | median
}
# Both through a shell, so that each side pays for one more process alike.
archive=$(time_runs sh -c 'exec ./build/bench/archive_bench run "$0" "$1"' "$work/inst")
copy=$(time_runs sh -c 'exec cp -p "$0"/ZEICHNG/BIG.BLD "$0"/MAKROS/*.BLD "$1"' "$work/inst")
echo "archive: ${archive} us   cp -p: ${copy} us   ratio: $(awk "BEGIN { printf \"%.2f\", $archive / $copy }")"
