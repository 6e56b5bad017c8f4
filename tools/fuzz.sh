#!/bin/sh
# Builds the fuzz target with clang (in build-fuzz) and fuzzes the converter
# for SECONDS seconds: tools/fuzz.sh SECONDS [libFuzzer options...]
# (with -jobs=4 -workers=4, four fuzzers share the corpus and each logs to
# fuzz-N.log in the project's root).
# The committed seeds (fuzz/corpus), the end-to-end cases and the examples
# start a working corpus in build-fuzz/corpus that grows from run to run;
# a crashing, leaking, slow or malformed-output input lands in
# build-fuzz/findings and the script fails. The fuzzer's own lines and the
# converter's messages go to build-fuzz/fuzz.log; its last lines are shown
# when the run fails, its final figures when it passes.
set -eu

cd "$(dirname "$0")/.."

if [ $# -lt 1 ]; then
  echo "usage: $0 SECONDS [libFuzzer options...]" >&2
  exit 2
fi
seconds=$1
shift

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEK_FUZZ=ON -DNEK_TESTS=OFF >/dev/null
cmake --build build-fuzz --target convert_fuzzer -- --quiet

mkdir -p build-fuzz/corpus build-fuzz/seeds build-fuzz/findings
cp fuzz/corpus/* build-fuzz/seeds/
for seed in tests/cases/*.nek examples/*.nek examples/*/*.nek; do
  [ -f "$seed" ] && cp "$seed" "build-fuzz/seeds/$(echo "$seed" | tr / _)"
done

export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1:halt_on_error=1:abort_on_error=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:halt_on_error=1:print_stacktrace=1"
# Inputs up to 1 MiB, so that lines long enough to expose a search or a
# split that grows faster than its line are tried; an input that takes more
# than 10 seconds is a finding.
build-fuzz/fuzz/convert_fuzzer \
  -max_total_time="$seconds" -detect_leaks=1 -timeout=10 -rss_limit_mb=2560 \
  -max_len=1048576 -dict=fuzz/nek.dict -print_final_stats=1 \
  -artifact_prefix=build-fuzz/findings/ "$@" \
  build-fuzz/corpus build-fuzz/seeds 2>build-fuzz/fuzz.log || {
  echo "fuzz: failed; the last lines of build-fuzz/fuzz.log:" >&2
  tail -n 60 build-fuzz/fuzz.log >&2
  exit 1
}
grep -a '^stat::' build-fuzz/fuzz.log || true
echo "fuzz: $(ls build-fuzz/corpus | wc -l) inputs in build-fuzz/corpus, no finding"
