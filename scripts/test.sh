#!/bin/sh
# Builds veltrane and runs every test: once in the normal build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer (tests in real hosts run only in the first).
# Warnings in our own sources are errors here.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 4)
[ "$jobs" -gt 8 ] && jobs=8

build_and_test() {
    dir=$1; label_filter=$2; shift 2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_WERROR=ON "$@"
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && xvfb-run -a -s "-screen 0 2048x2048x24" \
        ctest --output-on-failure -j "$jobs" --timeout 600 $label_filter)
}

build_and_test build ""

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One hour of world time in the soak: 900 s at each of its four rates.
export VELTRANE_SOAK_SECONDS=900
build_and_test build-sanitize "-LE realhost" -DVELTRANE_SANITIZE=ON

# The engine's cross-thread doors under ThreadSanitizer.
unset ASAN_OPTIONS UBSAN_OPTIONS
export TSAN_OPTIONS=halt_on_error=1
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_WERROR=ON \
    -DVELTRANE_ENGINE_ONLY=ON -DVELTRANE_TSAN=ON -DVELTRANE_BUILD_BENCHMARKS=OFF -DVELTRANE_BUILD_TOOLS=OFF
cmake --build build-tsan -j "$jobs" --target engine_tests midi_tests
./build-tsan/tests/engine_tests --gtest_filter='Publish.*:World*Binding*'
./build-tsan/tests/editor/midi/midi_tests --gtest_filter='NoteRecordCopy.*'
# The readers of outside input under libFuzzer (clang, build-fuzz/): every committed seed and
# regression input replayed, then each target fuzzed for a few seconds.
./scripts/fuzz.sh 7
echo "all tests passed"
