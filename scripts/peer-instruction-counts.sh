#!/bin/sh
# Exact instruction counts of the peers benchmark's workloads (ours and the peers), from
# valgrind's cachegrind. Each workload of veltrane_bench_peers runs alone for 1 s and for 3 s of
# audio; the difference between the two counts is divided by the samples and by the work
# (operator-samples, voice-samples, stereo samples) between them, so loading a plug-in, a
# SoundFont or the bank cancels out. Needs a build with tools (./scripts/setup.sh installs
# valgrind and the peers).
#
#     scripts/peer-instruction-counts.sh [BUILD_DIR] ["workload" ...]
#
# Without workloads it counts every one the tool lists (veltrane_bench_peers --list).
set -eu

build=${1:-build}
[ $# -gt 0 ] && shift
tool=$(find "$build/tools/bench-instrument" -type f -name veltrane_bench_peers -perm -u+x 2>/dev/null | head -n 1)

if [ -z "$tool" ]; then
    echo "no veltrane_bench_peers under $build: build it first (cmake --build $build --target veltrane_bench_peers)" >&2
    exit 1
fi

if [ $# -eq 0 ]; then
    set -- $("$tool" --list 2>/dev/null | grep -v "(skipped)")
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# Prints "instructions samples work" for one run.
count() {
    out=$(HOME="$home" valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
        "$tool" --only "$1" --seconds "$2" 2>&1)
    refs=$(printf '%s\n' "$out" | sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' | tr -d ,)
    done=$(printf '%s\n' "$out" | sed -n 's/^samples \([0-9]*\) work \([0-9.]*\).*/\1 \2/p')
    [ -n "$refs" ] && [ -n "$done" ] && echo "$refs $done"
}

printf '%-32s %16s %18s  %s\n' "workload" "per sample" "per unit" "unit"
for name in "$@"; do
    one=$(count "$name" 1) || true
    three=$(count "$name" 3) || true
    if [ -z "$one" ] || [ -z "$three" ]; then
        echo "$name: no count (is valgrind installed, does the workload run?)" >&2
        continue
    fi
    case "$name" in
        FM/*) unit="operator-sample" ;;
        Sampled/*) unit="voice-sample" ;;
        *) unit="stereo sample" ;;
    esac
    echo "$one $three" | awk -v n="$name" -v u="$unit" '{
        samples = $5 - $2; work = $6 - $3
        if (u == "stereo sample") work = samples
        printf "%-32s %16.1f %18.2f  %s\n", n, ($4 - $1) / samples, ($4 - $1) / work, u }'
done
