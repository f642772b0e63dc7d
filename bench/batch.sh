#!/usr/bin/env bash
# Builds and runs the batch bench: parvelt --labels with 100,000 rows into a file printer, in the
# batch's own columns and as a shop's export with a mapping, against 100,000 log appends alone,
# and the peak memory. Usage: bench/batch.sh [build-folder] (default: build); ROWS and RUNS
# (default 100000 and 3) for other sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target batch -j "${JOBS:-6}" >/dev/null
"$build/batch" "${ROWS:-100000}" "${RUNS:-3}"
