#!/usr/bin/env bash
# The log as the desk's memory against its goals: the Ship-To screen's recall at 1,000,000
# records holding 50,000 distinct addresses (the first screen of the list after F2, the slowest
# narrowing key, the memory it adds), and the viewer's find of a text no record holds at
# 5,000,000 records against `grep -ci` of the same text on the same log, with B, End and Home
# after it.
#
#   bash bench/recall_find.sh [BUILD_DIR]       (RUNS, default 5: runs of each, taken in turn)
#
# The program's times are taken inside bench/recall_find.cpp (a fake clock, a terminal that
# hands over the next key whenever one is waited for); grep's is the wall time of the process.
# The logs are made in a fresh folder under /tmp and deleted afterwards; the page cache is warm.
set -euo pipefail

build=$(realpath -m "${1:-build}")
runs=${RUNS:-5}
cmake --build "$build" --target recall_find >/dev/null
bench="$build/recall_find"

work=$(mktemp -d /tmp/parvelt-recall-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Record i holds address k = 7919 i mod 50000 (7919 is prime to 50000: every k comes round).
make_log() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++) {
      k = (i * 7919) % 50000
      printf "\"12-14-1990\",\"09:05:27\",\"%d\",\"Customer %d Supply Ltd.\",\"%d Harbour Road\",\"%s\",\"Nova Scotia\",\"B3H %d\",\"%s\"\r\n",
        i % 100, k, k % 997, substr("Halifax Dartmouth Bedford Sackville", 1 + k % 20, 1 + k % 15),
        k % 1000, (k % 3 ? "Fragile, this side up" : "Leave at the back door")
    }
  }'
}
for records in 1000000 5000000; do
  mkdir -p "$work/$records"
  make_log "$records" >"$work/$records/ship.shp"
  cat "$work/$records/ship.shp" >/dev/null
done

wall() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null || true  # grep -c ends with 1 when it counts no line
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }'
}
# A phase the bench program prints: phase NAME MODE DIR TEXT
phase() { "$bench" "$2" "$3" "$4" | awk -v k="$1" '$1 == k { print $2 }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start;" \
  "medians of $runs runs"
printf '%-44s %12s %-22s %7s %s\n' task now "against" ratio goal

# A phase of the bench against a goal in seconds: the ratio is the time over the goal.
goal_row() {
  local task=$1 name=$2 mode=$3 dir=$4 text=$5 goal=$6 t=()
  for _ in $(seq "$runs"); do t+=("$(phase "$name" "$mode" "$dir" "$text")"); done
  local m
  m=$(median "${t[@]}")
  printf '%-44s %9.3f ms %-22s %6sx %s\n' "$task" "$(awk -v s="$m" 'BEGIN { print s * 1000 }')" \
    "goal $(awk -v s="$goal" 'BEGIN { print s * 1000 }') ms" "$(ratio "$m" "$goal")" "<= 1"
}

dir="$work/1000000"
goal_row "recall: first screen after F2, 1000000" first_screen recall "$dir" "customer 12" 0.150
goal_row "recall: slowest narrowing key" worst_narrowing recall "$dir" "customer 12" 0.030
before=$(phase peak_kb_before recall "$dir" "customer 12")
after=$(phase peak_kb_after recall "$dir" "customer 12")
printf '%-44s %10s kB %-22s %6sx %s\n' "recall: memory added" "$((after - before))" \
  "goal 32768 kB" "$(ratio "$((after - before))" 32768)" "<= 1"

dir="$work/5000000"
t=()
f=()
for _ in $(seq "$runs"); do
  t+=("$(phase find_none find "$dir" zqxj)")
  f+=("$(wall grep -ci zqxj "$dir/ship.shp")")
done
mt=$(median "${t[@]}")
mf=$(median "${f[@]}")
printf '%-44s %11.4fs %-13s %7.4fs %6sx %s\n' "find: no match, 5000000" "$mt" "grep -ci" "$mf" \
  "$(ratio "$mt" "$mf")" "1.5x"
for key in back end home; do
  goal_row "viewer: ${key^} after that find" "${key}_after_find" find "$dir" zqxj 0.005
done
