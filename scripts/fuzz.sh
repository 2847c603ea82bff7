#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for SECONDS seconds, at most
# FUZZ_JOBS (default 3) at once. Not part of the test command.
#   scripts/fuzz.sh SECONDS [HARNESS...]     e.g. scripts/fuzz.sh 600 deltadvp screen
# Without names it runs every harness the build defines (the list CMake writes to
# build-fuzz/tests/fuzz/harnesses.txt).
# New corpus inputs stay in build-fuzz/corpus/<harness>/, logs in build-fuzz/logs/, and an input
# that finds a fault in build-fuzz/findings/<harness>/: copy it to tests/fuzz/crashes/<harness>/
# once mended, so every test run replays it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS [HARNESS...]}
shift
harnesses=("$@")
jobs=${FUZZ_JOBS:-3}
build="$root/build-fuzz"

# The compiler and libFuzzer are needed only here, so the test command's packages do not list them.
bash "$root/scripts/deps.sh"
fuzz_packages=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${fuzz_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

# Everything the harnesses link is instrumented for coverage; only the harnesses get libFuzzer's main.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DPANELSIM_SANITIZE=ON -DPANELSIM_TESTS=ON -DPANELSIM_FUZZ=ON
if [ ${#harnesses[@]} -eq 0 ]; then
  mapfile -t harnesses < <(grep -v '^$' "$build/tests/fuzz/harnesses.txt")
  [ ${#harnesses[@]} -gt 0 ] || { echo "no harnesses in $build/tests/fuzz/harnesses.txt" >&2; exit 1; }
fi
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
cmake --build "$build" --parallel "${FUZZ_BUILD_JOBS:-4}" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/logs"

run() {
  local h=$1
  mkdir -p "$build/corpus/$h" "$build/findings/$h"
  (cd "$build/findings/$h" &&
    "$build/tests/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$h/" \
      "$build/corpus/$h" "$build/tests/fuzz/seeds/$h" >"$build/logs/$h.log" 2>&1) || true
}

for h in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzzing $h for $seconds s"
  run "$h" &
done
wait || true

status=0
printf '%-12s %12s %8s %8s  %s\n' harness runs cov features findings
for h in "${harnesses[@]}"; do
  log="$build/logs/$h.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  found=$(find "$build/findings/$h" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-12s %12s %8s %8s  %s\n' "$h" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$found"
  [ "$found" -eq 0 ] || status=1
done
exit $status
