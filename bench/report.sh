#!/bin/sh
# Times --report on a batch of COUNT small nets (default 10,000, N = 10
# each, with --svg): the run with and without the page, the page's size,
# and how long a headless browser takes to open the page and run its
# script, and how many pictures it loaded for the view (the page loads the
# others as they are scrolled near).
#   bench/report.sh [--count COUNT] [--binary BINARY]
# Without --binary a Release binary is built in BENCH_BUILD_DIR (default
# build-bench). Needs chromium-headless-shell and /usr/bin/time.
set -eu
cd "$(dirname "$0")/.."
build="${BENCH_BUILD_DIR:-build-bench}"
count=10000
binary=
while [ "$#" -gt 0 ]; do
  case "$1" in
    --count) count="$2"; shift 2 ;;
    --binary) binary="$(realpath "$2")"; shift 2 ;;
    *) echo "usage: $0 [--count COUNT] [--binary BINARY]" >&2; exit 2 ;;
  esac
done
if [ -z "$binary" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target nek2travix >/dev/null
  binary="$(realpath "$build/nek2travix")"
fi
work="$(realpath "$build")/bench-work/report"
rm -rf "$work"
mkdir -p "$work"
python3 bench/generate_net.py --nodes 10 --batch "$count" "$work/nets"

timed() {
  /usr/bin/time -f "%e" -o "$work/time.out" "$@" >/dev/null 2>&1 || true
  cat "$work/time.out"
}

cd "$work"
without=$(timed "$binary" -q -j 0 --svg 'nets/*.nek')
with=$(timed "$binary" -q -j 0 --svg --report=run.html 'nets/*.nek')
rows=$(grep -c '^<tr data-status' run.html)
bytes=$(wc -c <run.html)
browse() {
  chromium-headless-shell --no-sandbox --disable-gpu --window-size=1200,800 \
    --run-all-compositor-stages-before-draw --dump-dom "file://$work/run.html" 2>/dev/null
}
start=$(date +%s.%N)
browse >dom.html
browser=$(awk -v start="$start" -v end="$(date +%s.%N)" 'BEGIN { printf "%.2f", end - start }')
shown=$(grep -o '[0-9]* of [0-9]* files shown' dom.html || echo "script did not run")
loaded=$(grep -o ' src="' dom.html | wc -l)
printf '%8s %10s %8s %10s %10s %10s %8s  %s\n' files page_bytes rows without_s with_s browser_s loaded script
printf '%8s %10s %8s %10s %10s %10s %8s  %s\n' "$count" "$bytes" "$rows" "$without" "$with" "$browser" \
  "$loaded" "$shown"
