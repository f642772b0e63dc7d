#!/usr/bin/env bash
# Runs every benchmark script in bench/ (bench/*.sh but this one) against a build folder.
# Usage: bash bench/run.sh BUILD_DIR
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for script in "$here"/*.sh; do
  [[ $(basename "$script") == run.sh ]] && continue
  bash "$script" "$build" || status=1
done
exit $status
