#!/usr/bin/env bash
# Installs the npm packages the tests drive through node (an independent FINS client) into
# build-test/node, when missing. Node and npm themselves come from scripts/deps.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix="$root/build-test/node"
if [ ! -d "$prefix/node_modules/omron-fins" ]; then
  mkdir -p "$prefix"
  npm install --no-audit --no-fund --prefix "$prefix" omron-fins@0.5.0 </dev/null
fi
