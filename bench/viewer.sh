#!/usr/bin/env bash
# The log viewer and the log printout on a large log, against wc -l and cat on the same file.
#
#   bash bench/viewer.sh [BUILD_DIR] [RECORDS]     (defaults: build, 1000000)
#
# Generates the log in a fresh folder under /tmp and deletes it afterwards. Reports the viewer's
# counting pass and one B step at the last record as ratios to `wc -l`, PrintLog's time as a ratio
# to `cat` of the log to /dev/null, and the peak memory of both against a 10-record log. Times
# are the best of three runs.
set -euo pipefail

build=${1:-build}
records=${2:-1000000}
cmake --build "$build" --target viewer >/dev/null
bin="$build/viewer"

work=$(mktemp -d /tmp/parvelt-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/big" "$work/small"

# One record a line, the way the log's writer lays them out.
make_log() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++)
      printf "\"12-14-1990\",\"09:05:27\",\"%d\",\"Northern Supply Ltd. %d\",\"45 Harbour Road\",\"Halifax\",\"Nova Scotia\",\"B3H 1A1\",\"Fragile, this side up\"\r\n", i % 100, i
  }'
}
make_log "$records" >"$work/big/ship.shp"
make_log 10 >"$work/small/ship.shp"
log="$work/big/ship.shp"

# One run of a command, in seconds.
seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
# Best of three runs.
best_seconds() {
  local best="" t
  for _ in 1 2 3; do
    t=$(seconds_of "$@")
    if [[ -z $best ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

cat "$log" >/dev/null  # warm the cache
wc_s=$(best_seconds wc -l "$log")
cat_s=$(best_seconds cat "$log")

field() { awk -v k="$1" '$1 == k { print $2 }' <<<"$2"; }

# The viewer's figures are the best of three runs too, as those of wc and cat are.
view_big=$(for _ in 1 2 3; do "$bin" view "$work/big"; done |
  awk '$1 == "records" || $1 == "peak_kb" { v[$1] = $2 } $1 != "records" && $1 != "peak_kb" {
         if (!($1 in v) || $2 < v[$1]) v[$1] = $2 } END { for (k in v) print k, v[k] }')
view_small=$("$bin" view "$work/small")
print_big=$("$bin" print "$work/big")
print_bytes=$(stat -c %s "$work/big/printout.prn")
rm -f "$work/big/printout.prn"
print_small=$("$bin" print "$work/small")

count_s=$(field count_and_first "$view_big")
back_s=$(field back_at_last "$view_big")
print_s=$(field print "$print_big")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "log: $(field records "$view_big") records, $(stat -c %s "$log") bytes"
echo "wc -l: ${wc_s}s   cat >/dev/null: ${cat_s}s"
echo "viewer counting pass + first record: ${count_s}s  ratio to wc -l: $(ratio "$count_s" "$wc_s")"
echo "viewer one B at the last record:     ${back_s}s  ratio to wc -l: $(ratio "$back_s" "$wc_s")"
echo "viewer forward through every record: $(field forward_to_last "$view_big")s"
echo "the file reader alone, whole log:     $(field reader_alone "$view_big")s  ratio to wc -l: $(ratio "$(field reader_alone "$view_big")" "$wc_s")"
echo "PrintLog to a file:                  ${print_s}s  ratio to cat: $(ratio "$print_s" "$cat_s")  ($print_bytes bytes printed)"
echo "peak memory, viewer:   $(field peak_kb "$view_big") kB (10 records: $(field peak_kb "$view_small") kB)"
echo "peak memory, PrintLog: $(field peak_kb "$print_big") kB (10 records: $(field peak_kb "$print_small") kB)"
