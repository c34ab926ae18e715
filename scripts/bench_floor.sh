#!/bin/sh
# The import and export against their floors (not part of the tests), timed as whole
# processes in one run: the batch import of the 1,000,000-entity R12 file of
# bench_import.sh (every proposal taken) beside the bare tokenizer on the same file, the
# R2018 file, an import of 10 entities beside `hilfsprogramme --version`, the batch export
# of the 1,000,000-element drawing of bench.sh beside write(2) of as many bytes. The runs
# are interleaved (one round runs each command once) after one round that is not counted,
# each timed by bench/run_timed (CPU time and peak memory of the process from wait4);
# the table shows medians of CPU time (user + system), wall time and peak memory, and the
# ratios, each the median of the round by round ratios. Then the peak memory of import and
# export at each size of HP_BENCH_SIZES.
#
#   HP_BENCH_RUNS    counted rounds (default 5)
#   HP_BENCH_SIZES   entity counts for the memory table (default 10000 100000 1000000 4000000)
#   HP_BENCH_KEEP    a directory: the drawing and macros of the R12 import and the exported
#                    DXF file are copied there with their sha256 sums
#   HP_BENCH_COMPARE a directory kept so before: this run's outputs are compared with it
#                    byte for byte, but for the date record's two stamps (the time of the
#                    import) in each drawing and macro file
set -eu
cd "$(dirname "$0")/.."
./scripts/install_deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target hilfsprogramme export_bench import_bench make_demo \
    tokenizer_floor write_floor run_timed >/dev/null
runs=${HP_BENCH_RUNS:-5}
sizes=${HP_BENCH_SIZES:-10000 100000 1000000 4000000}
program=$(pwd)/build/hilfsprogramme
bench=$(pwd)/build/bench
work=/tmp/hp-floor-bench
rm -rf "$work"
mkdir -p "$work"
"$(pwd)/build/tools/make_demo" "$work/inst" >/dev/null
inst=$work/inst

# The DXF file of N entities (kept in /tmp between runs, as bench_import.sh does).
dxf_file() {
    case $1 in
    1000000) f=/tmp/hp-import-bench.dxf ;;
    r2018) f=/tmp/hp-import-bench-r2018.dxf ;;
    *) f=/tmp/hp-import-bench-$1.dxf ;;
    esac
    if [ ! -f "$f" ]; then
        if [ "$1" = r2018 ]; then
            "$bench/import_bench" generate "$f" 1000000 r2018
        else
            "$bench/import_bench" generate "$f" "$1"
        fi
    fi
    echo "$f"
}

