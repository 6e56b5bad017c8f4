#!/bin/sh
# Builds the converter in Release mode in its own build directory and times
# it on seeded nets of 1,000, 10,000 and 100,000 nodes and on a batch of
# 1,000 tiny nets. Options are passed on to bench/measure.py, for example
#   bench/run.sh --baseline /path/to/older/nek2travix   (both in one run)
#   bench/run.sh --sizes 1000,10000 --runs 3
# BENCH_BUILD_DIR chooses the build directory (default build-bench).
set -eu
cd "$(dirname "$0")/.."
build="${BENCH_BUILD_DIR:-build-bench}"

[ -x /usr/bin/time ] || { echo "bench/run.sh needs /usr/bin/time (Debian package time)" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target nek2travix >/dev/null
exec python3 bench/measure.py --binary "$build/nek2travix" --work "$build/bench-work" "$@"
