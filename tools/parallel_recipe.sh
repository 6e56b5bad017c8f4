#!/bin/sh
# Runs the README's GNU parallel recipe for sharing a tree of nets out among
# machines on a scratch tree of 400 nets, two of which fail, and checks it:
# every document that comes back equals a direct run's byte for byte, the
# console lines are the direct run's, parallel exits with the number of
# failed batches, the README's merge of the jobs' logs gives one line per
# file and one summary, and --resume-failed runs the failed batches again.
# As root it makes two hosts for it, alpha and beta: network namespaces
# joined to this one by veth pairs, each with an sshd of its own for a user
# of its own; elsewhere it runs the recipe with this machine alone.
# Whatever it made is removed when it ends, also when it fails.
#   sh tools/parallel_recipe.sh [BUILD_DIR]   (default: build, already built)
set -eu

cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"

fail() {
  echo "parallel recipe: $*" >&2
  exit 1
}

# The README's indented command lines from the one that starts with START
# to the first one that is not continued by | or \, or with END given, to
# the first one that holds END.
readme_command() {
  awk -v start="$1" -v end="${2:-}" 'index($0, start) == 1 { taken = 1 }
    taken { print; if (end == "" ? !/[|\\]$/ : index($0, end)) exit }' README.md
}

recipe="$(readme_command "    find nets -name '*.nek' -print0 | sort -z |")"
merge="$(readme_command "    grep -h '^{\"type\":\"file\"'" ">>run.jsonl")"
for part in "--sshlogin alpha,beta,:" "-N " "--joblog jobs.log" "--transfer" \
  "--return {}.tvnek" "--return log.{#}.jsonl" "--cleanup" "--log=log.{#}.jsonl"; do
  case "$recipe" in
    *"$part"*) ;;
    *) fail "no '$part' in the README's GNU parallel recipe: $recipe" ;;
  esac
done
case "$merge" in
  *'log.*.jsonl >run.jsonl'*'>>run.jsonl') ;;
  *) fail "no merge of the jobs' logs into run.jsonl in README.md: $merge" ;;
esac

scratch="$(mktemp -d "${TMPDIR:-/tmp}/nek2travix-parallel-XXXXXX")"
chmod 755 "$scratch"
namespaces=""
links=""
users=""
sshd_pids=""
made_privsep=""
remove_all() {
  for pid in $sshd_pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $sshd_pids; do wait "$pid" 2>/dev/null || true; done
  for namespace in $namespaces; do ip netns delete "$namespace" 2>/dev/null || true; done
  for link in $links; do
    ! ip link show "$link" >/dev/null 2>&1 || ip link delete "$link" 2>/dev/null || true
  done
  # A session of a user may outlive its sshd for a moment; what is left of
  # them after a second is ended.
  for user in $users; do
    tries=0
    while pids="$(pgrep -u "$user")"; do
      tries=$((tries + 1))
      # shellcheck disable=SC2086
      [ "$tries" -lt 10 ] || kill $pids 2>/dev/null || true
      [ "$tries" -lt 20 ] || break
      sleep 0.1
    done
    userdel "$user" || echo "parallel recipe: the user $user is left" >&2
  done
  [ -z "$made_privsep" ] || rmdir /run/sshd 2>/dev/null || true
  rm -rf "$scratch"
}
trap remove_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# 400 nets: copies of the two example nets in four directories, one with a
# blank in its name, and two that fail, first and last in the sorted list
# so that they fall into two batches.
make_tree() {
  mkdir -p "$1/nets/00" "$1/nets/zz"
  for directory in "a b" c d "e/f"; do
    mkdir -p "$1/nets/$directory"
    number=1
    while [ "$number" -le 50 ]; do
      cp examples/minimal.nek "$1/nets/$directory/minimal $number.nek"
      cp examples/workshop.nek "$1/nets/$directory/workshop$number.nek"
      number=$((number + 1))
    done
  done
  rm "$1/nets/e/f/minimal 50.nek" "$1/nets/e/f/workshop50.nek"
  cp examples/failures/not_v43.nek "$1/nets/00/"
  cp examples/failures/error_in_line.nek "$1/nets/zz/"
}
for tree in direct recipe; do make_tree "$scratch/$tree"; done
nets="$(cd "$scratch/direct" && find nets -name '*.nek' | wc -l)"
[ "$nets" -eq 400 ] || fail "the scratch tree holds $nets nets, not 400"

