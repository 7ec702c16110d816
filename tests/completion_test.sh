#!/usr/bin/env bash
# Drives completion/vorn.bash as bash would: COMP_WORDS and COMP_CWORD set, _vorn called,
# COMPREPLY read back. Every case runs on plain bash and, where it is installed, again
# with the bash-completion package loaded, whose _filedir then completes the file names.
set -euo pipefail
source_dir=$1
# The formats are asked of the program being completed: this build's, as "vorn".
PATH="$(dirname "$2"):$PATH"
script="$source_dir/completion/vorn.bash"
bash_completion=/usr/share/bash-completion/bash_completion

work=$(mktemp -d)
table=$(mktemp -d)
trap 'rm -rf "$work" "$table"' EXIT
cd "$work"
mkdir lists
touch "list one.bbs" list.txt lists/inner.bbs notes.csv ./-dash.bbs
all_files="-dash.bbs 'list one.bbs' list.txt lists notes.csv"
long_options="--added-by= --check --diff --doubles= --encoding= --from= --help --keep=
  --keep-going --keep-last --lf --list-input-formats --list-output-formats --no-areas
  --no-formula-guard --output= --quiet --show-doubles --skip-damaged --sort= --source --stamp=
  --strict --texts --to= --unique --version"
options="-e -f -o -q -t $long_options"

# The words of the command line up to the cursor, the last one the word being completed,
# then what COMPREPLY must hold (in any order). "=" is a word of its own, as bash splits
# at it while it is in COMP_WORDBREAKS; "--to=c" stands for a shell where it is not.
cases=(
  "vorn -                    | $options"
  "vorn --                   | $long_options"
  "vorn --no                 | --no-areas --no-formula-guard"
  "vorn --no-f               | --no-formula-guard"
  "vorn --st                 | --stamp= --strict"
  "vorn --s                  | --show-doubles --skip-damaged --sort= --source --stamp= --strict"
  "vorn --fr                 | --from="
  "vorn --ver                | --version"
  "vorn -t ''                | report raw csv tsv jsonl json list"
  "vorn -f ''                | list raw csv tsv jsonl json"
  "vorn --to j               | jsonl json"
  "vorn --from r             | raw"
  "vorn --to =               | report raw csv tsv jsonl json list"
  "vorn --to = ''            | report raw csv tsv jsonl json list"
  "vorn --to = c             | csv"
  "vorn --to t               | tsv"
  "vorn --from = l           | list"
  "vorn --to=c               | --to=csv"
  "vorn --from=              | --from=list --from=raw --from=csv --from=tsv --from=jsonl --from=json"
  "vorn -e ''                | utf-8 cp437"
  "vorn --encoding =         | utf-8 cp437"
  "vorn --encoding = c       | cp437"
  "vorn --encoding=u         | --encoding=utf-8"
  # A long option shortened as the program allows, before "=" or a word of its own.
  "vorn --enc=               | --enc=utf-8 --enc=cp437"
  "vorn --enc = c            | cp437"
  "vorn --e = ''             | utf-8 cp437"
  "vorn --enc ''             | utf-8 cp437"
  "vorn --te                 | --texts"
  "vorn --t                  | --texts --to="
  # "--t" names --to and --texts: no option alone, so nothing to complete after it.
  "vorn --t=j                |"
  "vorn --to = j             | jsonl json"
  "vorn --fr j               | jsonl json"
  "vorn --out=no             | --out=notes.csv"
  "vorn --o = li             | 'list one.bbs' list.txt lists"
  "vorn --s=                 |"
  "vorn --st = ''            |"
  "vorn --sta ''             |"
  "vorn --sor ''             |"
  "vorn --qu = ''            |"
  "vorn --qu no              | notes.csv"
  "vorn --li = ''            |"
  "vorn --to x               |"
  "vorn --quiet = ''         |"
  "vorn --stamp ''           |"
  "vorn --added-by = ''      |"
  "vorn ''                   | $all_files"
  "vorn li                   | 'list one.bbs' list.txt lists"
  "vorn lists/               | lists/inner.bbs"
  "vorn -o li                | 'list one.bbs' list.txt lists"
  "vorn --output =           | $all_files"
  "vorn --output = li        | 'list one.bbs' list.txt lists"
  "vorn --output=no          | --output=notes.csv"
  "vorn -t csv no            | notes.csv"
  "vorn --to=csv no          | notes.csv"
  "vorn --to = csv no        | notes.csv"
  "vorn -q no                | notes.csv"
  "vorn -- -                 | -dash.bbs"
  "vorn -- -t ''             | $all_files"
  "vorn sample.bbs -- --st   |"
  "vorn --ke                 | --keep= --keep-going --keep-last"
  # --list-options, which the completion asks, is offered to no one, nor taken for --list-o.
  "vorn --list-o             | --list-output-formats"
  "vorn --list-o ''          | $all_files"
)

# The options are the program's own: a vorn whose table holds two more is completed with
# them, nothing after the one that takes a value of the user's own, files after the one
# that takes none.
printf '%s\n' '#!/usr/bin/env bash' \
  "if [[ \$1 == --list-options ]]; then \"$2\" --list-options; echo --kernel=; echo '-k --kind'; exit; fi" \
  "exec \"$2\" \"\$@\"" >"$table/vorn"
chmod +x "$table/vorn"
table_cases=(
  "vorn --ker                | --kernel="
  "vorn --kernel ''          |"
  "vorn --kee = ''           |"
  "vorn --ki                 | --kind"
  "vorn -k no                | notes.csv"
  "vorn -t ''                | report raw csv tsv jsonl json list"
)

# $2: the name of the list of cases.
run_cases() {
  local mode=$1 failed=0 entry words expected got
  local -n list=$2
  # shellcheck source=/dev/null
  source "$script"
  [[ $(complete -p vorn) == "complete -F _vorn vorn" ]] || {
    echo "$mode: the script does not register _vorn for vorn: $(complete -p vorn)"
    return 1
  }
  for entry in "${list[@]}"; do
    eval "words=(${entry%%|*})"
    eval "expected=(${entry#*|})"
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE="${words[*]}"
    COMP_POINT=${#COMP_LINE}
    _vorn vorn "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    if [[ ${#COMPREPLY[@]} -ne ${#expected[@]} ||
          $got != "$(printf '%s\n' "${expected[@]}" | sort)" ]]; then
      echo "$mode: ${entry%%|*}: completed to [$(printf '%s\n' "${COMPREPLY[@]}" | paste -sd ,)]"
      echo "$mode: ${entry%%|*}: expected      [$(printf '%s\n' "${expected[@]}" | paste -sd ,)]"
      failed=$((failed + 1))
    fi
  done
  echo "$mode: $((${#list[@]} - failed)) passed, $failed failed"
  [[ $failed -eq 0 ]]
}

status=0
(run_cases "plain bash" cases) || status=1
(PATH="$table:$PATH" run_cases "another table" table_cases) || status=1
if [[ -f $bash_completion ]]; then
  (
    # bash-completion is written for an interactive shell, not for set -eu.
    set +eu
    # shellcheck source=/dev/null
    source "$bash_completion" || { echo "sourcing $bash_completion failed"; exit 1; }
    set -eu
    run_cases "with bash-completion" cases
  ) || status=1
else
  echo "with bash-completion: skipped, $bash_completion is not installed"
fi
exit $status
