#!/bin/sh
# Builds the program, creates the demo installation in demo/ when it is missing, and
# starts the program there.
set -eu
cd "$(dirname "$0")/.."
./scripts/install_deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target hilfsprogramme make_demo
[ -f demo/TRV.FIL ] || ./build/tools/make_demo demo
cd demo
exec ../build/hilfsprogramme "$@"
