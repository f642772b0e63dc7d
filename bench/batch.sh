#!/usr/bin/env bash
# Builds and runs the batch bench: parvelt --labels with 10,000 rows into a file printer against
# 10,000 log appends alone. Usage: bench/batch.sh [build-folder] (default: build); ROWS and RUNS
# (default 10000 and 3) for other sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target batch -j "${JOBS:-6}" >/dev/null
"$build/batch" "${ROWS:-10000}" "${RUNS:-3}"
