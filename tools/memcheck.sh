#!/bin/sh
# Converts one batch of every end-to-end case, example net and fuzz seed,
# plus a name that does not exist, under valgrind's memcheck: any memory
# error, or any byte definitely or indirectly lost, fails the script.
# tools/memcheck.sh [BUILD_DIR]   (default: build, built if needed)
set -eu

cd "$(dirname "$0")/.."
build=${1:-build}

if [ ! -x "$build/nek2travix" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target nek2travix -- --quiet
binary=$(cd "$build" && pwd)/nek2travix

work=$(mktemp -d "${TMPDIR:-/tmp}/nek2travix-memcheck-XXXXXX")
trap 'rm -rf "$work"' EXIT
for input in tests/cases/*.nek examples/*.nek examples/*/*.nek fuzz/corpus/*.nek; do
  [ -f "$input" ] && cp "$input" "$work/$(echo "$input" | tr / _)"
done
count=$(ls "$work" | wc -l)

# glibc's AVX2 and EVEX string compares read whole vectors past the end of
# a short string (safely, within the page); memcheck takes each such read for
# an error, so the plain versions are chosen instead. tools/re2.supp keeps
# the pattern engine's sparse-set reads out of the report.
status=0
suppressions=$(pwd)/tools/re2.supp
(cd "$work" && GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2 valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
  --suppressions="$suppressions" \
  --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
  --log-file=memcheck.log "$binary" ./*.nek missing.nek >console.txt 2>errors.txt) ||
  status=$?
grep -E "ERROR SUMMARY|definitely|indirectly|Invalid|uninitialised" "$work/memcheck.log" || true
if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
  cat "$work/memcheck.log"
  echo "memcheck: failed with status $status" >&2
  exit 1
fi
lines=$(wc -l <"$work/console.txt")
if [ "$lines" -ne "$count" ]; then
  cat "$work/console.txt"
  echo "memcheck: $lines console lines for $count files" >&2
  exit 1
fi
echo "memcheck: $count files and one missing name converted, no error, no leak"
