#!/usr/bin/env bash
# Proves that a change to the assembler changed no output byte: builds the
# tools of a base commit and of this tree, runs both on every source known
# here, and compares every file the runs leave, their standard output,
# standard error and exit status.
#
#   asm-corpus.sh [--capture] [--keep] BASE-COMMIT [NEW-COMMIT]
#
# Without NEW-COMMIT the new side is this working tree as it stands.
# Sources: the examples, the golden file, the sources kept beside the
# assembler fuzz targets, generated programs at a few sizes and, with
# --capture, every kyasmwin run the end-to-end tests make (their working
# folder before the run and their arguments, kept when this tree's e2e tests
# run with KY_CAPTURE_KYASMWIN set). Each plain source is assembled in
# absolute mode, with /o, with /x and with each hex format; the objects of a
# folder are then linked with the sample linker script and the result
# converted to hex and COD. Both sides run in the same folder with the same
# fixed clock, one after the other, so that paths and dates agree.
#
# Prints the differing files and exits 1 when there is any difference.
# JOBS (default 4) sets the build's parallel jobs; CORPUS_WORK the work
# folder (default a fresh one under /tmp, removed unless --keep).
set -euo pipefail

capture=0
keep=0
while [ $# -gt 0 ]; do
    case $1 in
    --capture) capture=1; shift ;;
    --keep) keep=1; shift ;;
    -*) echo "usage: asm-corpus.sh [--capture] [--keep] BASE-COMMIT [NEW-COMMIT]" >&2; exit 2 ;;
    *) break ;;
    esac
done
base_commit=${1:?usage: asm-corpus.sh [--capture] [--keep] BASE-COMMIT [NEW-COMMIT]}
new_commit=${2:-}
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-4}
work=${CORPUS_WORK:-$(mktemp -d /tmp/asm-corpus-XXXXXX)}
mkdir -p "$work"
if [ "$keep" = 0 ] && [ -z "${CORPUS_WORK:-}" ]; then
    trap 'rm -rf "$work"' EXIT
fi
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-$CMAKE_CXX_COMPILER_LAUNCHER}

tools=(kyasmwin kylink ky2hex ky2cod)

# ---- The two builds ----
build_tree() { # source folder, build folder, extra targets...
    local src=$1 bld=$2
    shift 2
    cmake -S "$src" -B "$bld" -DCMAKE_BUILD_TYPE=Release -DKY_BENCH=ON -DKY_TESTS="$capture" >"$bld.log" 2>&1 ||
        { cat "$bld.log"; return 1; }
    cmake --build "$bld" -j"$jobs" --target "${tools[@]}" "$@" >>"$bld.log" 2>&1 || { tail -50 "$bld.log"; return 1; }
}
unpack() { # commit, folder
    rm -rf "$2"
    mkdir -p "$2"
    git -C "$top" archive "$1" | tar -x -C "$2"
}
unpack "$base_commit" "$work/base-src"
echo "building the base ($base_commit)"
build_tree "$work/base-src" "$work/base-build"
new_src=$top
if [ -n "$new_commit" ]; then
    new_src=$work/new-src
    unpack "$new_commit" "$new_src"
fi
echo "building the new side (${new_commit:-this tree})"
if [ "$capture" = 1 ]; then
    build_tree "$new_src" "$work/new-build" kyasm_bench e2e_tests
else
    build_tree "$new_src" "$work/new-build" kyasm_bench
fi

