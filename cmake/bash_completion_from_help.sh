#!/usr/bin/env bash
# Writes the bash completion of cellfont from the options that the built program's
# --help lists, so the two cannot drift apart. An option whose value is a DIR
# completes folder names, one whose value is a FILE file names, one whose value
# is a choice ("ink|cell") its words; other values are left to the user.
# Usage: bash_completion_from_help.sh <cellfont> <completion file>
set -euo pipefail

readonly PROGRAM=$1 OUTPUT=$2

fail() {
  echo "bash_completion_from_help.sh: $*" >&2
  exit 1
}

help=$("$PROGRAM" --help) || fail "$PROGRAM --help failed"

options=() folder_options=() file_options=() other_value_options=()
choice_branches=""
# An option line: a few spaces, the names ("-j,--jobs"), maybe one value word ("N")
# and "..." for a repeatable one, then two spaces before the description (or the end of the line, when it is long).
option_line='^ {1,6}(-[^ ]+)( [^ ]+)?( \.\.\.)?(  |$)'
# choice_branch <a|b|c> <option>...: the case branch that offers the words a, b
# and c for the value of these options. An option that also takes a comma list
# ("--hinting auto,none") completes its first name.
choice_branch() {
  local words=${1//|/ }
  shift
  local IFS='|'
  printf '    %s)\n' "$*"
  printf "      mapfile -t COMPREPLY < <(compgen -W '%s' -- \"\$cur\")\n" "$words"
  printf '      return ;;\n'
}

while IFS= read -r line; do
  [[ $line =~ $option_line ]] || continue
  IFS=, read -r -a names <<<"${BASH_REMATCH[1]}"
  value=${BASH_REMATCH[2]# }
  options+=("${names[@]}")
  case $value in
    "") ;;
    *DIR*) folder_options+=("${names[@]}") ;;
    *FILE*) file_options+=("${names[@]}") ;;
    *"|"*) choice_branches+=$(choice_branch "$value" "${names[@]}")$'\n' ;;
    *) other_value_options+=("${names[@]}") ;;
  esac
done <<<"$help"
((${#options[@]} > 0)) || fail "no options found in the output of $PROGRAM --help"

# value_branch <compgen action or ""> <option>...: the case branch that completes
# the value of these options; nothing when no option takes such a value.
value_branch() {
  local action=$1
  shift
  (($# > 0)) || return 0
  local IFS='|'
  echo "    $*)"
  if [[ -n $action ]]; then
    echo '      compopt -o filenames 2>/dev/null'
    echo "      mapfile -t COMPREPLY < <(compgen $action -- \"\$cur\")"
  fi
  echo '      return ;;'
}

# Written beside and renamed: a failed run never leaves a half-written completion.
{
  cat <<'HEAD'
# bash completion for cellfont; made from `cellfont --help` when cellfont was built.

_cellfont() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  case $prev in
HEAD
  value_branch -d "${folder_options[@]}"
  value_branch -f "${file_options[@]}"
  printf '%s' "$choice_branches"
  value_branch "" "${other_value_options[@]}"
  cat <<TAIL
  esac
  mapfile -t COMPREPLY < <(compgen -W '${options[*]}' -- "\$cur")
}
complete -F _cellfont cellfont
TAIL
} >"$OUTPUT.new"
mv -f "$OUTPUT.new" "$OUTPUT"