(cd "$scratch/direct" && find nets -name '*.nek' -exec "$build/nek2travix" --log=../direct.jsonl {} + \
  >"$scratch/direct.console" 2>"$scratch/direct.errors") &&
  fail "the direct run did not report the two failing nets"

# A host is a network namespace with an sshd of its own for a user of its
# own, reached from here through a veth pair as HOST (ssh's config names the
# address and the user). nek2travix on the user's PATH notes in the home
# where it ran and how many of its files were there, then runs the built
# binary, copied where every user can run it.
can_make_hosts() {
  [ "$(id -u)" -eq 0 ] || { echo "not root"; return 1; }
  for command in ip useradd userdel ssh ssh-keygen rsync /usr/sbin/sshd; do
    command -v "$command" >/dev/null || { echo "no $command"; return 1; }
  done
  probe="nek2travix-probe-$$"
  ip netns add "$probe" 2>&1 || return 1
  ip netns delete "$probe"
}

# The first 10.213.X.0/24 none of whose addresses is in use here.
free_subnet() {
  octet=$(($$ % 250 + 1))
  tries=0
  while ip -o -4 addr show | grep -q "inet 10\.213\.$octet\." ||
    ip -o -4 route show | grep -q "^10\.213\.$octet\."; do
    octet=$((octet % 250 + 1))
    tries=$((tries + 1))
    [ "$tries" -lt 250 ] || fail "no free subnet of 10.213.0.0/16"
  done
  echo "10.213.$octet"
}

make_hosts() {
  ssh_dir="$scratch/ssh"
  mkdir -p "$ssh_dir" "$scratch/bin"
  ssh-keygen -q -t ed25519 -N '' -C nek2travix-recipe-host -f "$ssh_dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -C nek2travix-recipe-client -f "$ssh_dir/client_key"
  cp "$ssh_dir/client_key.pub" "$ssh_dir/authorized_keys"
  chmod 644 "$ssh_dir/authorized_keys"
  cp "$build/nek2travix" "$scratch/bin/nek2travix.real"
  cat >"$scratch/bin/nek2travix" <<EOF
#!/bin/sh
present=0
for argument in "\$@"; do
  case "\$argument" in -*) ;; *) [ ! -f "\$argument" ] || present=\$((present + 1)) ;; esac
done
echo "\$PWD \$present" >>"\$HOME/ran"
exec "$scratch/bin/nek2travix.real" "\$@"
EOF
  chmod 755 "$scratch/bin/nek2travix" "$scratch/bin/nek2travix.real"
  # parallel runs a -M connection's ssh as one word, so the options of this
  # configuration come with a command of their own.
  printf '#!/bin/sh\nexec ssh -F "%s" "$@"\n' "$ssh_dir/config" >"$ssh_dir/ssh"
  chmod 755 "$ssh_dir/ssh"
  : >"$ssh_dir/config"
  : >"$ssh_dir/known_hosts"
  if [ ! -d /run/sshd ]; then
    mkdir -m 755 /run/sshd
    made_privsep=yes
  fi
  subnet="$(free_subnet)"
  number=0
  for host in alpha beta; do
    number=$((number + 1))
    namespace="nek2travix-$$-$host"
    link="nk$$$number"
    user="nekrecipe-$host-$$"
    home="$scratch/home-$host"
    here="$subnet.$((number * 4 - 3))"
    there="$subnet.$((number * 4 - 2))"
    ip netns add "$namespace"
    namespaces="$namespaces $namespace"
    ip link add "$link" type veth peer name "${link}p"
    links="$links $link"
    ip link set "${link}p" netns "$namespace"
    ip addr add "$here/30" dev "$link"
    ip link set "$link" up
    ip -n "$namespace" addr add "$there/30" dev "${link}p"
    ip -n "$namespace" link set "${link}p" up
    ip -n "$namespace" link set lo up
    useradd --no-create-home --home-dir "$home" --shell /bin/sh --password '*' "$user"
    users="$users $user"
    mkdir -p "$home/.ssh"
    echo "PATH=$scratch/bin:/usr/bin:/bin" >"$home/.ssh/environment"
    chown -R "$user:" "$home"
    cat >"$ssh_dir/sshd_$host" <<EOF
