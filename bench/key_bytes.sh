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
# Bytes sent in the 300 ms after a key pressed 150 ms after a tick.
key_bytes() {
  await_tick
  sleep 0.15
  local before
  before=$(size)
  tmx send-keys "$1"
  sleep 0.3
  echo $(( $(size) - before ))
}
results=()
for _ in 1 2 3 4 5; do results+=("$(key_bytes x)"); done
sorted=$(printf '%s\n' "${results[@]}" | sort -n | tr '\n' ' ')
median=$(printf '%s\n' "${results[@]}" | sort -n | sed -n 3p)
# F9 changes the status row: a check that keys reach the program and their output the log.
f9=$(key_bytes F9)
key_bytes F9 >/dev/null
echo "key_bytes: clock tick ${tick_bytes} bytes; key 'x' at the menu ${median} bytes" \
     "(5 runs: ${sorted% }) (goal < 100 bytes); F9 for comparison ${f9} bytes"
