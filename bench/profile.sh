#!/bin/sh
# Profiles one conversion of a seeded net: the instructions summed by shared
# object (callgrind), and the heap at its peak split by owner (heaptrack).
#   bench/profile.sh [N] [cpu|heap|both]      N defaults to 100000
# NEK2TRAVIX=/path/to/binary profiles that binary instead of building one;
# PROFILE_LABEL names the result files (default current).
set -eu
cd "$(dirname "$0")/.."
nodes="${1:-100000}"
what="${2:-both}"
build="${BENCH_BUILD_DIR:-build-bench}"
label="${PROFILE_LABEL:-current}"
binary="${NEK2TRAVIX:-}"
if [ -z "$binary" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target nek2travix >/dev/null
  binary="$build/nek2travix"
fi
work="$build/bench-work/profile-$label"
mkdir -p "$work"
net="$work/net$nodes.nek"
[ -f "$net" ] || python3 bench/generate_net.py --nodes "$nodes" "$net"

if [ "$what" != heap ]; then
  out="$work/callgrind.$nodes.out"
  valgrind --tool=callgrind --callgrind-out-file="$out" "$binary" "$net" >/dev/null 2>"$work/callgrind.$nodes.log"
  echo "== instructions, N=$nodes, $label ($binary)"
  python3 bench/callgrind_split.py "$out" "$(basename "$binary")"
fi
if [ "$what" != cpu ]; then
  rm -f "$work/heaptrack.$nodes".*
  heaptrack -o "$work/heaptrack.$nodes" "$binary" "$net" >/dev/null 2>&1
  heaptrack_print -f "$work/heaptrack.$nodes.zst" -p 0 -a 0 -T 0 \
    -F "$work/heap-peak.$nodes.txt" --flamegraph-cost-type peak >"$work/heaptrack.$nodes.txt"
  echo "== heap, N=$nodes, $label ($binary)"
  grep -E "peak heap memory|peak RSS" "$work/heaptrack.$nodes.txt"
  python3 bench/heap_split.py "$work/heap-peak.$nodes.txt"
fi
