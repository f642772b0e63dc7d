#!/usr/bin/env bash
# The log printout of a large log to a printer file by the real program in tmux: the bytes it
# sends to the terminal meanwhile (goal: under 2 MB; the screen goes out at most once a frame),
# and its time against the same printout with no screen at all (bench/viewer print, the program on
# a terminal that shows nothing; goal: under 1.2 times).
#
#   bash bench/printout_screen.sh [BUILD_DIR] [RECORDS]     (defaults: build, 1000000)
set -eu
source "$(dirname "$0")/tmux_lib.bash"
build=${1:-build}
records=${2:-1000000}
cmake --build "$build" --target viewer >/dev/null
start_program "$build"
wait_for_menu
make_log() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++)
      printf "\"12-14-1990\",\"09:05:27\",\"%d\",\"Northern Supply Ltd. %d\",\"45 Harbour Road\",\"Halifax\",\"Nova Scotia\",\"B3H 1A1\",\"Fragile, this side up\"\r\n", i % 100, i
  }'
}
make_log "$records" >"$BENCH_DIR/ship.shp"
mkdir "$BENCH_DIR/noscreen"
cp "$BENCH_DIR/ship.shp" "$BENCH_DIR/noscreen/ship.shp"
out="$BENCH_DIR/out.log"
: >"$out"
tmx pipe-pane -o "cat >> '$out'"
tmx send-keys C-a
for _ in $(seq 200); do
  tmx capture-pane -p | grep -q "Shipping Log Maintance" && break
  sleep 0.05
done
# The machine's other work moves single runs by 20% and more: the two sides run in turn, RUNS
# times each, and the medians are compared.
runs=${RUNS:-3}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
screen_all=() plain_all=() bytes_all=()
for _ in $(seq "$runs"); do
  rm -f "$BENCH_DIR/p.prn" "$BENCH_DIR/noscreen/printout.prn"
  before=$(stat -c %s "$out")
  start=$(date +%s.%N)
  tmx send-keys p
  # The printout has begun once row 1 shows a record, and ends when the menu is back.
  for _ in $(seq 2000); do
    [[ $(tmx capture-pane -p | head -1) == "Label No."* ]] && break
    sleep 0.01
  done
  for _ in $(seq 30000); do
    tmx capture-pane -p | grep -q "Shipping Log Maintance" && break
    sleep 0.02
  done
  end=$(date +%s.%N)
  sleep 0.2
  bytes_all+=($(($(stat -c %s "$out") - before)))
  screen_all+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')")
  printed=$(stat -c %s "$BENCH_DIR/p.prn")
  plain_all+=("$("$build/viewer" print "$BENCH_DIR/noscreen" | awk '$1 == "print" { print $2 }')")
done
bytes=$(printf '%s\n' "${bytes_all[@]}" | sort -n | tail -1)
screen_s=$(printf '%s\n' "${screen_all[@]}" | median)
plain_s=$(printf '%s\n' "${plain_all[@]}" | median)
echo "printout_screen: $records records ($printed bytes printed): at most ${bytes} bytes to the" \
     "terminal (goal < 2000000); median of $runs: ${screen_s}s with the screen (${screen_all[*]})," \
     "${plain_s}s without (${plain_all[*]})," \
     "ratio $(awk -v a="$screen_s" -v b="$plain_s" 'BEGIN { printf "%.2f", a / b }') (goal < 1.2)"
