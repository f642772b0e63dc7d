#!/usr/bin/env bash
# CPU used by the program while it sits at the main menu for 60 seconds (the clock ticks once a
# second). Goal: under 0.05 s.
set -eu
source "$(dirname "$0")/tmux_lib.bash"
seconds=${MENU_IDLE_SECONDS:-60}
start_program "${1:-build}"
wait_for_menu
pid=$(program_pid)
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }  # utime + stime
oncpu() { awk '{ print $1 }' "/proc/$pid/schedstat"; }     # nanoseconds on a CPU
t0=$(ticks) n0=$(oncpu)
sleep "$seconds"
t1=$(ticks) n1=$(oncpu)
hz=$(getconf CLK_TCK)
awk -v t="$((t1 - t0))" -v hz="$hz" -v ns="$((n1 - n0))" -v s="$seconds" 'BEGIN {
  printf "menu_idle: %d s at the main menu: utime+stime %.3f s, on CPU %.4f s (goal < 0.05 s)\n",
         s, t / hz, ns / 1e9 }'
