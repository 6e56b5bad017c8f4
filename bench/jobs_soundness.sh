#!/bin/sh
# Runs with workers (-j) in the situations that a run without them survives
# as a matter of course, and prints one row for each: what was measured,
# what is wanted, PASS or FAIL.
#   a. standard output, standard error, or all of 0, 1 and 2 closed: the
#      documents that -j 2 writes against a run without -j so started;
#   b. kill -9 of the parent of -j 4: its workers still running 1 s later;
#   c. one worker of -j 2 stopped, then SIGTERM to the parent: the seconds
#      until the parent has ended, and its status;
#   d. SIGTERM to -j 4 while a long net holds back the lines of shorter ones
#      that ended after it started: documents written against console lines
#      printed for written documents;
#   e. a net and its own output named as inputs: -j 2 against a run without
#      -j, from a directory without and with that output already in it;
#   f. SIGINT to a run, without -j and with -j 4, whose console is a pipe
#      that its reader does not read: the seconds until it has ended, and
#      its status.
#   bench/jobs_soundness.sh BINARY
# The nets are written once below BENCH_BUILD_DIR (default build-bench).
# Exits with 1 when a check fails. Every process started is stopped at the
# end, also when the binary hangs.
set -eu
if [ "$#" -ne 1 ]; then
  echo "usage: $0 BINARY" >&2
  exit 2
fi
binary="$(realpath "$1")"
cd "$(dirname "$0")/.."
nets="${BENCH_BUILD_DIR:-build-bench}/bench-work/jobs-soundness"
if [ ! -f "$nets/complete" ]; then
  rm -rf "$nets"
  mkdir -p "$nets/mixed"
  python3 bench/generate_net.py --nodes 10 --batch 6 "$nets/six"
  python3 bench/generate_net.py --nodes 20000 --batch 8 "$nets/long"
  # Quick nets first, then a long one, then shorter ones that end while
  # the long one is still being converted.
  for seed in 1 2 3 4 5 6 7 8; do
    python3 bench/generate_net.py --nodes 10 --seed $seed "$nets/mixed/a$seed.nek"
  done
  python3 bench/generate_net.py --nodes 40000 "$nets/mixed/b.nek"
  for seed in 1 2 3; do
    python3 bench/generate_net.py --nodes 5000 --seed $seed "$nets/mixed/c$seed.nek"
  done
  python3 bench/generate_net.py --nodes 2000 "$nets/own.nek"
  touch "$nets/complete"
fi
if [ ! -f "$nets/many/complete" ]; then
  rm -rf "$nets/many"
  python3 bench/generate_net.py --nodes 10 --batch 3000 "$nets/many"
  touch "$nets/many/complete"
fi
nets="$(realpath "$nets")"
work="$(mktemp -d)"

# Processes started in the background and their workers; the ones still
# running the binary are continued and killed at the end.
started=
end_started() {
  for id in $started; do
    if [ "$(readlink "/proc/$id/exe" 2>/dev/null)" = "$binary" ]; then
      kill -CONT "$id" 2>/dev/null || true
      kill -KILL "$id" 2>/dev/null || true
    fi
  done
}
trap 'end_started; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

now() { date +%s.%N; }
seconds_since() { awk -v start="$1" -v end="$(now)" 'BEGIN { printf "%.2f", end - start }'; }
# True while process $1 exists and has not ended (a zombie has).
running() {
  state="$(sed -n 's/^.*) \(.\).*$/\1/p' "/proc/$1/stat" 2>/dev/null || true)"
  [ -n "$state" ] && [ "$state" != Z ]
}
# Waits up to $2 seconds for process $1 to end; false if it has not.
wait_ended() {
  waited_from="$(now)"
  while running "$1"; do
    if awk -v start="$waited_from" -v end="$(now)" -v limit="$2" 'BEGIN { exit !(end - start >= limit) }'; then
      return 1
    fi
    sleep 0.05
  done
}
# The child processes of $1 once there are $2 of them, waiting up to 20 s.
children_of() {
  tries=0
  while [ "$(pgrep -P "$1" | wc -l)" -lt "$2" ] && [ $tries -lt 400 ] && running "$1"; do
    sleep 0.05
    tries=$((tries + 1))
  done
  pgrep -P "$1" || true
}
count_documents() { find "$1" -name '*.tvnek' | wc -l; }
count_temporary() { find "$1" -name '.nek2travix-*' | wc -l; }
# The binary started in the background in directory $1 with the arguments
# after it, its output in $1.out and $1.err; its id in $pid.
start_binary() {
  directory="$1"
  shift
  (cd "$directory" && exec "$binary" "$@" >"$directory.out" 2>"$directory.err") &
  pid=$!
  started="$started $pid"
}
# Ends process $1 if it has not ended in $2 seconds; its status in $status.
collect() {
  if ! wait_ended "$1" "$2"; then
    end_started
    wait_ended "$1" 10 || true
  fi
  status=0
  wait "$1" || status=$?
}

