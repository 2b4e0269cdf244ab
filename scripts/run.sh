#!/bin/sh
# Builds veltrane and starts the Standalone instrument.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The Standalone and its sample bank beside it (the bank target exists when the SoundFont does).
targets=veltrane_Standalone
cmake --build build --target help | grep -q "veltrane_bank_Standalone" && targets="$targets veltrane_bank_Standalone"
cmake --build build --target $targets
exec ./build/Source/veltrane_artefacts/RelWithDebInfo/Standalone/veltrane "$@"
