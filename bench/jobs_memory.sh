#!/bin/sh
# Runs BINARY -j 0 over COUNT nets of N nodes (8 of N = 100,000 by default,
# each about 30 s and 4.7 GiB alone) and samples every 100 ms the summed
# resident memory (VmRSS) of the parent and all its children. Prints
# MemAvailable at the start and at its lowest during the run, the peak of
# the sum, the most processes seen, the documents written, the wall time
# and the exit status.
#   bench/jobs_memory.sh BINARY [N [COUNT]]
# The nets are written once below BENCH_BUILD_DIR (default build-bench);
# the documents are removed after they are counted.
set -eu
if [ "$#" -lt 1 ] || [ "$#" -gt 3 ]; then
  echo "usage: $0 BINARY [N [COUNT]]" >&2
  exit 2
fi
binary="$(realpath "$1")"
nodes="${2:-100000}"
count="${3:-8}"
cd "$(dirname "$0")/.."
work="${BENCH_BUILD_DIR:-build-bench}/bench-work/memory-$count-of-$nodes"
if [ ! -f "$work/complete" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  python3 bench/generate_net.py --nodes "$nodes" --batch "$count" "$work/nets"
  touch "$work/complete"
fi
cd "$work"
clean() { find nets \( -name '*.tvnek' -o -name '.nek2travix-*' \) -exec rm -f {} +; }
clean

pid=
end_run() {
  if [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$binary" ]; then
    for child in $(pgrep -P "$pid"); do kill -KILL "$child" 2>/dev/null || true; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
}
trap end_run EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

running() {
  state="$(sed -n 's/^.*) \(.\).*$/\1/p' "/proc/$1/stat" 2>/dev/null || true)"
  [ -n "$state" ] && [ "$state" != Z ]
}
available() { awk '/^MemAvailable:/ { print $2 }' /proc/meminfo; }

available_at_start="$(available)"
lowest_available=$available_at_start
peak=0
most=0
samples=0
start="$(date +%s.%N)"
"$binary" -j 0 ./nets/*.nek >console.out 2>console.err &
pid=$!
while running $pid; do
  children="$(pgrep -P $pid || true)"
  processes=1
  files="/proc/$pid/status"
  for child in $children; do
    files="$files /proc/$child/status"
    processes=$((processes + 1))
  done
  # shellcheck disable=SC2046,SC2086 # the two numbers become $1 and $2
  set -- $(cat /proc/meminfo $files 2>/dev/null |
           awk '/^MemAvailable:/ { available = $2 } /^VmRSS:/ { sum += $2 }
                END { print sum + 0, available }')
  [ "$1" -gt "$peak" ] && peak=$1
  [ "$2" -lt "$lowest_available" ] && lowest_available=$2
  [ $processes -gt $most ] && most=$processes
  samples=$((samples + 1))
  sleep 0.1
done
end="$(date +%s.%N)"
status=0
wait $pid || status=$?
pid=

documents="$(find nets -name '*.tvnek' | wc -l)"
temporary="$(find nets -name '.nek2travix-*' | wc -l)"
clean

mib() { awk -v kib="$1" 'BEGIN { printf "%.1f", kib / 1024 }'; }
echo "$binary -j 0 on $count nets of N = $nodes, $(nproc) processors; $(uptime)"
echo "| MemAvailable at start MiB | lowest MemAvailable MiB | peak summed RSS MiB | most processes | documents written | wall s | status |"
echo "|---:|---:|---:|---:|---:|---:|---:|"
echo "| $(mib "$available_at_start") | $(mib "$lowest_available") | $(mib "$peak") | $most | $documents of $count | $(awk -v start="$start" -v end="$end" 'BEGIN { printf "%.1f", end - start }') | $status |"
echo "$samples samples; $temporary temporary files left; $(wc -l <console.err) lines on standard error"
head -n 5 console.err
