#!/bin/sh
# The leftover check finds a process a test started, names it, kills it and fails; with nothing
# left it passes; and a program of the build that the user started (no mark of the tests, as from
# make run in another terminal) is left running. Usage: programs_left_test.sh CHECK_SCRIPT
check=$1
build=$(mktemp -d) || exit 2
cp "$(command -v sleep | xargs readlink -f)" "$build/parvelt" || exit 2
env -u PARVELT_TEST_BUILD "$build/parvelt" 300 &
users=$!
env PARVELT_TEST_BUILD="$build" sleep 300 &
pid=$!
trap 'kill "$pid" "$users" 2>/dev/null; rm -f "$build/parvelt"; rmdir "$build"' EXIT
# The check reads the exe and environment of the exec'd programs, so wait for both execs.
tries=0
until [ "$(readlink /proc/$pid/exe 2>/dev/null)" = "$(command -v sleep | xargs readlink -f)" ] &&
      [ "$(readlink /proc/$users/exe 2>/dev/null)" = "$build/parvelt" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 2000 ] || { echo "sleep did not start"; exit 1; }
  sleep 0.01
done
said=$(sh "$check" "$build" 2>&1) && { echo "the check passed with pid $pid left: $said"; exit 1; }
case "$said" in
  *"still running: pid $pid, "*"sleep 300"*) ;;
  *) echo "the check did not name pid $pid: $said"; exit 1 ;;
esac
case "$said" in
  *"pid $users,"*) echo "the check named the user's program, pid $users: $said"; exit 1 ;;
esac
wait "$pid"
[ $? -eq 137 ] || { echo "pid $pid was not killed"; exit 1; }
kill -0 "$users" 2>/dev/null || { echo "the user's program, pid $users, was killed"; exit 1; }
sh "$check" "$build" || { echo "the check failed with only the user's program running"; exit 1; }
kill -0 "$users" 2>/dev/null || { echo "the user's program, pid $users, was killed"; exit 1; }
