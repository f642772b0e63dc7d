#!/usr/bin/env bash
# The data path against its floor on the same file, in one run: the viewer's count, the viewer's
# B at the last record, the CSV export to a file and to /dev/null, the printout to a file, and
# what writing the printout's bytes costs the machine by itself.
#
#   bash bench/data_path.sh [BUILD_DIR]       (RUNS, default 5: runs of each, taken in turn)
#
# Each row runs the task and its floor alternately, RUNS times each, and gives the medians and
# their ratio. The viewer's and the printout's times are taken inside the bench program (bench/
# viewer.cpp: a fake clock, a terminal that hands over a key whenever one is waited for); the
# others, and every floor, are the wall time of the whole process. Logs of 1,000,000 and
# 5,000,000 records (field lengths varied) are made in a fresh folder under /tmp and deleted
# afterwards; the page cache is warm, and each run starts with the dirty pages of the one before
# written (sync).
set -euo pipefail

build=$(realpath -m "${1:-build}")
runs=${RUNS:-5}
cmake --build "$build" --target viewer parvelt >/dev/null
bench="$build/viewer"
parvelt="$build/parvelt"

work=$(mktemp -d /tmp/parvelt-data-XXXXXX)
trap 'rm -rf "$work"' EXIT

make_log() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++)
      printf "\"12-14-1990\",\"09:05:27\",\"%d\",\"Northern Supply Ltd. %d\",\"%d Harbour Road\",\"%s\",\"Nova Scotia\",\"B3H 1A1\",\"%s\"\r\n",
        i % 100, i, i % 997, substr("Halifax Dartmouth Bedford Sackville", 1 + i % 20, 1 + i % 15),
        (i % 3 ? "Fragile, this side up" : "Leave at the back door")
  }'
}
for records in 1000000 5000000; do
  mkdir -p "$work/$records"
  make_log "$records" >"$work/$records/ship.shp"
  cat "$work/$records/ship.shp" >/dev/null
done

# The wall time of a command, in seconds, its output to $out (default /dev/null).
wall() {
  local start=$EPOCHREALTIME
  "$@" >"${out:-/dev/null}"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }'
}
# A phase time the bench program prints: bench_phase PHASE MODE DIR
bench_phase() { "$bench" "$2" "$3" | awk -v k="$1" '$1 == k { print $2 }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start;" \
  "medians of $runs runs taken in turn"
printf '%-40s %10s %-24s %10s %7s %s\n' task now floor "" ratio goal

# row TASK GOAL FLOOR_NAME: runs task_cmd and floor_cmd (functions) in turn.
row() {
  local task=$1 goal=$2 floor_name=$3 t=() f=()
  for _ in $(seq "$runs"); do
    # What the run before left for the disk is written first, so its writeback slows neither.
    sync
    t+=("$(task_cmd)")
    sync
    f+=("$(floor_cmd)")
  done
  local mt mf
  mt=$(median "${t[@]}")
  mf=$(median "${f[@]}")
  printf '%-40s %9.4fs %-24s %9.4fs %6sx %s\n' "$task" "$mt" "$floor_name" "$mf" "$(ratio "$mt" "$mf")" "$goal"
}

for records in 1000000 5000000; do
  dir="$work/$records"
  task_cmd() { bench_phase count_and_first count "$dir"; }
  floor_cmd() { wall wc -l "$dir/ship.shp"; }
  row "viewer: open and count, $records" "1.5x" "wc -l"
done

dir="$work/1000000"
backs=()
for _ in $(seq "$runs"); do backs+=("$(bench_phase back_at_last view "$dir")"); done
printf '%-40s %9.4fs %-24s %10s %7s %s\n' "viewer: B at the last of 1000000" "$(median "${backs[@]}")" \
  "(one record)" "" "" "under 5 ms"

# The export of $dir's log into a file, the task of one row and the floor of the printout's.
export_to_file() { (cd "$dir" && rm -f "$work/out.csv" && out=$work/out.csv wall "$parvelt" --log-csv); }
task_cmd() { export_to_file; }
floor_cmd() { rm -f "$work/out.cat" && out=$work/out.cat wall cat "$dir/ship.shp"; }
row "--log-csv > file, 1000000" "2x" "cat > file"
rm -f "$work/out.csv" "$work/out.cat"

task_cmd() { (cd "$dir" && wall "$parvelt" --log-csv); }
floor_cmd() { wall wc -l "$dir/ship.shp"; }
row "--log-csv > /dev/null, 1000000" "10x" "wc -l"

task_cmd() { rm -f "$dir/printout.prn" && bench_phase print print "$dir"; }
floor_cmd() { export_to_file; }
row "log printout to a file, 1000000" "1.5x" "--log-csv > file"
# The printout writes twice the bytes the export does: the copy of what it writes is its own floor.
mv "$dir/printout.prn" "$work/printout.ref"
floor_cmd() { rm -f "$work/out.cat" && out=$work/out.cat wall cat "$work/printout.ref"; }
row "log printout to a file, 1000000" "(its floor)" "cat of its output > file"
# What any printout pays before it does any work: its bytes written from memory (dd from
# /dev/zero, a block of 1 MiB over and over), against the export, in the export row's terms. A
# figure near 1.5 here leaves the printout row no room.
bytes=$(stat -c %s "$work/printout.ref")
task_cmd() {
  rm -f "$work/out.dd" &&
    wall dd if=/dev/zero of="$work/out.dd" bs=1M count="$bytes" iflag=count_bytes status=none
}
floor_cmd() { export_to_file; }
row "bare write of the printout's bytes" "(the row's floor)" "--log-csv > file"
rm -f "$dir/printout.prn" "$work/out.csv" "$work/out.cat" "$work/out.dd" "$work/printout.ref"

# The outputs: the CSV as Python's csv module writes the log's records, the peak memory at 5M.
python3 - "$dir/ship.shp" <(cd "$dir" && "$parvelt" --log-csv) <<'PY'
import csv, io, sys
want = io.StringIO(newline='')
w = csv.writer(want, lineterminator='\r\n')
w.writerow(['date', 'time', 'labels', 'company', 'address', 'city', 'province_state_country', 'postal_zip', 'comment'])
with open(sys.argv[1], 'rb') as log:
    for line in log:
        f = line.rstrip(b'\r\n')[1:-1].decode('cp437').split('","')
        m, d, y = f[0].split('-')
        w.writerow([f'{y}-{m}-{d}'] + f[1:])
got = open(sys.argv[2], 'rb').read()
print('CSV against the csv module:', 'byte-identical' if got == want.getvalue().encode() else 'DIFFERENT')
PY
echo "peak memory at 5000000 records: viewer $(bench_phase peak_kb count "$work/5000000") kB," \
  "printout $(rm -f "$work/5000000/printout.prn"; bench_phase peak_kb print "$work/5000000") kB"
