#!/bin/bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-fuzz/) and runs them.
#
#   scripts/fuzz.sh --replay [TARGET...] runs every committed seed and regression input once
#   scripts/fuzz.sh SECONDS [TARGET...]  fuzzes each target for SECONDS (after the replay)
#
# Options before SECONDS: --jobs N runs N targets at once (at most 4, default 1); --runs N stops
# a target after N executions. Inputs that grow coverage collect in build-fuzz/fuzz-corpus/,
# findings in build-fuzz/fuzz-findings/, logs in build-fuzz/fuzz-logs/. Prints executions and
# coverage per target; exits non-zero on any finding.
set -e
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
jobs=1
runs=-1
replay_only=0
while [ $# -gt 0 ]; do
    case "$1" in
        --jobs) jobs=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --replay) replay_only=1; shift ;;
        *) break ;;
    esac
done
[ "$jobs" -gt 4 ] && jobs=4
seconds=0
if [ "$replay_only" = 0 ]; then
    seconds=${1:?"usage: $0 [--jobs N] [--runs N] SECONDS [TARGET...] | --replay [TARGET...]"}
    shift
fi
all="fuzz_world fuzz_bank fuzz_palette fuzz_hints fuzz_state fuzz_settings fuzz_versions fuzz_update_cache"
targets=${*:-$all}

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/work}
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELTRANE_FUZZ=ON -DVELTRANE_BUILD_TOOLS=OFF
fi
cmake --build "$build" -j 4 --target fuzz_targets

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

dict_of() {
    case "$1" in
        fuzz_palette) echo "-dict=$root/tests/fuzz/dict/palette.dict" ;;
        fuzz_state|fuzz_settings) echo "-dict=$root/tests/fuzz/dict/xml.dict" ;;
        fuzz_versions|fuzz_update_cache) echo "-dict=$root/tests/fuzz/dict/json.dict" ;;
    esac
}

# Longest input tried: a little over each reader's own limit where that is small, else enough
# for the structures it reads.
max_len_of() {
    case "$1" in
        fuzz_world) echo 17800 ;;
        fuzz_bank) echo 16384 ;;
        fuzz_hints) echo 64 ;;
        fuzz_palette) echo 4096 ;;
        fuzz_state) echo 16400 ;;
        fuzz_settings) echo 65536 ;;
        *) echo 8192 ;;
    esac
}

mkdir -p "$build/fuzz-corpus" "$build/fuzz-findings" "$build/fuzz-logs"

run_one() {
    t=$1
    seeds=$root/tests/fuzz/corpus/${t#fuzz_}
    regressions=$root/tests/fuzz/regressions/${t#fuzz_}
    work=$build/fuzz-corpus/$t
    log=$build/fuzz-logs/$t.log
    mkdir -p "$work" "$regressions"
    (
        cd "$build/fuzz-logs"
        # Every seed and regression input once.
        if ! "$build/tests/fuzz/$t" -runs=0 "$regressions" "$seeds" > "$log.replay" 2>&1; then
            echo "$t: FAILED replaying the corpus (see $log.replay)"; exit 1
        fi
        [ "$replay_only" = 1 ] && { echo "$t: replayed $(find "$regressions" "$seeds" -type f | wc -l) inputs"; exit 0; }
        if ! "$build/tests/fuzz/$t" -max_total_time="$seconds" -runs="$runs" -timeout=120 \
                -max_len="$(max_len_of "$t")" $(dict_of "$t") -print_final_stats=1 \
                -artifact_prefix="$build/fuzz-findings/$t-" "$work" "$seeds" "$regressions" > "$log" 2>&1; then
            echo "$t: FINDING (see $log and $build/fuzz-findings/)"; exit 1
        fi
        execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
        last=$(grep -E '^#[0-9]+' "$log" | grep -o 'cov: [0-9]* ft: [0-9]*' | tail -1)
        secs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | grep -o 'in [0-9]*' | grep -o '[0-9]*')
        echo "$t: $execs executions in ${secs:-?} s, $last, corpus $(ls "$work" | wc -l) inputs"
    )
}

status=0
pids=()
for t in $targets; do
    run_one "$t" &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$jobs" ]; then
        wait "${pids[0]}" || status=1
        pids=("${pids[@]:1}")
    fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
