#!/bin/sh
# Converts every net of tests/cases and examples, the benchmark nets and the
# tiny batch with two binaries, under LC_ALL=C and C.UTF-8, and compares
# console output, exit status and written documents byte for byte.
#   bench/compare_outputs.sh OLD_BINARY NEW_BINARY [SIZES]
# SIZES defaults to "1000 10000 100000".
set -eu
cd "$(dirname "$0")/.."
old="$(realpath "$1")"
new="$(realpath "$2")"
sizes="${3:-1000 10000 100000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/nets"
for net in tests/cases/*.nek examples/*.nek examples/*/*.nek; do
  if [ -f "$net" ]; then cp "$net" "$work/nets/$(echo "$net" | tr / _)"; fi
done
for nodes in $sizes; do
  python3 bench/generate_net.py --nodes "$nodes" "$work/nets/bench$nodes.nek"
done
python3 bench/generate_net.py --nodes 10 --batch 20 "$work/nets/tiny"

differ=0
compared=0
for locale in C C.UTF-8; do
  for side in old new; do
    rm -rf "$work/$side"
    cp -r "$work/nets" "$work/$side"
  done
  for net in "$work"/nets/*.nek "$work"/nets/tiny/*.nek; do
    name="${net#"$work"/nets/}"
    for side in old new; do
      eval binary=\$$side
      status=0
      (cd "$(dirname "$work/$side/$name")" &&
        LC_ALL=$locale "$binary" "$(basename "$name")" >"$work/$side.out" 2>"$work/$side.err") || status=$?
      echo $status >"$work/$side.status"
    done
    compared=$((compared + 1))
    for part in out err status; do
      cmp -s "$work/old.$part" "$work/new.$part" || { echo "DIFFERENT $part: $name ($locale)"; differ=1; }
    done
    if [ -f "$work/old/$name.tvnek" ] || [ -f "$work/new/$name.tvnek" ]; then
      cmp -s "$work/old/$name.tvnek" "$work/new/$name.tvnek" || { echo "DIFFERENT document: $name ($locale)"; differ=1; }
    fi
  done
done
if [ $differ -eq 0 ]; then echo "all $compared conversions identical (console, status, documents)"; fi
exit $differ
