#!/bin/sh
# The leftover check finds a process a test started, names it, kills it and fails; with nothing
# left it passes. Usage: programs_left_test.sh CHECK_SCRIPT
check=$1
build=$(mktemp -d) || exit 2
env PARVELT_TEST_BUILD="$build" sleep 300 &
pid=$!
trap 'kill "$pid" 2>/dev/null; rmdir "$build"' EXIT
# The check reads the environment of the exec'd sleep, so wait for the exec.
tries=0
until [ "$(readlink /proc/$pid/exe 2>/dev/null)" = "$(command -v sleep | xargs readlink -f)" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 2000 ] || { echo "sleep did not start"; exit 1; }
  sleep 0.01
done
said=$(sh "$check" "$build" 2>&1) && { echo "the check passed with pid $pid left: $said"; exit 1; }
case "$said" in
  *"still running: pid $pid, "*"sleep 300"*) ;;
  *) echo "the check did not name pid $pid: $said"; exit 1 ;;
esac
wait "$pid"
[ $? -eq 137 ] || { echo "pid $pid was not killed"; exit 1; }
sh "$check" "$build" || { echo "the check failed with nothing left"; exit 1; }