failed=0
rows=
row() {
  if [ "$4" = yes ]; then result=PASS; else result=FAIL; failed=1; fi
  rows="$rows| $1 | $2 | $3 | $result |
"
}

# a. Closed descriptors. Every run in a fresh copy of the six nets.
run_closed() {
  rm -rf "$work/a"
  cp -r "$nets/six" "$work/a"
  status=0
  (cd "$work/a" && timeout 60 sh -c "exec \"\$0\" $1 \"\$@\" $2" "$binary" ./*.nek \
    >"$work/a.out" 2>"$work/a.err") || status=$?
  documents="$(count_documents "$work/a")"
}
for closed in '>&-' '2>&-' '<&- >&- 2>&-'; do
  run_closed "" "$closed"
  serial_documents=$documents
  serial_status=$status
  run_closed "-j 2" "$closed"
  measured="$documents of 6 documents, status $status (without -j: $serial_documents, status $serial_status)"
  same=no
  [ "$documents" -eq "$serial_documents" ] && same=yes
  row "a. \`-j 2\` on 6 nets of N = 10 under \`$closed\`" "$measured" "as many documents as without -j" $same
done

# b. kill -9 of the parent.
cp -r "$nets/long" "$work/b"
start_binary "$work/b" -j 4 ./*.nek
workers="$(children_of $pid 4)"
started="$started $workers"
[ -n "$workers" ] && sleep 1
kill -KILL $pid
sleep 1
left=0
for worker in $workers; do
  if running "$worker"; then left=$((left + 1)); fi
done
collect $pid 10
end_started
ok=no
[ $left -eq 0 ] && [ -n "$workers" ] && ok=yes
row "b. \`kill -9\` of the parent of \`-j 4\` on 8 nets of N = 20,000" \
  "$left of $(echo $workers | wc -w) workers running 1 s after" "0 running" $ok

# c. A stopped worker, then SIGTERM to the parent.
mkdir "$work/c"
cp "$nets"/long/tiny000[0-3].nek "$work/c"
start_binary "$work/c" -j 2 ./*.nek
workers="$(children_of $pid 2)"
started="$started $workers"
sleep 0.5
stopped="$(echo $workers | cut -d' ' -f1)"
[ -n "$stopped" ] && kill -STOP "$stopped"
start="$(now)"
kill -TERM $pid
if wait_ended $pid 10; then
  took="$(seconds_since "$start")"
  measured="ended after $took s"
else
  took=10
  measured="still running after 10 s"
  for worker in $workers; do kill -CONT "$worker" 2>/dev/null || true; done
  if wait_ended $pid 10; then
    measured="$measured, ended $(seconds_since "$start") s after SIGTERM once the worker was continued"
  fi
fi
collect $pid 1
end_started
ok=no
[ -z "$stopped" ] && measured="no worker to stop; $measured"
awk -v took="$took" 'BEGIN { exit !(took < 2) }' && [ $status -eq 143 ] && [ -n "$stopped" ] && ok=yes
row "c. SIGTERM to \`-j 2\` on 4 nets of N = 20,000 with one worker stopped" \
  "$measured, status $status" "ended within 2 s, status 143" $ok

# d. SIGTERM with the lines of ended files held back: documents against
# console lines. SIGTERM once the quick and the shorter nets are written,
# or after 60 s.
cp -r "$nets/mixed" "$work/d"
start_binary "$work/d" -j 4 ./*.nek
tries=0
while [ "$(count_documents "$work/d")" -lt 11 ] && [ $tries -lt 1200 ] && running $pid; do
  sleep 0.05
  tries=$((tries + 1))
done
if running $pid; then
  kill -TERM $pid
  when="SIGTERM"
else
  when="ended before SIGTERM"
fi
collect $pid 10
end_started
documents="$(count_documents "$work/d")"
lines="$(grep -c " -> '" "$work/d.out" || true)"
ok=no
[ "$documents" -eq "$lines" ] && [ "$when" = SIGTERM ] && ok=yes
row "d. SIGTERM to \`-j 4\` on 8 nets of N = 10, 1 of N = 40,000, 3 of N = 5,000" \
  "$documents documents, $lines console lines of written documents ($when, status $status, $(count_temporary "$work/d") temporary files left)" \
  "as many lines as documents" $ok

# e. A net and its own output. The run's console, standard error, status
# and every file it leaves in its directory, without -j and with -j 2.
run_own() {
  rm -rf "$work/e$1"
  mkdir "$work/e$1"
  cp "$nets/own.nek" "$work/e$1/a.nek"
  if [ "$2" = present ]; then (cd "$work/e$1" && timeout 60 "$binary" a.nek >/dev/null); fi
  status=0
  (cd "$work/e$1" && timeout 60 "$binary" $3 a.nek a.nek.tvnek >"$work/e$1.out" 2>"$work/e$1.err") ||
    status=$?
  echo $status >"$work/e$1.status"
}
for before in absent present; do
  run_own serial $before ""
  run_own jobs $before "-j 2"
  differ=
  for part in out err status; do
    cmp -s "$work/eserial.$part" "$work/ejobs.$part" || differ="$differ $part"
  done
  diff -r "$work/eserial" "$work/ejobs" >/dev/null 2>&1 || differ="$differ files"
  if [ -z "$differ" ]; then measured="the same"; ok=yes; else measured="differ in:$differ"; ok=no; fi
  row "e. \`a.nek a.nek.tvnek\` of N = 2,000, -j 2 against without, output $before before" \
    "$measured" "the same console, standard error, status and files" $ok
done

# f. A console that is not read: a FIFO whose reader only holds it open.
# SIGINT once the run has been held up for 2 s.
for jobs in "" "-j 4"; do
  rm -rf "$work/f" "$work/f.fifo"
  cp -r "$nets/many" "$work/f"
  rm "$work/f/complete"
  mkfifo "$work/f.fifo"
  sleep 60 <"$work/f.fifo" &
  reader=$!
  # A command started with & has SIGINT ignored, which the run would keep.
  (cd "$work/f" && exec env --default-signal=INT "$binary" $jobs ./*.nek >"$work/f.fifo" \
    2>"$work/f.err") &
  pid=$!
  started="$started $pid"
  sleep 2
  if running $pid; then
    start="$(now)"
    kill -INT $pid
    if wait_ended $pid 10; then
      took="$(seconds_since "$start")"
      measured="ended $took s after SIGINT"
    else
      took=10
      measured="still running 10 s after SIGINT"
    fi
  else
    took=10
    measured="ended before SIGINT"
  fi
  collect $pid 1
  end_started
  kill $reader 2>/dev/null || true
  wait $reader 2>/dev/null || true
  ok=no
  awk -v took="$took" 'BEGIN { exit !(took < 1) }' && [ $status -eq 130 ] && ok=yes
  row "f. SIGINT to \`${jobs:-without -j}\` on 3,000 nets of N = 10, its console a pipe not read" \
    "$measured, status $status, $(count_temporary "$work/f") temporary files left" \
    "ended within 1 s, status 130" $ok
done

echo "$binary, $(nproc) processors; $(uptime)"
echo "| check | measured | want | result |"
echo "|---|---|---|---|"
printf '%s' "$rows"
exit $failed