# ---- The corpus ----
corpus=$work/corpus
rm -rf "$corpus"
mkdir -p "$corpus"
add_folder() { # name, files...
    local name=$1
    shift
    mkdir -p "$corpus/plain/$name"
    cp "$@" "$corpus/plain/$name/"
}
add_folder examples "$new_src"/examples/*.asm "$new_src"/examples/*.inc "$new_src"/examples/*.lkr
add_folder golden "$new_src"/tests/e2e/fixtures/golden/golden.asm "$new_src"/tests/e2e/fixtures/golden/golden.inc
for dir in "$new_src"/tests/fuzz/asm*/corpus; do
    target=$(basename "$(dirname "$dir")")
    for seed in "$dir"/*; do
        [ -f "$seed" ] || continue
        name=$(basename "$seed")
        mkdir -p "$corpus/plain/$target-${name%.*}"
        cp "$seed" "$corpus/plain/$target-${name%.*}/${name%.*}.asm"
    done
done
for lines in 50 1000 20000; do
    "$work/new-build/bin/kyasm_bench" --generate "$work/generated" "$lines" >/dev/null
    for flavour in absolute object; do
        add_folder "gen-$lines-$flavour" "$work/generated/$lines/$flavour"/*
    done
done
if [ "$capture" = 1 ]; then
    echo "capturing the kyasmwin runs of the end-to-end tests"
    mkdir -p "$corpus/captured"
    e2e=$(find "$work/new-build" -name e2e_tests -type f -perm -u+x | head -1)
    KY_CAPTURE_KYASMWIN="$corpus/captured" "$e2e" >"$work/capture.log" 2>&1 || true
fi

# ---- The runs ----
export SOURCE_DATE_EPOCH=1700000000 KYASM_TEST_TIME=1700000000 TZ=UTC LC_ALL=C
stage=$work/run # both sides run here, so paths in outputs agree

# Runs one command in the stage folder and appends its output and status to
# the side's record.
run_one() { # bin folder, record file, program, args...
    local bin=$1 record=$2 program=$3
    shift 3
    local status=0
    (cd "$stage" && "$bin/$program" "$@" >"$work/out.txt" 2>"$work/err.txt") </dev/null || status=$?
    {
        printf '== %s %s\n-- status %s\n-- stdout\n' "$program" "$*" "$status"
        cat "$work/out.txt"
        printf '\n-- stderr\n'
        cat "$work/err.txt"
        printf '\n'
    } >>"$record"
}

# The runs of one plain source folder, under one variant.
plain_case() { # bin folder, record, variant
    local bin=$1 record=$2 variant=$3 source
    for source in "$stage"/*.asm; do
        [ -f "$source" ] || continue
        source=$(basename "$source")
        case $variant in
        abs) run_one "$bin" "$record" kyasmwin "$source" ;;
        obj) run_one "$bin" "$record" kyasmwin /o "$source" ;;
        xref) run_one "$bin" "$record" kyasmwin /x "$source" ;;
        hex-*) run_one "$bin" "$record" kyasmwin "/a=${variant#hex-}" "$source" ;;
        esac
    done
    if [ "$variant" = obj ]; then
        local lkr objects=()
        lkr=$(ls "$stage"/*.lkr 2>/dev/null | head -1 || true)
        [ -n "$lkr" ] || { cp "$new_src/examples/sample.lkr" "$stage/"; lkr=$stage/sample.lkr; }
        for object in "$stage"/*.O; do
            [ -f "$object" ] && objects+=("$(basename "$object")")
        done
        if [ ${#objects[@]} -gt 0 ]; then
            run_one "$bin" "$record" kylink /q "$(basename "$lkr")" "${objects[@]}" /o linked.o /m linked.map
            if [ -f "$stage/linked.o" ]; then
                run_one "$bin" "$record" ky2hex /q /a INHX32 linked.o
                run_one "$bin" "$record" ky2cod /q linked.o
            fi
        fi
    fi
}

captured_case() { # bin folder, record, captured run folder
    local bin=$1 record=$2 from=$3 args=()
    while IFS= read -r arg; do
        args+=("${arg//@DIR@/$stage}")
    done <"$from/args"
    run_one "$bin" "$record" kyasmwin "${args[@]}"
}

# Sets the stage up from the inputs, runs the case with one side's tools and
# keeps what it left.
one_side() { # side, inputs folder, case name, kind, detail
    local side=$1 inputs=$2 name=$3 kind=$4 detail=$5
    local out=$work/out/$side/$name
    rm -rf "$stage"
    cp -r "$inputs" "$stage"
    mkdir -p "$out"
    local bin=$work/$side-build/bin
    if [ "$kind" = plain ]; then
        plain_case "$bin" "$out/record.txt" "$detail"
    else
        captured_case "$bin" "$out/record.txt" "$detail"
    fi
    # A file of more than 16 MiB (the listing of loops that multiply runs
    # to gigabytes) is kept as its checksum and size, so that the two
    # sides' copies of it do not fill the disk.
    find "$stage" -type f -size +16M -exec sh -c \
        'for f; do sum=$(sha256sum <"$f"); size=$(stat -c %s "$f"); printf "sha256 %s size %s\n" "${sum%% *}" "$size" >"$f"; done' \
        sh {} +
    cp -r "$stage"/. "$out/"
}

variants=(abs obj xref hex-INHX8M hex-INHX8S hex-INHX16 hex-INHX32 hex-ASCII hex-S1)
rm -rf "$work/out"
count=0
for folder in "$corpus"/plain/*; do
    for variant in "${variants[@]}"; do
        name=$(basename "$folder")-$variant
        for side in base new; do
            one_side "$side" "$folder" "$name" plain "$variant"
        done
        count=$((count + 1))
    done
done
if [ -d "$corpus/captured" ]; then
    for run in "$corpus"/captured/*; do
        name=captured-$(basename "$run")
        for side in base new; do
            one_side "$side" "$run/dir" "$name" captured "$run"
        done
        count=$((count + 1))
    done
fi
rm -rf "$stage"

if diff -r "$work/out/base" "$work/out/new" >"$work/diff.txt"; then
    echo "no difference in $count cases"
    exit 0
fi
echo "differences (first 100 lines of $work/diff.txt):"
head -100 "$work/diff.txt"
[ "$keep" = 1 ] || trap - EXIT # keep the work folder to look at
echo "work folder kept: $work"
exit 1
