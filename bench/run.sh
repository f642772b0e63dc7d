#!/usr/bin/env bash
# Runs every benchmark script in bench/ (bench/*.sh but this one) against a build folder, from
# the top of the repository. Usage: bash bench/run.sh BUILD_DIR
set -u
build=$(realpath -m "${1:-build}")
cd "$(dirname "$0")/.." || exit 1
status=0
for script in bench/*.sh; do
  [[ $(basename "$script") == run.sh ]] && continue
  bash "$script" "$build" || status=1
done
exit $status
