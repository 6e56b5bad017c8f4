# The common part of the benchmarks that time calls over one batch of small
# nets (jobs.sh, parallel_recipe.sh), sourced from the repository's top with
# the script's arguments and its usage line in $usage: the options
# --nodes N --count COUNT --runs R --binary BINARY, the binary (without
# --binary a Release build in BENCH_BUILD_DIR, default build-bench), the
# nets (written below it once, 5,000 of N = 10 by default) as the working
# directory, one timed run, the rounds of runs and the median.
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
    *) echo "usage: $usage" >&2; exit 2 ;;
  esac
done
[ -x /usr/bin/time ] || { echo "$0 needs /usr/bin/time (Debian package time)" >&2; exit 1; }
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

# One run of a variant: its console output in out.LABEL, its times appended
# to times.LABEL as "wall user system". Status 1 (a failed file) is taken.
run() {
  label="$1"
  shift
  /usr/bin/time -f "%e %U %S" -o time.last "$@" >"out.$label" || [ "$?" -eq 1 ]
  cat time.last >>"times.$label"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Sets wall and cpu (user + system) to the medians of a variant's times.
medians() {
  wall="$(awk '{ print $1 }' "times.$1" | median)"
  cpu="$(awk '{ print $2 + $3 }' "times.$1" | median)"
}

# Runs each variant named (by the script's variant function) once uncounted,
# then $runs times, taking turns.
rounds() {
  rm -f times.*
  for label in "$@"; do variant "$label"; done
  rm -f times.*
  round=1
  while [ "$round" -le "$runs" ]; do
    for label in "$@"; do variant "$label"; done
    round=$((round + 1))
  done
}
