#!/bin/sh
# Runs the archive example of the manual over a tree of COUNT generated nets
# of N nodes in nested folders (default 2,000 of N = 200), first on a tree
# never converted and then again with nothing changed, and prints both wall
# times, what each log says and their ratio; the rerun with -u should
# convert nothing and take under a tenth of the first run's time.
#   bench/archive.sh BINARY [N [COUNT]]
set -eu
if [ $# -lt 1 ]; then
  echo "usage: $0 BINARY [N [COUNT]]" >&2
  exit 2
fi
binary="$(realpath "$1")"
nodes="${2:-200}"
count="${3:-2000}"
cd "$(dirname "$0")/.."
work="${BENCH_BUILD_DIR:-build-bench}/bench-work/archive-$count-of-$nodes"
if [ ! -d "$work/nets" ]; then
  mkdir -p "$work/nets"
  # Ten folders of ten folders each hold their share of the nets.
  python3 bench/generate_net.py --nodes "$nodes" --batch "$count" "$work/flat" >/dev/null
  i=0
  for net in "$work"/flat/*.nek; do
    folder="$work/nets/d$((i % 10))/e$((i / 10 % 10))"
    mkdir -p "$folder"
    mv "$net" "$folder/"
    i=$((i + 1))
  done
  rmdir "$work/flat"
fi
rm -rf "$work/converted" "$work"/run*.jsonl

now() { date +%s.%N; }

# Runs the example in the tree; prints its wall time.
run_example() (
  cd "$work"
  started=$(now)
  status=0
  "$binary" -j 0 -u -o converted --log "$1" 'nets/*.nek' >/dev/null 2>&1 || status=$?
  echo "$(now) - $started" | bc
  [ $status -eq 0 ] || echo "status $status" >&2
)

# The summary line of a log, without its keys' quotes.
summary_of() {
  tail -n 1 "$work/$1" | tr -d '"{}'
}

first=$(run_example run1.jsonl)
again=$(run_example run2.jsonl)
echo "$count nets of N = $nodes, $(nproc) processors; $(uptime)"
echo "| run | wall s | log summary |"
echo "|---|---:|---|"
echo "| first | $first | $(summary_of run1.jsonl) |"
echo "| again with -u | $again | $(summary_of run2.jsonl) |"
echo "again / first: $(echo "scale=3; $again / $first" | bc) (target under 0.1)"
