#!/bin/sh
# Times one call over 4,000 tiny nets (N = 10) with -j 15 and with -j 4000,
# one job per file, and prints the median wall times of 3 runs and their
# ratio (target: -j 4000 at most 3 times -j 15). An uncounted first run of
# each checks that both print the same 4,000 console lines. Timed with
# hyperfine when it is installed, else with date +%s.%N in alternating
# rounds; one second's pause before each timed run.
#   bench/jobs_scale.sh BINARY
# The nets are written once below BENCH_BUILD_DIR (default build-bench).
set -eu
if [ "$#" -ne 1 ]; then
  echo "usage: $0 BINARY" >&2
  exit 2
fi
binary="$(realpath "$1")"
cd "$(dirname "$0")/.."
count=4000
runs=3
jobs_list="15 $count"
work="${BENCH_BUILD_DIR:-build-bench}/bench-work/scale-$count-of-10"
if [ ! -f "$work/complete" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  python3 bench/generate_net.py --nodes 10 --batch "$count" "$work/nets"
  touch "$work/complete"
fi
cd "$work"
rm -f out.* times.*

for jobs in $jobs_list; do
  status=0
  "$binary" -j "$jobs" 'nets/*.nek' >"out.$jobs" || status=$?
  if [ $status -ne 0 ]; then echo "-j $jobs ended with status $status" >&2; exit 1; fi
done
lines="$(wc -l <out.15)"
if [ "$lines" -ne "$count" ] || ! cmp -s out.15 "out.$count"; then
  echo "console output of -j 15 ($lines lines) and -j $count differ" >&2
  exit 1
fi

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if command -v hyperfine >/dev/null; then
  timer="hyperfine, $runs runs"
  set --
  for jobs in $jobs_list; do
    set -- "$@" --command-name "$jobs" "'$binary' -j $jobs 'nets/*.nek'"
  done
  hyperfine --runs "$runs" --prepare "sleep 1" --style none --export-json times.json "$@" >/dev/null
  # The results come in the order of the commands.
  python3 -c '
import json, sys
results = json.load(open("times.json"))["results"]
for jobs, result in zip(sys.argv[1:], results):
    with open("times." + jobs, "w") as out:
        out.write("%.3f\n" % result["median"])
' $jobs_list
else
  timer="date +%s.%N, $runs alternating rounds"
  round=1
  while [ $round -le $runs ]; do
    for jobs in $jobs_list; do
      sleep 1  # the processes of the run before have all gone
      start="$(date +%s.%N)"
      "$binary" -j "$jobs" 'nets/*.nek' >/dev/null
      end="$(date +%s.%N)"
      awk -v start="$start" -v end="$end" 'BEGIN { printf "%.3f\n", end - start }' >>"times.$jobs"
    done
    round=$((round + 1))
  done
fi

echo "$count nets of N = 10, $(nproc) processors, median wall time ($timer); $(uptime)"
echo "| run | wall s |"
echo "|---|---:|"
for jobs in $jobs_list; do
  echo "| \`nek2travix -j $jobs 'nets/*.nek'\` | $(median <"times.$jobs") |"
done
awk -v few="$(median <times.15)" -v many="$(median <"times.$count")" -v count="$count" 'BEGIN {
  ratio = many / few
  printf "-j %d / -j 15: %.2f (target at most 3: %s)\n", count, ratio, ratio <= 3 ? "met" : "not met"
}'
