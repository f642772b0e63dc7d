#!/usr/bin/env bash
# Bytes the program sends to the terminal at the main menu: for one clock tick, and for a key
# that changes nothing ('x': the menu is cleared and drawn again). The key is pressed just after
# a tick so that no tick falls into the 300 ms it is given. Goal: under 100 bytes for the key.
set -eu
source "$(dirname "$0")/tmux_lib.bash"
start_program "${1:-build}"
wait_for_menu
log="$BENCH_DIR/out.log"
: >"$log"
tmx pipe-pane -o "cat >> '$log'"
size() { stat -c %s "$log"; }
# Waits until the clock's next repaint has reached the log.
await_tick() {
  local before
  before=$(size)
  for _ in $(seq 300); do
    [[ $(size) != "$before" ]] && return 0
    sleep 0.01
  done
  bench_die "no clock tick within 3 s"
}
await_tick
ticks=5 start=$(size)
for _ in $(seq $ticks); do await_tick; done
sleep 0.1
tick_bytes=$(( ($(size) - start) / ticks ))
results=()
for _ in 1 2 3 4 5; do
  await_tick
  sleep 0.15
  before=$(size)
  tmx send-keys x
  sleep 0.3
  results+=($(( $(size) - before )))
done
sorted=$(printf '%s\n' "${results[@]}" | sort -n | tr '\n' ' ')
median=$(printf '%s\n' "${results[@]}" | sort -n | sed -n 3p)
echo "key_bytes: clock tick ${tick_bytes} bytes; key 'x' at the menu ${median} bytes" \
     "(median of 5: ${sorted% }) (goal < 100 bytes)"
