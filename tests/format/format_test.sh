#!/usr/bin/env bash
# doc/bbs-list.ksy against the program. The Kaitai Struct compiler turns the description
# into a Python parser, which reads each list; vorn's JSON Lines output of the same list
# must say the same of every field of every entry. The lists: the sample, the edge cases
# of edge_list.py, and the sample with a short tail, which both must pass over.
#   format_test.sh VORN SOURCE_DIR TOOLS_DIR
set -euo pipefail
vorn=$1
source=$2
tools=$3
here="$source/tests/format"
# Debian's python3-kaitaistruct is a module of Debian's own Python.
python=/usr/bin/python3

if [ ! -d "$tools/node_modules/kaitai-struct-compiler" ]; then
  echo "no Kaitai Struct compiler in $tools; tests/run installs it, or:"
  echo "  mkdir -p $tools && cp $here/package*.json $tools && npm ci --prefix $tools"
  exit 1
fi
"$python" -c 'import kaitaistruct' || { echo "$python lacks python3-kaitaistruct"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/parser"
node "$here/compile_ksy.js" "$tools" "$source/doc/bbs-list.ksy" "$work/parser"

cp "$source/examples/sample.bbs" "$work/sample.bbs"
"$python" "$here/edge_list.py" "$work/edges.bbs"
{ cat "$work/sample.bbs" && head -c 172 "$work/sample.bbs"; } >"$work/tail.bbs"

cd "$work"
status=0
for list in sample edges tail; do
  echo "$list.bbs:"
  if ! "$vorn" -t jsonl "$list.bbs" >"$list.jsonl"; then
    echo "vorn -t jsonl $list.bbs failed"
    status=1
    continue
  fi
  "$python" "$here/compare_jsonl.py" parser "$list.bbs" "$list.jsonl" || status=1
done
exit $status
