#!/usr/bin/env bash
# Builds and runs the log-append bench: one LogLabelRun on an empty log against a 200 MB log.
# Usage: bench/log_append.sh [build-folder] (default: build). The 200 MB log is made in /tmp and
# removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target log_append -j "$(nproc)" >/dev/null
"$build/log_append"
