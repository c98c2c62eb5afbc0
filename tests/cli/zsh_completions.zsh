#!/usr/bin/zsh -f
# zsh_completions.zsh FPATH_DIR LINE: the matches zsh offers when Tab is pressed at the end of LINE, one a
# line, sorted. An interactive zsh in a pseudo-terminal loads the completion from FPATH_DIR; its compadd
# prints each match between the bytes 1 and 2, and byte 3 marks the end (bytes that the echo of the typed
# set-up cannot hold).
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1='' fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D; bindkey '^I' complete-word"
zpty -w z 'compadd() {
    if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
    local -a hits; builtin compadd -A hits "$@"; print -rn -- $'"'\\1'"'${^hits}$'"'\\2'"'; builtin compadd "$@"
}'
zpty -w z 'comppostfuncs=(_end_of_matches); _end_of_matches() { print -rn -- $'"'\\3'"'; exit }'
zpty -w -n z "$2"$'\t'
output=''
while zpty -r z chunk; do
    output+=$chunk
    [[ $output == *$'\3'* ]] && break
done
zpty -d z
print -rn -- "$output" | LC_ALL=C grep -ao $'\1[^\1\2]*\2' | tr -d '\1\2' | LC_ALL=C sort -u
