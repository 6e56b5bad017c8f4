#!/bin/sh
# Builds an archive as a user keeps one and runs the README's archive
# command over it, then checks what a user would want to know of the runs.
# The archive: COUNT generated nets of N nodes (default 2,000 of N = 200)
# in nested folders, a third named NAME.NEK in capitals with CRLF line
# ends, one in seven with blanks and Latin-1 letters in its name (some
# folders too), and one in 33 damaged (a line that does not parse, sections
# never closed, a wrong header). The archive is made read-only
# (chmod -R a-w; run as nobody when root, so that the modes bind); the
# runs work in it and write their documents, log and page beside it:
#   nek2travix -j 0 -u --ignore-case -o ../converted --log ../run.jsonl \
#     --svg --report=../report.html '*.nek'
# Then, with a row each: every file found (the log's file lines against
# the files of the archive), each failure a damaged file, the rerun with -u
# converting nothing and its summary giving the first run's counts, the
# page's reasons against the log's, a run interrupted by SIGINT and resumed
# with -u giving the tree of the uninterrupted one, --list under a tenth of
# the first run's time, and, when the run's user may not write into the
# archive, -o into it said once. Exits with 1 when a check fails. The
# scratch tree is removed on exit, unless ARCHIVE_KEEP=1 keeps it (its
# path is said then) for a look at the page, first.html.
#   bench/archive.sh BINARY [N [COUNT]]
set -eu
if [ $# -lt 1 ]; then
  echo "usage: $0 BINARY [N [COUNT]]" >&2
  exit 2
fi
binary="$(realpath "$1")"
nodes="${2:-200}"
count="${3:-2000}"
bench="$(cd "$(dirname "$0")" && pwd)"
export LC_ALL=C

work="$(mktemp -d "${TMPDIR:-/tmp}/nek2travix-archive-XXXXXX")"
cleanup() {
  chmod -R u+w "$work" 2>/dev/null || true
  if [ "${ARCHIVE_KEEP:-0}" = 1 ]; then
    echo "archive: the scratch tree is kept in $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
chmod 0777 "$work"
mkdir "$work/bin"
cp "$binary" "$work/bin/nek2travix"
chmod 0755 "$work/bin" "$work/bin/nek2travix"
converter="$work/bin/nek2travix"

# The runs go as nobody when this is root, so that the archive's modes
# bind them; SIGINT, which a background job of sh ignores, is theirs.
as_user=""
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
runner="$(id -un)"
[ -n "$as_user" ] && runner=nobody
unprivileged=yes
[ "$runner" = root ] && unprivileged=no

# --- The archive -----------------------------------------------------------
python3 "$bench/generate_net.py" --nodes "$nodes" --batch "$count" "$work/flat" >/dev/null
archive="$work/archive"
mkdir "$archive"
: >"$work/damaged"
blank_folder="Alte Netze"
latin_folder="$(printf 'M\374hle')"
latin_name="$(printf 'Stra\337e Nord')"
i=0
for net in "$work"/flat/*.nek; do
  case $((i % 10)) in
    3) top="$blank_folder" ;;
    7) top="$latin_folder" ;;
    *) top="d$((i % 10))" ;;
  esac
  folder="$archive/$top/e$((i / 10 % 10))"
  mkdir -p "$folder"
  if [ $((i % 3)) -eq 1 ]; then
    name="NET$(printf %04d "$i").NEK"
    awk '{ printf "%s\r\n", $0 }' "$net" >"$folder/$name"
    rm "$net"
  elif [ $((i % 7)) -eq 2 ]; then
    name="$latin_name $i.nek"
    mv "$net" "$folder/$name"
  else
    name="net$i.nek"
    mv "$net" "$folder/$name"
  fi
  if [ $((i % 33)) -eq 5 ]; then
    path="$folder/$name"
    case $((i / 33 % 3)) in
      0) awk '/^pl / && ++seen == 5 { print "pl \"damaged"; next } { print }' "$path" \
        >"$work/cut" ;;
      1) sed '/^}/d' "$path" >"$work/cut" ;;
      2) awk 'NR == 1 { print "# NEK V4.2 petri net"; next } { print }' "$path" >"$work/cut" ;;
    esac
    mv "$work/cut" "$path"
    echo "${path#"$archive"/}" >>"$work/damaged"
  fi
  i=$((i + 1))
done
rmdir "$work/flat"
chmod -R a-w "$archive"
files=$(find "$archive" -type f | wc -l)
upper=$(find "$archive" -type f -name '*.NEK' | wc -l)
damaged=$(wc -l <"$work/damaged")

now() { date +%s.%N; }

# Runs the converter in the archive with the arguments; its standard
# output goes to $work/$out, its standard error to $work/$out.err; sets
# took to its wall time and status to its exit status.
run_in_archive() {
  out=$1
  shift
  started=$(now)
  status=0
  (cd "$archive" && exec $as_user "$converter" "$@") >"$work/$out" 2>"$work/$out.err" || status=$?
  took=$(printf '%.3f' "$(echo "$(now) - $started" | bc)")
}

archive_run() {
  run_in_archive "$1.out" -j 0 -u --ignore-case -o "../$2" --log "../$1.jsonl" --svg \
    "--report=../$1.html" '*.nek'
}

failures=0
# Prints a row: what was checked, what was seen, ok or MISMATCH.
row() {
  verdict=ok
  if [ "$3" != yes ]; then
    verdict=MISMATCH
    failures=$((failures + 1))
  fi
  echo "| $1 | $2 | $verdict |"
}

# --- The runs ----------------------------------------------------------------
archive_run first converted
first_took=$took
first_status=$status
# The rerun finds the first run's log at its log's path, as a rerun of the
# README's command does.
cp -p "$work/first.jsonl" "$work/again.jsonl"
archive_run again converted
again_took=$took
again_status=$status

# The run interrupted once a quarter of its documents are there, and
# resumed with -u.
started=$(now)
(cd "$archive" && exec env --default-signal=INT $as_user "$converter" -j 0 -u --ignore-case \
  -o ../resumed --log ../interrupted.jsonl --svg --report=../interrupted.html '*.nek') \
  >"$work/interrupted.out" 2>"$work/interrupted.err" &
pid=$!
while kill -0 "$pid" 2>/dev/null &&
  [ "$(find "$work/resumed" -name '*.tvnek' 2>/dev/null | wc -l)" -lt $((files / 4)) ]; do
  sleep 0.05
done
kill -INT "$pid" 2>/dev/null || true
interrupted_status=0
wait "$pid" || interrupted_status=$?
interrupted_lines=$(grep -c '"type":"file"' "$work/interrupted.jsonl" || true)
cp -p "$work/interrupted.jsonl" "$work/resumed.jsonl"
archive_run resumed resumed
resumed_took=$took
resumed_status=$status

run_in_archive list.out --list -j 0 -u --ignore-case -o ../converted '*.nek'
list_took=$took
list_status=$status

# The checks of the logs and the page, in Python; one line each, tab
# separated: what, seen, yes or no.
python3 - "$work" "$files" "$damaged" >"$work/checks" <<'EOF'
import html.parser, json, sys
from collections import Counter

work, files, damaged = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

def log(name):
    lines = [json.loads(line) for line in open(f"{work}/{name}.jsonl", "rb")]
    return [l for l in lines if l["type"] == "file"], lines[-1]

def say(what, seen, ok):
    print(f"{what}\t{seen}\t{'yes' if ok else 'no'}")

first, first_summary = log("first")
again, again_summary = log("again")
resumed, resumed_summary = log("resumed")
say("every file found", f"{len(first)} file lines, {files} files in the archive",
    len(first) == files and first_summary["files"] == files)
def name(line):
    return bytes.fromhex(line["input_hex"]) if "input_hex" in line else line["input"].encode()
expected = set(line.rstrip(b"\n") for line in open(f"{work}/damaged", "rb"))
failed = set(name(l) for l in first if l["status"] == "failed")
say("each failure a damaged file", f"{len(failed)} failed, {damaged} damaged" +
    "".join(f"; {n.decode('latin-1')} not failed" for n in sorted(expected - failed)) +
    "".join(f"; {n.decode('latin-1')} failed" for n in sorted(failed - expected)),
    failed == expected)
written = first_summary["written"]
say("the rerun converts nothing",
    f"{again_summary['up_to_date']} up to date, {again_summary['written']} written, "
    f"{again_summary['failed']} failed again",
    again_summary["up_to_date"] == written and again_summary["written"] == 0 and
    again_summary["failed"] == first_summary["failed"])
sums = ("places", "transitions", "coarse_places", "coarse_transitions", "arcs", "comments")
for run, summary in (("rerun", again_summary), ("resumed run", resumed_summary)):
    differing = [key for key in sums if first_summary.get(key) != summary.get(key)]
    say(f"the {run}'s summary sums equal the first run's",
        ", ".join(f"{k} {summary.get(k)}" for k in sums), not differing)

class Page(html.parser.HTMLParser):
    """The page's rows with their status and the reason panel's counts."""
    def __init__(self):
        super().__init__()
        self.rows, self.panel, self.in_panel, self.reason, self.count = [], {}, False, None, None
    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "tr" and "data-status" in attributes:
            self.rows.append(attributes["data-status"])
        if tag == "ul" and attributes.get("id") == "reasons":
            self.in_panel = True
        if self.in_panel and tag == "a":
            self.reason = attributes.get("data-reason")
        if self.in_panel and tag == "span" and attributes.get("class") == "count":
            self.count = ""
    def handle_endtag(self, tag):
        if tag == "ul":
            self.in_panel = False
        if tag == "span" and self.count is not None:
            self.panel[self.reason] = int(self.count.strip("()").split()[0])
            self.count = None
    def handle_data(self, data):
        if self.count is not None:
            self.count += data

page = Page()
page.feed(open(f"{work}/first.html", encoding="utf-8").read())
log_reasons = Counter(l["reason"] or l["message"] for l in first if l["status"] == "failed")
say("the page's reason panel equals the log's reasons",
    f"{len(page.rows)} rows, {len(page.panel)} reasons over {sum(page.panel.values())} "
    f"failed files in the panel, {sum(log_reasons.values())} in the log",
    len(page.rows) == len(first) and page.panel == dict(log_reasons))

interrupted, _ = log("interrupted")
say("the interrupted run resumed with -u",
    f"{len(interrupted)} files before the interrupt, then "
    f"{resumed_summary['written']} written, {resumed_summary['up_to_date']} up to date",
    resumed_summary["written"] + resumed_summary["up_to_date"] == written and
    len(resumed) == files)
EOF

# --- What was seen ---------------------------------------------------------------
echo "$files nets of N = $nodes ($upper named .NEK with CRLF, $damaged damaged)," \
  "$(nproc) processors, runs as $runner; $(uptime)"
echo
echo "| run | wall s | exit | log summary |"
echo "|---|---:|---:|---|"
summary_of() { tail -n 1 "$work/$1.jsonl" | tr -d '"{}'; }
echo "| first | $first_took | $first_status | $(summary_of first) |"
echo "| again with -u | $again_took | $again_status | $(summary_of again) |"
echo "| interrupted (SIGINT) | | $interrupted_status | $interrupted_lines file lines |"
echo "| resumed with -u | $resumed_took | $resumed_status | $(summary_of resumed) |"
echo "| --list | $list_took | $list_status | $(wc -l <"$work/list.out") lines |"
echo
echo "| check | seen | verdict |"
echo "|---|---|---|"
while IFS="$(printf '\t')" read -r what seen ok; do
  row "$what" "$seen" "$ok"
done <"$work/checks"
if diff -r "$work/converted" "$work/resumed" >/dev/null; then same=yes; else same=no; fi
row "resumed tree against the uninterrupted one" \
  "$(find "$work/resumed" -type f | wc -l) files, identical: $same" "$same"
list_lines=$(wc -l <"$work/list.out")
ratio=$(echo "scale=3; $list_took / $first_took" | bc)
[ "$list_status" -eq 0 ] && [ "$list_lines" -eq "$files" ] &&
  [ "$(echo "$ratio < 0.1" | bc)" -eq 1 ] && fast=yes || fast=no
row "--list against the first run" "$list_lines lines, $ratio of its time" "$fast"
if [ "$unprivileged" = yes ]; then
  run_in_archive inside.out -j 0 -u --ignore-case -o converted '*.nek'
  said=$(wc -l <"$work/inside.out.err")
  unwritten=$(grep -c "Unable to write" "$work/inside.out" || true)
  [ "$status" -eq 1 ] && [ "$said" -eq 1 ] && [ "$unwritten" -eq "$files" ] && once=yes ||
    once=no
  row "-o into the read-only archive" \
    "$(cat "$work/inside.out.err"); $unwritten files unwritten in $took s" "$once"
fi
[ "$failures" -eq 0 ]
