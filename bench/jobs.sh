#!/bin/sh
# Times one batch of small nets (5,000 nets of N = 10 by default) converted
# by one call without -j, with -j 1, -j 4 and one job per processor, and by
# the xargs recipe of the README, in alternating rounds; prints the median
# wall and processor times and checks that every run printed the same
# console lines (the xargs runs in another order, so those are compared
# sorted).
#   bench/jobs.sh [--nodes N] [--count COUNT] [--runs R] [--binary BINARY]
# Without --binary a Release binary is built in BENCH_BUILD_DIR (default
# build-bench); the nets are written below it once.
set -eu
cd "$(dirname "$0")/.."
build="${BENCH_BUILD_DIR:-build-bench}"
nodes=10
count=5000
runs=5
binary=
while [ "$#" -gt 0 ]; do
  case "$1" in
    --nodes) nodes="$2"; shift 2 ;;
    --count) count="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --binary) binary="$(realpath "$2")"; shift 2 ;;
    *) echo "usage: $0 [--nodes N] [--count COUNT] [--runs R] [--binary BINARY]" >&2; exit 2 ;;
  esac
done
[ -x /usr/bin/time ] || { echo "bench/jobs.sh needs /usr/bin/time (Debian package time)" >&2; exit 1; }
if [ -z "$binary" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target nek2travix >/dev/null
  binary="$(realpath "$build/nek2travix")"
fi

work="$build/bench-work/jobs-$count-of-$nodes"
if [ ! -f "$work/complete" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  python3 bench/generate_net.py --nodes "$nodes" --batch "$count" "$work/nets"
  touch "$work/complete"
fi
cd "$work"
processors="$(nproc)"

# One run of a variant: its console output in out.LABEL, its times appended
# to times.LABEL as "wall user system".
run() {
  label="$1"
  shift
  /usr/bin/time -f "%e %U %S" -o time.last "$@" >"out.$label" || [ "$?" -eq 1 ]
  cat time.last >>"times.$label"
}

variant() {
  case "$1" in
    without-j) run "$1" "$binary" 'nets/*.nek' ;;
    j1) run "$1" "$binary" -j 1 'nets/*.nek' ;;
    j4) run "$1" "$binary" -j 4 'nets/*.nek' ;;
    jN) run "$1" "$binary" -j "$processors" 'nets/*.nek' ;;
    xargs) run "$1" sh -c 'find nets -name "*.nek" -print0 |
                             xargs -0 -n 100 -P"$(nproc)" "$0"' "$binary" ;;
  esac
}

labels="without-j j1 j4 jN xargs"
rm -f times.*
for label in $labels; do variant "$label"; done  # warm-up, not counted
rm -f times.*
round=1
while [ "$round" -le "$runs" ]; do
  for label in $labels; do variant "$label"; done
  round=$((round + 1))
done

for label in j1 j4 jN; do
  cmp -s out.without-j "out.$label" || { echo "console output of $label differs" >&2; exit 1; }
done
sort out.without-j >sorted.without-j
sort out.xargs | cmp -s sorted.without-j - || { echo "console lines of xargs differ" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$count nets of N = $nodes, $processors processors, median of $runs runs; $(uptime)"
echo "| run | wall s | user + system s |"
echo "|---|---:|---:|"
for label in $labels; do
  case "$label" in
    without-j) name="nek2travix 'nets/*.nek'" ;;
    j1) name="nek2travix -j 1 'nets/*.nek'" ;;
    j4) name="nek2travix -j 4 'nets/*.nek'" ;;
    jN) name="nek2travix -j $processors 'nets/*.nek'" ;;
    xargs) name="find | xargs -n 100 -P$processors nek2travix" ;;
  esac
  wall="$(awk '{ print $1 }' "times.$label" | median)"
  cpu="$(awk '{ print $2 + $3 }' "times.$label" | median)"
  echo "| \`$name\` | $wall | $cpu |"
done
echo "console output identical in every run ($(wc -l <out.without-j) lines)"
