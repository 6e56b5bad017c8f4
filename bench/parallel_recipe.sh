#!/bin/sh
# Times the README's GNU parallel recipe on this machine alone (its
# --sshlogin made ":"), batches of files with a log for each job, against
# one call with one job per processor (nek2travix -j 0 with a log), over one
# batch of small nets (5,000 nets of N = 10 by default), in alternating
# rounds; then the merge of the recipe's logs on its own. Prints the median
# wall and processor times and their ratio, and checks that both printed
# the same console lines (the recipe's sorted, as its batches end in any
# order) and logged the same files.
#   bench/parallel_recipe.sh [--nodes N] [--count COUNT] [--runs R] [--binary BINARY]
# Without --binary a Release binary is built in BENCH_BUILD_DIR (default
# build-bench); the nets are written below it once.
set -eu
cd "$(dirname "$0")/.."
for command in parallel jq; do
  command -v "$command" >/dev/null ||
    { echo "bench/parallel_recipe.sh needs $command (Debian packages parallel, jq)" >&2; exit 1; }
done

# The recipe and the merge as the README gives them (see
# tools/parallel_recipe.sh), with this machine as the only one.
recipe="$(awk 'index($0, "    find nets -name \047*.nek\047 -print0 | sort -z |") == 1 { taken = 1 }
  taken { print; if (!/[|\\]$/) exit }' README.md | sed 's|--sshlogin alpha,beta,:|--sshlogin :|')"
merge="$(awk 'index($0, "    grep -h \047^{\"type\":\"file\"\047") == 1 { taken = 1 }
  taken { print; if (index($0, ">>run.jsonl")) exit }' README.md)"
case "$recipe" in *"--sshlogin :"*) ;; *) echo "no parallel recipe in README.md" >&2; exit 1 ;; esac
case "$merge" in *">>run.jsonl"*) ;; *) echo "no merge of the logs in README.md" >&2; exit 1 ;; esac

usage="$0 [--nodes N] [--count COUNT] [--runs R] [--binary BINARY]"
. bench/batch.sh
mkdir -p recipe-bin
ln -sf "$binary" recipe-bin/nek2travix
path="$PWD/recipe-bin:$PATH"

variant() {
  case "$1" in
    j0) rm -f run.jsonl; run "$1" "$binary" -j 0 --log=run.jsonl 'nets/*.nek' ;;
    recipe) rm -f jobs.log log.*.jsonl; run "$1" env PATH="$path" sh -c "$recipe" ;;
  esac
}

labels="j0 recipe"
# shellcheck disable=SC2086
rounds $labels
rm -f times.merge
round=1
while [ "$round" -le "$runs" ]; do
  rm -f run.merged.jsonl
  run merge sh -c "$(printf '%s\n' "$merge" | sed 's|run\.jsonl|run.merged.jsonl|g')"
  round=$((round + 1))
done

sort out.j0 >sorted.j0
sort out.recipe | cmp -s sorted.j0 - || { echo "console lines of the recipe differ" >&2; exit 1; }
files='select(.type == "file") | .input'
jq -r "$files" run.jsonl | sort >inputs.j0
jq -r "$files" run.merged.jsonl | sort | cmp -s inputs.j0 - ||
  { echo "the recipe's merged log lists other files" >&2; exit 1; }
[ "$(wc -l <inputs.j0)" -eq "$count" ] || { echo "$(wc -l <inputs.j0) files logged, not $count" >&2; exit 1; }
tail -n 1 run.merged.jsonl | jq -e --argjson count "$count" '.type == "summary" and .files == $count' >/dev/null ||
  { echo "the merged log does not end with a summary of $count files" >&2; exit 1; }

echo "$count nets of N = $nodes, $(nproc) processors, median of $runs runs; $(uptime)"
echo "| run | wall s | user + system s | wall against -j 0 |"
echo "|---|---:|---:|---:|"
j0_wall="$(awk '{ print $1 }' times.j0 | median)"
for label in $labels merge; do
  case "$label" in
    j0) name="nek2travix -j 0 --log=run.jsonl 'nets/*.nek'" ;;
    recipe) name="find | sort -z | parallel -N 50 --sshlogin : ... nek2travix --log=log.{#}.jsonl" ;;
    merge) name="grep ... log.*.jsonl >run.jsonl; grep ... | jq -cs ... >>run.jsonl" ;;
  esac
  medians "$label"
  echo "| \`$name\` | $wall | $cpu | $(awk -v a="$wall" -v b="$j0_wall" 'BEGIN { printf "%.2fx", a / b }') |"
done
echo "the same $(wc -l <out.j0) console lines and $count logged files in every run"
