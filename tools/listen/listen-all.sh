#!/bin/sh
# Renders every situation of veltrane_listen with both sets at fx 0, 35 and 100 into a folder
# and prints the figures. Usage: listen-all.sh <build folder> <output folder> [sounds.vltb] [seconds]
set -eu
build=$1
out=$2
bank=${3:-$build/sounds/sounds.vltb}
seconds=${4:-180}
tool=$build/tools/listen/veltrane_listen
mkdir -p "$out"
sets=synth
[ -f "$bank" ] && sets="synth sampled"
for set in $sets; do
    for fx in 0 0.35 1; do
        for s in standing flying padflying under host hostonly padonly tail; do
            if [ "$set" = sampled ]; then b="--bank $bank"; else b=""; fi
            # shellcheck disable=SC2086
            "$tool" --situation "$s" --set "$set" $b --fx "$fx" --seconds "$seconds" -o "$out/$s-$set-$fx.wav"
        done
    done
done
