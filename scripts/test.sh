#!/usr/bin/env bash
# Builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test, headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/testdeps.sh"
# Includes point only to their own layer or one beneath; this fails before any build.
python3 "$root/scripts/checklayers.py" "$root/src"
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPANELSIM_SANITIZE=ON -DPANELSIM_TESTS=ON
cmake --build "$root/build-test" --parallel
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/panelsim-xdg.XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR"
cd "$root/build-test"
ctest --output-on-failure --parallel "$(nproc)" "$@"
