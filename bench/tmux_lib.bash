# Shared by the bench scripts: the program in a private tmux server (80 x 25, no status line) in
# a fresh temporary folder. Source it, then call start_program BUILD_DIR.

bench_die() { echo "$*" >&2; exit 1; }

start_program() {
  command -v tmux >/dev/null || bench_die "tmux is not installed"
  local bin
  bin=$(realpath "$1/parvelt") || bench_die "no program in $1 (run make build)"
  BENCH_DIR=$(mktemp -d "${TMPDIR:-/tmp}/parvelt-bench-XXXXXX")
  BENCH_SOCKET="parvelt-bench-$$"
  printf 'set -g status off\n' >"$BENCH_DIR/tmux.conf"
  trap 'tmux -L "$BENCH_SOCKET" kill-server 2>/dev/null; rm -rf "$BENCH_DIR"' EXIT
  tmx new-session -d -x 80 -y 25 -c "$BENCH_DIR" \
    "exec env -i PATH=/usr/bin:/bin TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 \
     PARVELT_PRINTER='$BENCH_DIR/p.prn' '$bin'" || bench_die "tmux did not start"
}

tmx() { tmux -L "$BENCH_SOCKET" -f "$BENCH_DIR/tmux.conf" "$@"; }

# The pane runs the program itself (exec), so the pane's process is the program.
program_pid() { tmx display-message -p '#{pane_pid}'; }

# Waits up to 20 s for the main menu, pressing a key at the start-up screen to cut its pause.
wait_for_menu() {
  local pressed=0
  for _ in $(seq 400); do
    local screen
    screen=$(tmx capture-pane -p)
    if [[ $screen == *"Shipping Label Main Menu"* && $screen == *"Package Numbering is"* ]]; then
      return 0
    fi
    if ((!pressed)) && [[ $screen == *"tractor fed labels"* ]]; then
      tmx send-keys x
      pressed=1
    fi
    sleep 0.05
  done
  bench_die "the main menu did not show"
}
