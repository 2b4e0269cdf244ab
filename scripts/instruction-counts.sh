#!/bin/sh
# Exact instruction counts of the engine per sample of audio, from valgrind's cachegrind.
# Each case of veltrane_render_hash runs for 1 s and for 3 s of audio; the difference over the
# 2 s of samples between them is the count per sample, with start-up and reading the bank
# cancelled out. Needs a build with tools (./scripts/setup.sh installs valgrind).
#
#     scripts/instruction-counts.sh [BUILD_DIR] ["case name" ...]
set -eu

build=${1:-build}
[ $# -gt 0 ] && shift
tool="$build/tools/render-hash/veltrane_render_hash"
bank="$build/sounds/sounds.vltb"

if [ ! -x "$tool" ]; then
    echo "no $tool: build the tools first (cmake --build $build --target veltrane_render_hash)" >&2
    exit 1
fi

if [ $# -eq 0 ]; then
    set -- "world 12345 samples fx 0.350000" "world 12345 synth fx 0.350000" \
           "program 55 synth" "program 90 synth" "program 45 samples" "program 20 samples" \
           "paused copy samples" "silent paused copy samples"
fi

count() {
    valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
        "$tool" --bank "$bank" --seconds "$2" --only "$1" 2>&1 >/dev/null \
        | sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' | tr -d ,
}

printf '%-34s %14s\n' "case" "instructions per sample"
for name in "$@"; do
    one=$(count "$name" 1)
    three=$(count "$name" 3)
    if [ -z "$one" ] || [ -z "$three" ]; then
        echo "$name: no count (is valgrind installed?)" >&2
        exit 1
    fi
    awk -v n="$name" -v a="$one" -v b="$three" 'BEGIN { printf "%-34s %14.1f\n", n, (b - a) / 96000.0 }'
done
