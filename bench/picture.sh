#!/bin/sh
# Times --svg against the same conversion without it on seeded nets: for
# each size the median wall time, the median processor time (user and
# system) and the peak resident memory of runs alternating between the two, with the sizes of the document and the
# picture, and checks that the documents of the two are the same.
#   bench/picture.sh [--sizes "10000 100000"] [--runs R] [--binary BINARY]
# R runs of each (default 3) at the smaller sizes, one at N = 100,000 and
# above, which takes about 30 s and 5 GiB. Without --binary a Release
# binary is built in BENCH_BUILD_DIR (default build-bench); the nets are
# written below it once.
set -eu
cd "$(dirname "$0")/.."
build="${BENCH_BUILD_DIR:-build-bench}"
sizes="10000 100000"
runs=3
binary=
while [ "$#" -gt 0 ]; do
  case "$1" in
    --sizes) sizes="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --binary) binary="$(realpath "$2")"; shift 2 ;;
    *) echo "usage: $0 [--sizes SIZES] [--runs R] [--binary BINARY]" >&2; exit 2 ;;
  esac
done
[ -x /usr/bin/time ] || { echo "bench/picture.sh needs /usr/bin/time (Debian package time)" >&2; exit 1; }
if [ -z "$binary" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target nek2travix >/dev/null
  binary="$(realpath "$build/nek2travix")"
fi
work="$build/bench-work/picture"
mkdir -p "$work/plain" "$work/drawn"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs the binary in a directory, appending "wall-seconds kilobytes
# processor-seconds" to a file.
timed_run() {
  (cd "$1" && /usr/bin/time -f "%e %M %U %S" -o time.out "$binary" $3 net.nek >/dev/null 2>stderr.out) &&
    awk '{ print $1, $2, $3 + $4 }' "$1/time.out" >>"$2"
}

printf '%7s %9s %9s %8s %8s %6s %8s %8s %6s %9s %9s\n' N doc_MB svg_MB plain_s svg_s ratio \
  plain_cpu svg_cpu ratio plain_MiB svg_MiB
for nodes in $sizes; do
  net="$work/net$nodes.nek"
  [ -f "$net" ] || python3 bench/generate_net.py --nodes "$nodes" "$net"
  cp "$net" "$work/plain/net.nek"
  cp "$net" "$work/drawn/net.nek"
  count=$runs
  [ "$nodes" -lt 100000 ] || count=1
  : >"$work/plain.times"
  : >"$work/drawn.times"
  i=0
  while [ "$i" -lt "$count" ]; do
    timed_run "$work/plain" "$work/plain.times" ""
    timed_run "$work/drawn" "$work/drawn.times" "--svg"
    i=$((i + 1))
  done
  cmp -s "$work/plain/net.nek.tvnek" "$work/drawn/net.nek.tvnek" ||
    { echo "the documents of N = $nodes differ" >&2; exit 1; }
  plain=$(cut -d' ' -f1 "$work/plain.times" | median)
  drawn=$(cut -d' ' -f1 "$work/drawn.times" | median)
  plain_peak=$(cut -d' ' -f2 "$work/plain.times" | median)
  drawn_peak=$(cut -d' ' -f2 "$work/drawn.times" | median)
  plain_cpu=$(cut -d' ' -f3 "$work/plain.times" | median)
  drawn_cpu=$(cut -d' ' -f3 "$work/drawn.times" | median)
  document=$(stat -c %s "$work/drawn/net.nek.tvnek")
  picture=$(stat -c %s "$work/drawn/net.nek.svg")
  awk -v n="$nodes" -v d="$document" -v p="$picture" -v a="$plain" -v b="$drawn" \
    -v ca="$plain_cpu" -v cb="$drawn_cpu" -v pa="$plain_peak" -v pb="$drawn_peak" 'BEGIN {
      printf "%7d %9.1f %9.1f %8.2f %8.2f %5.3fx %8.2f %8.2f %5.3fx %9.0f %9.0f\n",
        n, d / 1e6, p / 1e6, a, b, b / a, ca, cb, cb / ca, pa / 1024, pb / 1024 }'
  rm -f "$work/plain/net.nek.tvnek" "$work/drawn/net.nek.tvnek" "$work/drawn/net.nek.svg"
done
