#!/bin/sh
# Runs the README's GNU parallel recipe for sharing a tree of nets out among
# machines, with the local machine (--sshlogin :) as the only one, on a
# scratch tree of example nets, and checks that it writes every document a
# direct run writes, byte for byte, reports the same console lines, and
# exits with the number of files that failed.
#   sh tools/parallel_recipe.sh [BUILD_DIR]   (default: build, already built)
set -eu

cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"

fail() {
  echo "parallel recipe: $*" >&2
  exit 1
}

# The recipe is the README's command from its `find nets ... |` line to the
# first line that is not continued.
recipe="$(awk '/^    find nets .*\|$/ { taken = 1 }
  taken { print; if (!/[|\\]$/) exit }' README.md)"
case "$recipe" in
  *parallel*--sshlogin*) ;;
  *) fail "no GNU parallel recipe with --sshlogin in README.md: $recipe" ;;
esac
recipe="$(printf '%s\n' "$recipe" | sed 's/--sshlogin [^ ]*/--sshlogin :/')"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/nek2travix-parallel-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
for tree in direct recipe; do
  mkdir -p "$scratch/$tree/nets/a b/deeper"
  cp examples/minimal.nek examples/workshop.nek examples/failures/not_v43.nek \
    "$scratch/$tree/nets/"
  cp examples/workshop.nek "$scratch/$tree/nets/a b/work shop.nek"
  cp examples/minimal.nek "$scratch/$tree/nets/a b/deeper/minimal.nek"
done

(cd "$scratch/direct" && find nets -name '*.nek' -exec "$build/nek2travix" {} + \
  >"$scratch/direct.console") && fail "the direct run did not report not_v43.nek"
status=0
(cd "$scratch/recipe" && PATH="$build:$PATH" sh -c "$recipe" \
  >"$scratch/recipe.console" 2>"$scratch/recipe.errors") || status=$?
[ "$status" -eq 1 ] ||
  fail "exit status $status for one failed file: $(cat "$scratch/recipe.errors")"

sort "$scratch/direct.console" >"$scratch/direct.sorted"
sort "$scratch/recipe.console" | cmp -s - "$scratch/direct.sorted" ||
  fail "console lines differ from a direct run: $(cat "$scratch/recipe.console")"
(cd "$scratch/direct" && find nets -type f | sort) >"$scratch/direct.files"
(cd "$scratch/recipe" && find nets -type f | sort) | cmp -s - "$scratch/direct.files" ||
  fail "the recipe left other files than a direct run"
documents=0
while IFS= read -r file; do
  case "$file" in *.tvnek) ;; *) continue ;; esac
  cmp "$scratch/direct/$file" "$scratch/recipe/$file" ||
    fail "$file differs from the direct run's"
  documents=$((documents + 1))
done <"$scratch/direct.files"
[ "$documents" -eq 4 ] || fail "$documents documents written, not 4"
echo "parallel recipe: $documents documents as a direct run writes them, one failure reported"
