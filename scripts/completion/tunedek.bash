# bash completion for tunedek: its batch words (with ":" where a number or a file follows)
# and CONFIG: with the names of files. Words may be typed in any letter case; the completions
# follow the case of what was typed.
_tunedek() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    # bash splits words at ":"; put "CONFIG:" and what follows it back together.
    if [[ $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD-1]} == ":" ]]; then
        cur=${COMP_WORDS[COMP_CWORD-2]}:$cur
    elif [[ $cur == ":" && $COMP_CWORD -ge 1 ]]; then
        cur=${COMP_WORDS[COMP_CWORD-1]}:
    fi
    local words="CONFIG: CHECK ! UNIT: IFCD IFAU PLAY: SING: WAIT NEXT PREV STOP EJEC NOAU NODA INFO DSID
                 TRAC TNUM TITL ELAP VOLU: IFST IFPL SCAN LOCK UNLO LRC: VERS NOEX --help --version"
    COMPREPLY=()
    if [[ ${cur^^} == CONFIG:* ]]; then
        local prefix=${cur%%:*}: file=${cur#*:} name
        while IFS= read -r name; do COMPREPLY+=("$name"); done < <(compgen -f -- "$file")
        compopt -o filenames 2>/dev/null
        # What bash replaces is only the part after the last ":".
        if [[ $COMP_WORDBREAKS == *:* ]]; then return; fi
        COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
        return
    fi
    local upper=${cur^^} word
    for word in $words; do
        if [[ ${word^^} == "$upper"* ]]; then
            [[ $cur == "${cur,,}" && $cur != "${cur^^}" ]] && word=${word,,}
            COMPREPLY+=("$word")
        fi
    done
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *: ]] && compopt -o nospace 2>/dev/null
    # A word with ":" is completed after the ":" bash split at.
    if [[ $cur == *:* && $COMP_WORDBREAKS == *:* ]]; then
        local strip=${cur%"${cur##*:}"}
        COMPREPLY=("${COMPREPLY[@]#"$strip"}")
    fi
}
complete -F _tunedek tunedek
