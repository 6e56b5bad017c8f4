# bash completion for nek2travix                           -*- shell-script -*-
#
# The options are read from the --help of the nek2travix being completed,
# so that a binary with more options gets them completed too.

# The option names of the help's option lines, one a line, a long option
# that takes a value with its "=".
_nek2travix_options()
{
    local line part name
    local -A seen=()
    while IFS= read -r line; do
        [[ $line =~ ^[[:blank:]]{1,8}(-.*) ]] || continue
        line=${BASH_REMATCH[1]%%  *}
        while [[ $line ]]; do
            part=${line%%, *}
            [[ $line == *", "* ]] && line=${line#*, } || line=
            name=${part%%[[:blank:]=[]*}
            [[ $part == "$name="* ]] && name+="="
            if [[ $name == -* && ! ${seen[$name]-} ]]; then
                seen[$name]=1
                printf '%s\n' "$name"
            fi
        done
    done < <("$1" --help 2>/dev/null)
}

# The nets, and the directories that may hold them. A word with a quoted or
# escaped "*" is left alone: nek2travix takes it as a pattern, never as the
# name of a file, whatever file may be named so.
_nek2travix_files()
{
    [[ $cur == *[\'\"\\]* && $cur == *\** ]] && return
    _filedir '@(nek|NEK)'
}

_nek2travix()
{
    local cur prev words cword split
    _init_completion -s || return

    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _nek2travix_files
            return
        fi
    done

    case $prev in
        -j | --jobs)
            mapfile -t COMPREPLY < <(compgen -W "0 $(nproc 2>/dev/null)" -- "$cur")
            return
            ;;
        -o | --output-dir)
            _filedir -d
            return
            ;;
        --log | --report | --files-from)
            _filedir
            return
            ;;
        --encoding)
            if _nek2travix_options "$1" | grep -qx -- --encoding=; then
                mapfile -t COMPREPLY < <(compgen -W "latin1 iso-8859-1 utf-8 utf8" -- "$cur")
            fi
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_nek2travix_options "$1")" -- "$cur")
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi
    _nek2travix_files
} &&
    complete -F _nek2travix nek2travix

# ex: filetype=sh
