#!/usr/bin/env bash
# Builds the simulator in Release and starts it in its run folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPANELSIM_TESTS=OFF
cmake --build "$root/build-release" --parallel
cd "$root/build-release/run"
exec ./panelsim "$@"
