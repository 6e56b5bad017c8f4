#!/bin/bash
# Completes command lines of nek2travix in bash with the completion script
# loaded, in a scratch directory, and compares the words offered with those
# expected, with the built binary on PATH and with stand-ins whose help
# lists other options: more of them, and the same without --encoding.
#   bash tests/bash_completion_test.sh BINARY SCRIPT
set -eu

binary=$1
script=$2
library=/usr/share/bash-completion/bash_completion
[ -f "$library" ] || {
  echo "$library is missing: apt-get install bash-completion" >&2
  exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/built" "$scratch/work"
ln -s "$binary" "$scratch/built/nek2travix"
help='Usage: nek2travix [OPTION]... [--] FILE...

Options:
  -q, --quiet      print only the lines of the files that failed
  -o, --output-dir=DIR  write the documents into DIR
      --encoding=NAME
                   read the files in the encoding NAME
  -j N, --jobs=N   convert up to N files at once
                   -k, in the text below an option, is no option
  --               end the options'
# A nek2travix in directory NAME of the scratch directory that prints TEXT
# for its help.
stand_in() {
  mkdir "$scratch/$1"
  printf '#!/bin/sh\ncat <<"HELP"\n%s\nHELP\n' "$2" >"$scratch/$1/nek2travix"
  chmod +x "$scratch/$1/nek2travix"
}
stand_in more "$help"
stand_in no-encoding "$(printf '%s\n' "$help" | grep -v encoding)"

cd "$scratch/work"
mkdir nets odd sub sub/deeper
touch -- a.nek B.NEK -draft.nek a.nek.tvnek notes.txt sub/inner.nek sub/inner.txt 'odd/*x.nek'

# The words offered for LINE, the command line up to the cursor, one a line
# and sorted, with the nek2travix in the directory BIN of the scratch
# directory first on PATH. LINE is split into words
# as bash splits it: at blanks outside quotes, with "=" a word of its own.
complete_line() {
  PATH="$scratch/$1:$PATH" bash --norc --noprofile -c '
    source "$1"
    source "$2"
    line=$3
    words=() word="" quote=""
    for ((i = 0; i < ${#line}; i++)); do
      c=${line:i:1}
      if [[ $quote ]]; then
        word+=$c
        [[ $c == "$quote" ]] && quote=""
      elif [[ $c == [\"\'\''] ]]; then
        word+=$c
        quote=$c
      elif [[ $c == " " ]]; then
        [[ $word ]] && words+=("$word")
        word=""
      elif [[ $c == = ]]; then
        [[ $word ]] && words+=("$word")
        words+=("=")
        word=""
      else
        word+=$c
      fi
    done
    words+=("$word")
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    _nek2travix nek2travix "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
    if ((${#COMPREPLY[@]})); then printf "%s\n" "${COMPREPLY[@]}"; fi
  ' completion "$library" "$script" "$2" | LC_ALL=C sort
}

processors=$(nproc)
failures=0
# BIN | the line after "nek2travix " | the words expected, blank-separated,
# in any order, {nproc} standing for the number of processors
while IFS='|' read -r bin line expected; do
  expected=${expected//\{nproc\}/$processors}
  got=$(complete_line "$bin" "nek2travix $line" | tr '\n' ' ')
  want=$(for word in $expected; do echo "$word"; done | LC_ALL=C sort | tr '\n' ' ')
  if [ "$got" != "$want" ]; then
    echo "FAIL [$bin] 'nek2travix $line': offered '$got', expected '$want'" >&2
    failures=$((failures + 1))
  fi
done <<'EOF'
built|--q|--quiet
built|--ver|--version
built|--j|--jobs=
built|-j|-j
built|-q|-q
built|--h|--help
built|-j |0 {nproc}
built|--jobs |0 {nproc}
built|--jobs=|0 {nproc}
built|-q -j 0|0
built||-draft.nek B.NEK a.nek nets odd sub
built|-q |-draft.nek B.NEK a.nek nets odd sub
built|a|a.nek
built|s|sub
built|sub/|sub/deeper sub/inner.nek
built|-- -|-draft.nek
built|-- -q --|
built|odd/|odd/*x.nek
built|'odd/*|
built|"odd/*x|
built|odd/\*|
built|--log=n|nets notes.txt
built|--log |-draft.nek B.NEK a.nek a.nek.tvnek nets notes.txt odd sub
built|--report=n|nets notes.txt
built|--files-from=sub/|sub/deeper sub/inner.nek sub/inner.txt
built|-o |nets odd sub
built|--output-dir=s|sub
built|--quiet=|
built|--encoding=|iso-8859-1 latin1 utf-8 utf8
more|-|-q --quiet -o --output-dir= --encoding= -j --jobs= --
more|--o|--output-dir=
more|--encoding=|iso-8859-1 latin1 utf-8 utf8
more|--encoding=u|utf-8 utf8
more|--encoding |iso-8859-1 latin1 utf-8 utf8
more|--jobs=|0 {nproc}
no-encoding|-|-q --quiet -o --output-dir= -j --jobs= --
no-encoding|--encoding=|
no-encoding|--encoding |-draft.nek B.NEK a.nek nets odd sub
EOF

[ "$failures" -eq 0 ] || exit 1
echo "every completion as expected"