ListenAddress $there:22
HostKey $ssh_dir/host_key
AuthorizedKeysFile $ssh_dir/authorized_keys
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin no
PermitUserEnvironment yes
AllowUsers $user
PidFile none
PrintMotd no
LogLevel ERROR
EOF
    ip netns exec "$namespace" /usr/sbin/sshd -D -f "$ssh_dir/sshd_$host" \
      -E "$scratch/sshd_$host.log" &
    sshd_pids="$sshd_pids $!"
    echo "$there $(cut -d' ' -f1,2 "$ssh_dir/host_key.pub")" >>"$ssh_dir/known_hosts"
    printf 'Host %s\n  HostName %s\n  User %s\n' "$host" "$there" "$user" >>"$ssh_dir/config"
  done
  cat >>"$ssh_dir/config" <<EOF
Host *
  IdentityFile $ssh_dir/client_key
  IdentitiesOnly yes
  UserKnownHostsFile $ssh_dir/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  LogLevel ERROR
EOF
  for host in alpha beta; do
    tries=0
    until "$ssh_dir/ssh" "$host" true 2>/dev/null; do
      tries=$((tries + 1))
      [ "$tries" -lt 50 ] || fail "the sshd of $host does not answer: $(cat "$scratch/sshd_$host.log")"
      sleep 0.1
    done
  done
}

if reason="$(can_make_hosts)"; then
  make_hosts
  hosts="alpha beta"
  export PARALLEL_SSH="$scratch/ssh/ssh"
  recipe="$(printf '%s\n' "$recipe" | sed 's|--sshlogin alpha,beta,:|--sshlogin 2/alpha,2/beta,2/:|')"
else
  echo "parallel recipe: cannot make hosts here ($reason); trying the recipe with this machine alone"
  hosts=""
  recipe="$(printf '%s\n' "$recipe" | sed 's|--sshlogin alpha,beta,:|--sshlogin :|')"
fi

status=0
(cd "$scratch/recipe" && PATH="$build:$PATH" sh -c "$recipe" \
  >"$scratch/recipe.console" 2>"$scratch/recipe.errors") || status=$?

# The jobs that failed are those whose batch holds a failing net: the
# first and the last batch.
awk -F'\t' 'NR > 1 && $7 != 0 { print $1 }' "$scratch/recipe/jobs.log" | sort -n >"$scratch/failed.jobs"
last_job=$(((nets + 49) / 50))
printf '1\n%s\n' "$last_job" | cmp -s - "$scratch/failed.jobs" ||
  fail "failed jobs $(tr '\n' ' ' <"$scratch/failed.jobs")instead of 1 and $last_job: $(cat "$scratch/recipe/jobs.log")"
[ "$status" -eq 2 ] ||
  fail "exit status $status for two failed jobs: $(cat "$scratch/recipe.errors")"
[ "$(awk 'END { print NR - 1 }' "$scratch/recipe/jobs.log")" -eq "$last_job" ] ||
  fail "jobs.log lists other jobs than $last_job: $(cat "$scratch/recipe/jobs.log")"

grep -Fxv -f "$scratch/recipe.errors" "$scratch/direct.errors" >"$scratch/errors.missing" &&
  fail "the recipe did not print these lines on standard error: $(cat "$scratch/errors.missing")"
sort "$scratch/direct.console" >"$scratch/direct.sorted"
sort "$scratch/recipe.console" | cmp -s - "$scratch/direct.sorted" ||
  fail "console lines differ from a direct run: $(cat "$scratch/recipe.console")"

check_documents() {
  (cd "$scratch/direct" && find nets -type f | sort) >"$scratch/direct.files"
  (cd "$scratch/recipe" && find nets -type f | sort) >"$scratch/recipe.files"
  cmp -s "$scratch/recipe.files" "$scratch/direct.files" || fail "$1: the recipe left other files" \
    "than a direct run: $(diff "$scratch/direct.files" "$scratch/recipe.files" | head -n 5)"
  documents=0
  while IFS= read -r file; do
    case "$file" in *.tvnek) ;; *) continue ;; esac
    cmp "$scratch/direct/$file" "$scratch/recipe/$file" ||
      fail "$1: $file differs from the direct run's"
    documents=$((documents + 1))
  done <"$scratch/direct.files"
  [ "$documents" -eq $((nets - 2)) ] || fail "$1: $documents documents written, not $((nets - 2))"
}
check_documents "the recipe"

