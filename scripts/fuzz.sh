#!/bin/sh
# Builds the libFuzzer targets with clang (ASan + UBSan) in build-fuzz/ and runs each for a
# given time on a working corpus seeded from fuzz/corpus/NAME. A finding is saved in
# build-fuzz/crashes/NAME/ and makes the script fail; keep it in fuzz/regressions/NAME/
# once fixed, so that the tests replay it.
#   fuzz.sh [SECONDS] [TARGET...]    default: 60 seconds, every target, all side by side,
#                                    each for the time given
#   FUZZ_PARALLEL=0                  one target after another
#   HP_WERROR=1                      compiler warnings are errors
#   FUZZ_MERGE=1                     afterwards, the minimised corpus replaces fuzz/corpus/NAME
set -eu
cd "$(dirname "$0")/.."
./scripts/install_deps.sh fuzz
if [ "${HP_WERROR:-0}" = "1" ]; then werror=ON; else werror=OFF; fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DHP_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHP_WERROR=$werror >/dev/null
cmake --build build-fuzz -j "$(nproc)"
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-$(ls fuzz/*_fuzz.cpp | sed 's#fuzz/##; s#_fuzz\.cpp##')}

root=$(pwd)  # the targets change their working directory: every path is absolute
run_target() {
    t=$1
    work=$root/build-fuzz/corpus/$t
    mkdir -p "$work" "build-fuzz/crashes/$t" "fuzz/corpus/$t"
    status=0
    "$root/build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -artifact_prefix="$root/build-fuzz/crashes/$t/" -print_final_stats=1 \
        "$work" "$root/fuzz/corpus/$t" >"build-fuzz/$t.log" 2>&1 || status=$?
    tail -n 12 "build-fuzz/$t.log" | sed "s/^/[$t] /"
    if [ "${FUZZ_MERGE:-0}" = "1" ] && [ "$status" = 0 ]; then
        merged=$root/build-fuzz/merged/$t
        rm -rf "$merged" && mkdir -p "$merged"
        "$root/build-fuzz/fuzz/fuzz_$t" -merge=1 "$merged" "$root/fuzz/corpus/$t" "$work" >/dev/null 2>&1
        rm -rf "fuzz/corpus/$t" && mv "$merged" "fuzz/corpus/$t"
        echo "[$t] corpus: $(ls "fuzz/corpus/$t" | wc -l) inputs"
    fi
    return "$status"
}

failed=0
if [ "${FUZZ_PARALLEL:-1}" = "1" ]; then
    pids=""
    for t in $targets; do
        run_target "$t" &
        pids="$pids $!"
    done
    for p in $pids; do wait "$p" || failed=1; done
else
    for t in $targets; do run_target "$t" || failed=1; done
fi
[ "$failed" = 0 ] || { echo "fuzzing found a crash: see build-fuzz/crashes/" >&2; exit 1; }
