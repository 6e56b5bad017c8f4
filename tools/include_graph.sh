#!/bin/sh
# Checks the include graph of src/ (tools/include_graph.sh [PROJECT_ROOT]).
# The layers are, from the bottom up: document/, markup/ and options/; then
# readers/; picture/ and report/ side by side; jobs/; places/; records/; and
# driver/. A file may include files of its own layer and of the layers below
# it, never of a layer above or beside it. A unit (a header, its source and
# its test) must not reach itself again through the includes of its files.
# Every include that points up or aside and the units of a cycle are named,
# and the check fails.
set -eu

cd "${1:-$(dirname "$0")/..}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find src -name '*.h' -o -name '*.cpp' | sort >"$work/files"

# Prints the includes that point up or aside and writes one "unit included-unit" line per
# include between two units to $work/edges.
upward=0
# shellcheck disable=SC2046 # the names hold no blanks
awk -v edges="$work/edges" '
  function layer(path, parts) { split(path, parts, "/"); return parts[2] }
  function unit(path) { sub(/\.(h|cpp)$/, "", path); return path }
  BEGIN {
    below["document"] = " document "
    below["markup"] = " markup document "
    below["options"] = " options "
    below["readers"] = " readers markup options document "
    below["picture"] = " picture readers markup options document "
    below["report"] = " report readers markup options document "
    below["jobs"] = " jobs readers markup options document "
    below["places"] = " places jobs readers markup options document "
    below["records"] = " records places jobs picture report readers markup options document "
    below["driver"] = " driver records places jobs picture report readers markup options document "
    printf "" >edges
  }
  NR == FNR { known[$0] = 1; next }
  FNR == 1 && !(layer(FILENAME) in below) {
    printf "%s: in none of the layers of src/\n", FILENAME
    failed = 1
  }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/".*$/, "", target)
    target = "src/" target
    if (!(target in known)) next
    if (index(below[layer(FILENAME)], " " layer(target) " ") == 0) {
      printf "%s:%d: includes %s, which lies in a layer above or beside its own\n", FILENAME,
        FNR, target
      failed = 1
    }
    if (unit(target) != unit(FILENAME)) print unit(FILENAME), unit(target) >edges
  }
  END { exit failed }
' "$work/files" $(cat "$work/files") || upward=1

cycle=0
if ! tsort "$work/edges" >/dev/null 2>"$work/loop"; then
  sed -e 's/^tsort: [^:]*: input contains a loop:/a cycle runs through these units:/' \
    -e 's/^tsort: /  /' "$work/loop"
  cycle=1
fi

[ "$upward" -eq 0 ] || echo "include graph: an include points up or aside" >&2
[ "$cycle" -eq 0 ] || echo "include graph: units include each other" >&2
[ "$upward" -eq 0 ] && [ "$cycle" -eq 0 ] || exit 1
echo "include graph: $(wc -l <"$work/edges" | tr -d ' ') includes between units, none up or aside, no cycle"
