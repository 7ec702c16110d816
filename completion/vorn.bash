# bash completion for vorn                                 -*- shell-script -*-
#
# Option names after "-" or "--", the formats after -f/--from and -t/--to, the encodings
# after -e/--encoding, and file names everywhere else, after -o/--output and "--" too. A
# long option may be shortened as the program allows (--enc=, --t csv).
# It needs nothing but bash; where the bash-completion package is loaded, its _filedir
# completes the file names (it knows about quoting and "~"). The formats are the program's
# own list (--list-input-formats, --list-output-formats), asked of the vorn being
# completed, so that they are always those it reads and writes.

# The long options, "=" after those whose value follows it.
_vorn_long_options="from= to= output= encoding= quiet strict check stamp= added-by= unique
  keep-last sort= diff texts show-doubles no-formula-guard list-input-formats
  list-output-formats help version"

# The long option a word names ("--enc" is --encoding), by its full name or by a beginning
# that names it alone, as the program takes it; nothing when it names none or several.
_vorn_long_option() {
  local name=${1#--} option found=""
  for option in $_vorn_long_options; do
    option=${option%=}
    if [[ $option == "$name" ]]; then
      found=$option
      break
    elif [[ $option == "$name"* ]]; then
      [[ -z $found ]] || return 0
      found=$option
    fi
  done
  [[ -z $found ]] || printf -- '--%s\n' "$found"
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

_vorn_formats() {
  # $1: the program as typed; $2: the option that lists them.
  local program=$1
  [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
  "$program" "$2" 2>/dev/null
}

_vorn() {
  local cur=${COMP_WORDS[COMP_CWORD]-} prev="" option="" joined="" word="" i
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

  [[ $option == --?* ]] && option=$(_vorn_long_option "$option")

  local values=""
  case $option in
    -f | --from) values=$(_vorn_formats "${1:-vorn}" --list-input-formats) ;;
    -t | --to) values=$(_vorn_formats "${1:-vorn}" --list-output-formats) ;;
    -e | --encoding) values="utf-8 cp437" ;;
    --stamp | --added-by | --sort)
      # A moment, a name or a key of the user's own: nothing to offer.
      return 0
      ;;
    -o | --output)
      _vorn_files "$joined"
      return 0
      ;;
    *)
      # An option that takes no value, joined to one: nothing fits.
      [[ $word == separate ]] || return 0
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "-f -t -o -e -q $(printf -- '--%s ' $_vorn_long_options)" \
          -- "$cur")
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
