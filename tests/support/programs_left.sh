#!/bin/sh
# The last test of a ctest run: fails when a process that a test of this build started is still
# running. ctest gives every test PARVELT_TEST_BUILD=<build folder>, and all a test starts inherits
# it (the tmux rig passes it through its env -i), so that mark, not where a program lies, says
# whose it is: a program of build/ that the user started in another terminal (make run) is none of
# the tests' business and is left alone. Each one found is named, then killed, so that a failed run
# leaves nothing spinning. Usage: programs_left.sh BUILD
given=$1
build=$(cd "$given" && pwd -P) || exit 2
left=0
for proc in /proc/[0-9]*; do
  pid=${proc#/proc/}
  [ "$pid" = "$$" ] && continue
  exe=$(readlink "$proc/exe" 2>/dev/null) || continue
  tr '\0' '\n' <"$proc/environ" 2>/dev/null |
    grep -Fqx -e "PARVELT_TEST_BUILD=$given" -e "PARVELT_TEST_BUILD=$build" || continue
  echo "still running: pid $pid, $exe: $(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)" >&2
  left=$((left + 1))
  kill -KILL "$pid" 2>/dev/null
done
[ "$left" -eq 0 ] || { echo "$left process(es) of $build left running; killed" >&2; exit 1; }
echo "no process of $build left running"
