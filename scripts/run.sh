#!/bin/sh
# Builds veltrane and starts the Standalone instrument.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target veltrane_Standalone
exec ./build/veltrane_artefacts/RelWithDebInfo/Standalone/veltrane "$@"
