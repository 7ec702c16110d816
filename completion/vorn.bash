# bash completion for vorn                                 -*- shell-script -*-
#
# Option names after "-" or "--", the formats after -f/--from and -t/--to, the encodings
# after -e/--encoding, nothing after another option that takes a value, and file names
# everywhere else, after -o/--output and "--" too. A long option may be shortened as the
# program allows (--enc=, --t csv).
# It needs nothing but bash; where the bash-completion package is loaded, its _filedir
# completes the file names (it knows about quoting and "~"). The options and the formats
# are the program's own lists (--list-options, --list-input-formats,
# --list-output-formats), asked of the vorn being completed, so that they are always those
# it takes, reads and writes.

# The program's options, a line each: "-f --from=" (a short name first where there is one;
# "=" after a long name whose value follows it there or as the next word).
_vorn_option_lines() {
  _vorn_ask "$1" --list-options
}

# The long option a word names ("--enc" is --encoding, "-e" too), by its full name or by a
# beginning that names it alone, as the program takes it, "=" after it where it takes a
# value; nothing when it names none or several.
_vorn_long_option() {
  local word=$1 short long found="" several=""
  while read -r short long; do
    [[ -n $long ]] || { long=$short short=""; }
    if [[ $word == -? && $word == "$short" ]]; then
      found=$long several=""
      break
    elif [[ $word == --* ]]; then
      # A full name is that option, wherever it stands among those it begins.
      if [[ ${long%=} == "$word" ]]; then
        found=$long several=""
        break
      elif [[ ${long%=} == "$word"* ]]; then
        [[ -z $found ]] || several=yes
        found=$long
      fi
    fi
  done <<<"$2"
  [[ -z $found || -n $several ]] || printf -- '%s\n' "$found"
}

_vorn_files() {
  # $1: what stands in the word before the name ("--output=" when "=" is no word break).
  COMPREPLY=()
  if [[ -z $1 ]] && declare -F _filedir >/dev/null; then
    _filedir
    return
  fi
  mapfile -t COMPREPLY < <(compgen -P "$1" -f -- "$cur")
  # compopt fails, harmlessly, when no completion is under way (a test calling _vorn);
  # during one it makes readline mark directories and quote what needs it.
  [[ -n $1 ]] || compopt -o filenames 2>/dev/null || :
}

# What the program being completed says when asked $2 ($1: the program as typed).
_vorn_ask() {
  local program=$1
  [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
  "$program" "$2" 2>/dev/null
}

_vorn() {
  local cur=${COMP_WORDS[COMP_CWORD]-} prev="" option="" joined="" word="" i lines
  lines=$(_vorn_option_lines "${1:-vorn}")
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # After "--" every word is a file name.
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      _vorn_files ""
      return 0
    fi
  done

  # While "=" is in COMP_WORDBREAKS (as it is by default) "--to=cs" comes as the three
  # words "--to" "=" "cs", and "--to=" as "--to" "="; otherwise as one word.
  if [[ $cur == = && $prev == --?* ]]; then
    option=$prev cur=""
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 2]} == --?* ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --?*=* ]]; then
    option=${cur%%=*} joined=${cur%%=*}= cur=${cur#*=}
  else
    option=$prev word=separate
  fi

  if [[ $option == -?* ]]; then
    option=$(_vorn_long_option "$option" "$lines")
  else
    option=""
  fi

  local values=""
  case $option in
    --from=) values=$(_vorn_ask "${1:-vorn}" --list-input-formats) ;;
    --to=) values=$(_vorn_ask "${1:-vorn}" --list-output-formats) ;;
    --encoding=) values="utf-8 cp437" ;;
    --output=)
      _vorn_files "$joined"
      return 0
      ;;
    *=)
      # A moment, a name or a key of the user's own: nothing to offer.
      return 0
      ;;
    *)
      # An option that takes no value, joined to one: nothing fits.
      [[ $word == separate ]] || return 0
      if [[ $cur == -* ]]; then
        # shellcheck disable=SC2086
        mapfile -t COMPREPLY < <(compgen -W "$(printf '%s\n' $lines)" -- "$cur")
        # A value follows "--from=" directly.
        if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
          compopt -o nospace 2>/dev/null || :
        fi
      else
        _vorn_files ""
      fi
      return 0
      ;;
  esac
  mapfile -t COMPREPLY < <(compgen -P "$joined" -W "$values" -- "$cur")
  return 0
}

complete -F _vorn vorn
