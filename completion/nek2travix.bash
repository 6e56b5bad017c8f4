# bash completion for nek2travix                           -*- shell-script -*-
#
# The options are read from the --help of the nek2travix being completed,
# so that a binary with more options gets them completed too.

# The option lines of the help, one a line: the names of an option, each
# followed by a blank, then "=VALUE" for one that takes a value, such as
# "-o --output-dir =DIR".
_nek2travix_option_lines()
{
    local line part name value names
    while IFS= read -r line; do
        [[ $line =~ ^[[:blank:]]{1,8}(-.*) ]] || continue
        line=${BASH_REMATCH[1]%%  *}
        names="" value=""
        while [[ $line ]]; do
            part=${line%%, *}
            [[ $line == *", "* ]] && line=${line#*, } || line=
            name=${part%%[[:blank:]=[]*}
            [[ $part == "$name="* ]] && value=${part#"$name"}
            [[ $name == -* ]] && names+="$name "
        done
        [[ $names ]] && printf '%s%s\n' "$names" "$value"
    done < <("$1" --help 2>/dev/null)
}

# The option names of the help, one a line, a long option that takes a
# value with its "=".
_nek2travix_options()
{
    local -A seen=()
    local line name value
    while IFS= read -r line; do
        value=${line##* }
        [[ $value == =* ]] || value=""
        for name in ${line% "$value"}; do
            [[ $name == --* && $value ]] && name+="="
            if [[ ! ${seen[$name]-} ]]; then
                seen[$name]=1
                printf '%s\n' "$name"
            fi
        done
    done < <(_nek2travix_option_lines "$1")
}

# The name of the value that option $2 takes, as the help names it: DIR,
# FILE, LIST, N or NAME; nothing for a switch or an unknown option.
_nek2travix_value_name()
{
    local line value
    while IFS= read -r line; do
        value=${line##* }
        [[ $value == =* && " $line " == *" $2 "* ]] || continue
        printf '%s\n' "${value#=}"
        return
    done < <(_nek2travix_option_lines "$1")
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

    if [[ $prev == -* ]]; then
        case $(_nek2travix_value_name "$1" "$prev") in
            N)
                mapfile -t COMPREPLY < <(compgen -W "0 $(nproc 2>/dev/null)" -- "$cur")
                return
                ;;
            DIR)
                _filedir -d
                return
                ;;
            FILE | LIST)
                _filedir
                return
                ;;
            NAME)
                [[ $prev == --encoding ]] &&
                    mapfile -t COMPREPLY < <(compgen -W "latin1 iso-8859-1 utf-8 utf8" -- "$cur")
                return
                ;;
        esac
    fi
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
