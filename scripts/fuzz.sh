#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS] [TARGET...] — builds the fuzz targets (tests/fuzz) with clang and
# runs each named target, or all of them, for SECONDS each (default 60). Exits non-zero when
# a target finds a fault; the input that shows it stays in the build tree.
#
#     scripts/fuzz.sh --build            build the targets only
#     scripts/fuzz.sh --replay TARGET    run the target once over its seeds (./test does)
#
# The tree is build/fuzz, or $CORVILO_FUZZ_DIR. Each run keeps what it learns in
# <tree>/corpus/TARGET, its findings in <tree>/findings/TARGET and its log in
# <tree>/logs/TARGET.log; the repository's seeds in tests/fuzz/corpus are only read.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=${CORVILO_FUZZ_DIR:-$root/build/fuzz}
source "$root/scripts/build-tree.sh"
targets=(placement uri channel folder registry streamfacts)

usage() {
    echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...] | --build | --replay TARGET" >&2
    echo "targets: ${targets[*]}" >&2
    exit 2
}

known() {
    local t
    for t in "${targets[@]}"; do [[ $t == "$1" ]] && return 0; done
    return 1
}

build() {
    "$root/scripts/ensure-deps.sh"
    CC=clang-14 CXX=clang++-14 configure_tree "$tree" CORVILO_FUZZ=ON CORVILO_WERROR=ON \
        CMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$tree" -j2 --target fuzz_targets
}

# Options every run shares: a slow input counts as a hang, and the seeds' dictionary.
options() {
    local name=$1 dict="$root/tests/fuzz/$1.dict"
    # A database file needs room for a few pages.
    local length=4096
    [[ $name == registry ]] && length=16384
    # A small mp4 file with a picture or two.
    [[ $name == streamfacts ]] && length=65536
    opts=(-timeout=10 -rss_limit_mb=2048 -max_len=$length)
    # These keep state across inputs (Qt's loop, the database library's caches), so checking
    # for leaks after each input would scan the whole heap every time; the check at exit stays.
    [[ $name == channel || $name == registry ]] && opts+=(-detect_leaks=0)
    [[ -f $dict ]] && opts+=("-dict=$dict")
    return 0
}

replay() {
    local name=$1 binary="$tree/fuzz_$1"
    if [[ ! -x $binary ]]; then
        echo "fuzz: $binary is not built; scripts/fuzz.sh --build builds it" >&2
        return 1
    fi
    options "$name"
    # Every seed once, nothing written anywhere.
    "$binary" "${opts[@]}" -runs=0 "$root/tests/fuzz/corpus/$name"
}

fuzz() {
    local name=$1 seconds=$2 binary="$tree/fuzz_$1"
    local corpus="$tree/corpus/$name" findings="$tree/findings/$name/" log="$tree/logs/$name.log"
    mkdir -p "$corpus" "$findings" "$tree/logs"
    options "$name"
    echo "fuzz: $name for ${seconds}s (log: $log)"
    local status=0
    # Stores and folders the targets make go to memory, not to the disk.
    local tmp=${CORVILO_FUZZ_TMPDIR:-/dev/shm}
    [[ -d $tmp && -w $tmp ]] || tmp=${TMPDIR:-/tmp}
    TMPDIR=$tmp "$binary" "${opts[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$findings" "$corpus" "$root/tests/fuzz/corpus/$name" \
        >"$log" 2>&1 || status=$?
    local runs rate
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    if ((status != 0)); then
        echo "fuzz: $name FOUND A FAULT (exit $status); the input:" >&2
        sed -n 's/.*Test unit written to \(.*\)$/  \1/p' "$log" >&2
        tail -n 40 "$log" >&2
        return 1
    fi
    echo "fuzz: $name: ${runs:-?} executions, ${rate:-?}/s, no finding"
}

case ${1:-} in
--build)
    build
    exit
    ;;
--replay)
    [[ $# -eq 2 ]] && known "$2" || usage
    replay "$2"
    exit
    ;;
esac

seconds=60
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
chosen=("$@")
((${#chosen[@]} > 0)) || chosen=("${targets[@]}")
for name in "${chosen[@]}"; do
    known "$name" || usage
done

build
failed=0
for name in "${chosen[@]}"; do
    fuzz "$name" "$seconds" || failed=1
done
exit "$failed"
