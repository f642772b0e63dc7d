#!/usr/bin/env bash
# The data path through the real program in a terminal (tmux, 80 x 25) on a large log: the
# viewer's open and count (from the V key to the total on the screen, the terminal's round trip
# included) against `wc -l`, the log printout to a printer file (from the P key to the last byte in
# the file) against `--log-csv > file`, and `--log-csv > file` against `cat > file`.
#
#   bash bench/real_program.sh [BUILD_DIR] [RECORDS]     (defaults: build, 5000000; RUNS, 3)
#
# Each task and its floor run in turn, RUNS times, and the medians are compared. The times through
# tmux are seen by polling the screen and the printer file every few milliseconds.
set -eu
source "$(dirname "$0")/tmux_lib.bash"
build=$(realpath -m "${1:-build}")
records=${2:-5000000}
runs=${RUNS:-3}
parvelt="$build/parvelt"
start_program "$build"
wait_for_menu
awk -v n="$records" 'BEGIN {
  for (i = 1; i <= n; i++)
    printf "\"12-14-1990\",\"09:05:27\",\"%d\",\"Northern Supply Ltd. %d\",\"%d Harbour Road\",\"Halifax\",\"Nova Scotia\",\"B3H 1A1\",\"%s\"\r\n",
      i % 100, i, i % 997, (i % 3 ? "Fragile, this side up" : "Leave at the back door")
}' >"$BENCH_DIR/ship.shp"
log="$BENCH_DIR/ship.shp"
cat "$log" >/dev/null

now() { echo "$EPOCHREALTIME"; }
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
wall() {
  local start=$EPOCHREALTIME
  "$@" >"${out:-/dev/null}"
  since "$start"
}
# Polls the screen until it shows the text, for up to 120 s.
wait_screen() {
  for _ in $(seq 24000); do
    tmx capture-pane -p | grep -qF "$1" && return 0
    sleep 0.005
  done
  bench_die "the screen never showed: $1"
}

tmx send-keys C-a
wait_screen "Shipping Log Maintance"
view=() wc=() print=() csv=() cat=()
for _ in $(seq "$runs"); do
  # Each timed run starts with what the one before left for the disk written, so that writeback
  # slows neither a task nor its floor.
  sync
  start=$(now)
  tmx send-keys v
  wait_screen "Total Number of Records  $records"
  view+=("$(since "$start")")
  tmx send-keys q
  wait_screen "Shipping Log Maintance"
  wc+=("$(wall wc -l "$log")")

  rm -f "$BENCH_DIR/p.prn"
  sync
  start=$(now)
  tmx send-keys p
  # The printout ends with the code that cancels condensed print.
  for _ in $(seq 60000); do
    [[ -s $BENCH_DIR/p.prn && $(tail -c 1 "$BENCH_DIR/p.prn" | od -An -tx1) == " 12" ]] && break
    sleep 0.005
  done
  print+=("$(since "$start")")
  wait_screen "Shipping Log Maintance"
  rm -f "$BENCH_DIR/out.csv"
  sync
  csv+=("$(cd "$BENCH_DIR" && out="$BENCH_DIR/out.csv" wall "$parvelt" --log-csv)")
  rm -f "$BENCH_DIR/out.cat"
  sync
  cat+=("$(out="$BENCH_DIR/out.cat" wall cat "$log")")
  rm -f "$BENCH_DIR/out.csv" "$BENCH_DIR/out.cat"
done
mv=$(median "${view[@]}") mw=$(median "${wc[@]}") mp=$(median "${print[@]}")
mc=$(median "${csv[@]}") mk=$(median "${cat[@]}")
echo "real program in tmux, $records records ($(stat -c %s "$log") bytes), $(nproc) cores," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs runs taken in turn"
echo "viewer open and count: ${mv}s   wc -l: ${mw}s   ratio $(ratio "$mv" "$mw")"
echo "--log-csv > file:      ${mc}s   cat > file: ${mk}s   ratio $(ratio "$mc" "$mk")"
echo "printout to a file:    ${mp}s   --log-csv > file: ${mc}s   ratio $(ratio "$mp" "$mc")"
