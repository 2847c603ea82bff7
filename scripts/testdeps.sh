#!/usr/bin/env bash
# Installs what only the tests need beyond the Debian packages of deps.sh, so that building and
# running the simulator never fetches from the npm registry.
set -euo pipefail
# The S7 drivers' item check compares their frames with an independent S7 client from the npm
# registry, installed beside the builds (build-npm/nodes7) at the version and with the hashes the
# lock file pins; the package's install scripts are not run.
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v npm >/dev/null 2>&1; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm </dev/null
fi
nodes7_dir="$root/build-npm/nodes7"
if ! cmp -s "$root/tests/drivers/nodes7/package-lock.json" "$nodes7_dir/package-lock.json" ||
   [ ! -d "$nodes7_dir/node_modules/nodes7" ]; then
  mkdir -p "$nodes7_dir"
  cp "$root/tests/drivers/nodes7/package.json" "$root/tests/drivers/nodes7/package-lock.json" "$nodes7_dir/"
  # A machine that cannot reach or trust the registry still runs every other test; the check
  # itself then reports that it was skipped and why.
  if ! (cd "$nodes7_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error); then
    rm -rf "$nodes7_dir/node_modules"
    echo "testdeps: nodes7 could not be installed from the npm registry; drivers.s7nodes7 will be skipped" >&2
  fi
fi
