#!/bin/sh
# Converts every net of tests/cases and examples, the benchmark nets and the
# tiny batch with two binaries, under LC_ALL=C and C.UTF-8, and compares
# console output, exit status and written documents byte for byte. Then
# NEW converts the nets of each directory (the copies of tests/cases and
# examples with the benchmark nets, and the tiny batch) in one call, once
# without -j and once with -j 4, and the two calls are compared the same way.
#   bench/compare_outputs.sh [--without-reason-lines] OLD_BINARY NEW_BINARY [SIZES]
# SIZES defaults to "1000 10000 100000". --without-reason-lines drops the
# lines beginning "nek2travix: PATH:" (the lines that name a file and,
# maybe, a line number, then a reason) from both standard errors before
# they are compared.
set -eu
cd "$(dirname "$0")/.."
reason_lines=kept
if [ "${1:-}" = "--without-reason-lines" ]; then
  reason_lines=dropped
  shift
fi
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

# Drops the reason lines from a standard error, when asked to.
filter_errors() {
  if [ "$reason_lines" = dropped ]; then
    grep -av '^nek2travix: [^ ]*:' "$1" >"$1.kept" || true
    mv "$1.kept" "$1"
  fi
}

differ=0
compared=0
jobs_differ=0
jobs_compared=0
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
    for side in old new; do filter_errors "$work/$side.err"; done
    for part in out err status; do
      cmp -s "$work/old.$part" "$work/new.$part" || { echo "DIFFERENT $part: $name ($locale)"; differ=1; }
    done
    if [ -f "$work/old/$name.tvnek" ] || [ -f "$work/new/$name.tvnek" ]; then
      cmp -s "$work/old/$name.tvnek" "$work/new/$name.tvnek" || { echo "DIFFERENT document: $name ($locale)"; differ=1; }
    fi
  done

  # One call over the nets of a directory, without -j in serial/ and with
  # -j 4 in jobs/.
  for side in serial jobs; do
    rm -rf "$work/$side"
    cp -r "$work/nets" "$work/$side"
  done
  for dir in "" tiny; do
    for side in serial jobs; do
      if [ $side = jobs ]; then set -- -j 4; else set --; fi
      status=0
      (cd "$work/$side/$dir" &&
        LC_ALL=$locale "$new" "$@" *.nek >"$work/$side.out" 2>"$work/$side.err") || status=$?
      echo $status >"$work/$side.status"
    done
    jobs_compared=$((jobs_compared + 1))
    for part in out err status; do
      cmp -s "$work/serial.$part" "$work/jobs.$part" || { echo "DIFFERENT -j 4 $part: nets${dir:+/$dir}/*.nek ($locale)"; jobs_differ=1; }
    done
  done
  # Every document, and any other file left behind, in both trees.
  (cd "$work/serial" && find . -type f) >"$work/serial.files"
  (cd "$work/jobs" && find . -type f) >"$work/jobs.files"
  for file in $(sort -u "$work/serial.files" "$work/jobs.files"); do
    cmp -s "$work/serial/$file" "$work/jobs/$file" || { echo "DIFFERENT -j 4 document: ${file#./} ($locale)"; jobs_differ=1; }
  done
done
if [ $differ -eq 0 ]; then
  echo "all $compared conversions identical (console, status, documents; reason lines $reason_lines)"
fi
if [ $jobs_differ -eq 0 ]; then echo "all $jobs_compared -j 4 runs identical to serial"; fi
if [ $differ -ne 0 ] || [ $jobs_differ -ne 0 ]; then exit 1; fi
