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
usage="$0 [--nodes N] [--count COUNT] [--runs R] [--binary BINARY]"
. bench/batch.sh
processors="$(nproc)"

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
# shellcheck disable=SC2086
rounds $labels

for label in j1 j4 jN; do
  cmp -s out.without-j "out.$label" || { echo "console output of $label differs" >&2; exit 1; }
done
sort out.without-j >sorted.without-j
sort out.xargs | cmp -s sorted.without-j - || { echo "console lines of xargs differ" >&2; exit 1; }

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
  medians "$label"
  echo "| \`$name\` | $wall | $cpu |"
done
echo "console output identical in every run ($(wc -l <out.without-j) lines)"