# The documents that came back from each host: those its jobs' logs say
# were written that are here.
(cd "$scratch/recipe" && for log in log.*.jsonl; do
  job="${log#log.}"
  job="${job%.jsonl}"
  host="$(awk -F'\t' -v job="$job" '$1 == job { print $2 }' jobs.log)"
  jq -r 'select(.status == "written") | .output' "$log" | while IFS= read -r document; do
    [ ! -f "$document" ] || echo "$host 1"
  done
done) | awk '{ count[$1] += $2 } END { for (host in count) print host, count[host] }' \
  | sort >"$scratch/per.host"
summary=""
for host in $hosts :; do
  count="$(awk -v host="$host" '$1 == host { print $2 }' "$scratch/per.host")"
  [ "${count:-0}" -gt 0 ] || fail "no document came back from $host"
  case "$host" in :) name="this machine" ;; *) name="$host" ;; esac
  summary="$summary, $name $count"
done

# Every remote job ran in its user's home with all files of its batch there,
# and cleaned it up.
for host in $hosts; do
  home="$scratch/home-$host"
  jobs="$(awk -F'\t' -v host="$host" '$2 == host' "$scratch/recipe/jobs.log" | wc -l)"
  [ "$(wc -l <"$home/ran")" -eq "$jobs" ] || fail "$host ran $(wc -l <"$home/ran") jobs, jobs.log says $jobs"
  arrived="$(awk -v home="$home" '$1 != home { exit 1 } { sum += $2 } END { print sum }' "$home/ran")" ||
    fail "a job of $host ran outside its home: $(cat "$home/ran")"
  given="$(awk -F'\t' -v host="$host" '$2 == host { print $1 }' "$scratch/recipe/jobs.log" |
    while read -r job; do grep -c '^{"type":"file"' "$scratch/recipe/log.$job.jsonl"; done |
    awk '{ sum += $1 } END { print sum }')"
  [ "$arrived" -eq "$given" ] || fail "$arrived files arrived at $host for $given in its batches"
  left="$(cd "$home" && find . -name '*.nek*' -o -name 'log.*' | head -3)"
  [ -z "$left" ] || fail "--cleanup left files at $host: $left"
done

(cd "$scratch/recipe" && sh -c "$merge") || fail "the merge of the logs failed: $merge"
merged="$scratch/recipe/run.jsonl"
select_files='select(.type == "file") | del(.seconds, .input_mtime_ns)'
jq -c "$select_files" "$scratch/direct.jsonl" | sort >"$scratch/direct.lines"
jq -c "$select_files" "$merged" | sort | cmp -s - "$scratch/direct.lines" ||
  fail "the merged log's file lines are not the direct run's: $(head -c 2000 "$merged")"
[ "$(wc -l <"$merged")" -eq $((nets + 1)) ] || fail "the merged log holds $(wc -l <"$merged") lines for $nets files"
tail -n 1 "$merged" | jq -e --argjson nets "$nets" \
  '.type == "summary" and .files == $nets and .written == $nets - 2 and .failed == 2' >/dev/null ||
  fail "the merged log's last line is not its one summary: $(tail -n 1 "$merged")"

# The same command with --resume-failed runs the two failed jobs once more.
rm "$scratch/recipe/log.1.jsonl"
resumed="$(printf '%s\n' "$recipe" | sed 's|parallel |parallel --resume-failed |')"
status=0
(cd "$scratch/recipe" && PATH="$build:$PATH" sh -c "$resumed" \
  >"$scratch/resumed.console" 2>"$scratch/resumed.errors") || status=$?
[ "$status" -eq 2 ] || fail "exit status $status after --resume-failed: $(cat "$scratch/resumed.errors")"
awk -F'\t' -v skip="$((last_job + 1))" 'NR > skip { print $1 }' "$scratch/recipe/jobs.log" | sort -n |
  cmp -s - "$scratch/failed.jobs" || fail "--resume-failed ran other jobs: $(cat "$scratch/recipe/jobs.log")"
[ -f "$scratch/recipe/log.1.jsonl" ] || fail "--resume-failed did not write job 1's log again"
rerun="$(cat "$scratch/recipe/log.1.jsonl" "$scratch/recipe/log.$last_job.jsonl" | grep -c '^{"type":"file"')"
[ "$(wc -l <"$scratch/resumed.console")" -eq "$rerun" ] ||
  fail "--resume-failed printed other lines than those of its $rerun files: $(cat "$scratch/resumed.console")"
check_documents "after --resume-failed"

echo "parallel recipe: $documents documents as a direct run writes them, 2 failed jobs" \
  "for 2 failing nets, $nets lines and a summary in the merged log;" \
  "documents back from${summary#,}"