# The drawing of N elements with its 50 macros, in a folder of its own.
drawing() {
    d=$work/export-$1
    if [ ! -d "$d" ]; then
        mkdir -p "$d/ZEICHNG" "$d/MAKROS"
        kept=$("$bench/export_bench" "$1" data/PROLOG.DXF keep | sed -n 's/^kept *//p')
        mv "$kept/ZEICHNG/BENCH.BLD" "$d/ZEICHNG/"
        mv "$kept"/MAKROS/*.BLD "$d/MAKROS/"
        rm -rf "$kept"
    fi
    echo "$d"
}

# Each source DXF file is linked into a folder of its own: the import writes its drawing
# and macro folder next to it.
import_dir() {
    mkdir -p "$work/import-$1"
    ln -sf "$(dxf_file "$1")" "$work/import-$1/BENCH.DXF"
    echo "$work/import-$1/BENCH.DXF"
}

times=$work/times
: >"$times"
# timed ROUND LABEL COMMAND...: one run, its figures appended to the times file.
timed() {
    round=$1 label=$2
    shift 2
    if ! "$bench/run_timed" "$work/time.out" "$@" >"$work/last.out" 2>&1; then
        echo "failed: $*" >&2
        cat "$work/last.out" >&2
        exit 1
    fi
    echo "$round $label $(tail -1 "$work/time.out")" >>"$times"
}

r12=$(import_dir 1000000)
r2018=$(import_dir r2018)
small=$(import_dir 10)
big=$(drawing 1000000)
exported=$work/BENCH-OUT.DXF
echo "load before: $(uptime)"
round=0
while [ "$round" -le "$runs" ]; do
    timed "$round" import_r12 "$program" import --installation "$inst" "$r12" --force
    timed "$round" tokenizer_floor "$bench/tokenizer_floor" "$r12"
    timed "$round" import_r2018 "$program" import --installation "$inst" "$r2018" --force
    timed "$round" import_10 "$program" import --installation "$inst" "$small" --force
    timed "$round" version "$program" --version
    timed "$round" export "$program" export --installation "$inst" --library "$big/MAKROS" \
        "$big/ZEICHNG/BENCH" "$exported" --force
    timed "$round" write_floor "$bench/write_floor" "$exported" "$work/FLOOR.OUT"
    timed "$round" write_floor_fsync "$bench/write_floor" "$exported" "$work/FLOOR.OUT" fsync
    round=$((round + 1))
done

# The memory table: three rounds of each size (the 1,000,000 figures come from above).
for n in $sizes; do
    [ "$n" = 1000000 ] && continue
    src=$(import_dir "$n")
    d=$(drawing "$n")
    for round in 1 2 3; do
        timed "$round" "import_rss_$n" "$program" import --installation "$inst" "$src" --force
        timed "$round" "export_rss_$n" "$program" export --installation "$inst" \
            --library "$d/MAKROS" "$d/ZEICHNG/BENCH" "$work/OUT-$n.DXF" --force
    done
    rm -rf "$work/OUT-$n.DXF" "$work/import-$n/BENCH.BLD" "$work/import-$n/BENCH"
done
echo "load after:  $(uptime)"

/usr/bin/python3 - "$times" "$(stat -Lc %s "$r12")" "$(stat -Lc %s "$r2018")" "$sizes" <<'EOF'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    rnd, label, user, system, wall, kb = line.split()
    if rnd == "0":
        continue  # the warm-up round
    rows.setdefault(label, {})[rnd] = (float(user) + float(system), float(wall), int(kb))
r12_mb, r2018_mb = int(sys.argv[2]) / 1e6, int(sys.argv[3]) / 1e6

def med(label, i):
    return statistics.median(v[i] for v in rows[label].values())

print(f"\n{'command':<20}{'CPU s':>9}{'wall s':>9}{'peak MB':>9}   (medians of {len(rows['import_r12'])} rounds)")
for label in ["import_r12", "tokenizer_floor", "import_r2018", "import_10", "version",
              "export", "write_floor", "write_floor_fsync"]:
    print(f"{label:<20}{med(label, 0):>9.4f}{med(label, 1):>9.4f}{med(label, 2) / 1024:>9.1f}")

def ratio(a, b, i, scale=1.0):
    return statistics.median(rows[a][r][i] / rows[b][r][i] * scale for r in rows[a])

print(f"\n{'ratio':<44}{'CPU':>8}{'wall':>8}")
pairs = [("import R12 / tokenizer floor", "import_r12", "tokenizer_floor", 1.0),
         ("import R2018 / R12, per MB", "import_r2018", "import_r12", r12_mb / r2018_mb),
         ("import of 10 entities / --version", "import_10", "version", 1.0),
         ("export / write floor", "export", "write_floor", 1.0),
         ("export / write floor with fsync", "export", "write_floor_fsync", 1.0)]
for name, a, b, scale in pairs:
    print(f"{name:<44}{ratio(a, b, 0, scale):>8.2f}{ratio(a, b, 1, scale):>8.2f}")
print(f"\nimport R12: {r12_mb / med('import_r12', 0):.0f} MB/s of CPU time, "
      f"{r12_mb / med('import_r12', 1):.0f} MB/s of wall time; "
      f"tokenizer floor {r12_mb / med('tokenizer_floor', 0):.0f} MB/s of CPU time")

print(f"\n{'entities':>10}{'import peak MB':>16}{'export peak MB':>16}")
for n in sys.argv[4].split():
    imp, exp = ("import_r12", "export") if n == "1000000" else (f"import_rss_{n}", f"export_rss_{n}")
    if imp in rows:
        print(f"{int(n):>10}{med(imp, 2) / 1024:>16.1f}{med(exp, 2) / 1024:>16.1f}")
EOF

if [ -n "${HP_BENCH_KEEP:-}" ]; then
    mkdir -p "$HP_BENCH_KEEP"
    rm -rf "$HP_BENCH_KEEP/BENCH.BLD" "$HP_BENCH_KEEP/BENCH" "$HP_BENCH_KEEP/BENCH-OUT.DXF"
    cp -r "$work/import-1000000/BENCH.BLD" "$work/import-1000000/BENCH" "$exported" \
        "$HP_BENCH_KEEP/"
    (cd "$HP_BENCH_KEEP" && find BENCH.BLD BENCH BENCH-OUT.DXF -type f | sort |
        xargs sha256sum >SHA256SUMS)
    echo "outputs kept in $HP_BENCH_KEEP (sums in SHA256SUMS)"
fi

if [ -n "${HP_BENCH_COMPARE:-}" ]; then
    /usr/bin/python3 - "$HP_BENCH_COMPARE" "$work/import-1000000" "$exported" <<'EOF'
import os, sys
kept, imported, exported = sys.argv[1:]
stamps = slice(4 * 37 + 15, 4 * 37 + 35)  # the date record's two stamps of ten bytes
names = [line.split(None, 1)[1].strip() for line in open(os.path.join(kept, "SHA256SUMS"))]
bad = 0
for name in names:
    new = exported if name == "BENCH-OUT.DXF" else os.path.join(imported, name)
    a, b = bytearray(open(os.path.join(kept, name), "rb").read()), bytearray(open(new, "rb").read())
    if name.endswith(".BLD"):
        a[stamps] = b[stamps] = bytes(20)
    if a != b:
        bad += 1
        print(f"differs: {name}")
extra = {os.path.join("BENCH", f) for f in os.listdir(os.path.join(imported, "BENCH"))} - set(names)
for name in sorted(extra):
    bad += 1
    print(f"new file: {name}")
print(f"{len(names)} files compared with {kept}: " + ("identical" if bad == 0 else f"{bad} differ"))
sys.exit(1 if bad else 0)
EOF
fi
