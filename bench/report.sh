#!/bin/sh
# Times --report on a batch of COUNT small nets (default 10,000, N = 10
# each, with --svg): the run with and without the page, the page's size,
# how long a headless browser takes from the start of loading the page to
# the end of its script, and how many pictures it put in for the view (the
# page puts in the others as they are scrolled near).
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
# Each run writes its documents and pictures afresh, replacing none.
fresh_run() {
  find nets -name '*.tvnek' -delete -o -name '*.svg' -delete
  timed "$binary" -q -j 0 --svg "$@" 'nets/*.nek'
}
without=$(fresh_run)
with=$(fresh_run --report=run.html)
rows=$(grep -c '^<tr .*data-status' run.html)
bytes=$(wc -c <run.html)
# A copy of the page notes in its title when its script has run, in
# milliseconds from the start of the page's loading.
python3 - run.html timed.html <<'PYTHON'
import sys
page = open(sys.argv[1], encoding="utf-8").read()
page = page.replace("  loadNearView();\n})();",
                    "  loadNearView();\n  document.title = 'ready ' + Math.round(performance.now());\n})();")
open(sys.argv[2], "w", encoding="utf-8").write(page)
PYTHON
timeout 300 chromium-headless-shell --no-sandbox --disable-gpu --window-size=1200,800 \
  --run-all-compositor-stages-before-draw --dump-dom "file://$work/timed.html" 2>/dev/null >dom.html ||
  echo "the browser did not end within 300 s" >&2
ready=$(grep -o '<title>ready [0-9]*' dom.html | sed 's/.* //')
shown=$(grep -o '[0-9]* of [0-9]* files shown' dom.html || echo "script did not run")
loaded=$(grep -o '<img ' dom.html | wc -l)
printf '%8s %10s %8s %10s %10s %9s %8s  %s\n' files page_bytes rows without_s with_s ready_ms loaded script
printf '%8s %10s %8s %10s %10s %9s %8s  %s\n' "$count" "$bytes" "$rows" "$without" "$with" "$ready" \
  "$loaded" "$shown"
