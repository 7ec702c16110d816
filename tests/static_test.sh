#!/usr/bin/env bash
# The static build's vorn: linked statically, with no program interpreter and no shared
# library to load, and it runs.
set -euo pipefail
vorn=$1

described=$(file -b "$vorn")
grep -q 'statically linked' <<<"$described" || { echo "file says: $described"; exit 1; }
headers=$(readelf --program-headers --dynamic "$vorn")
if grep -Eq 'INTERP|NEEDED' <<<"$headers"; then
  echo "vorn asks for a loader or a library:"
  grep -E 'INTERP|NEEDED|interpreter' <<<"$headers"
  exit 1
fi
shown=$("$vorn" /VER)
expected=$(printf '\nHarlavin Bbs List Converter v1.10\nOstavel Software\nCompiled on October 20, 1996')
[ "$shown" = "$expected" ] || { echo "vorn /VER printed: $shown"; exit 1; }
echo "static: $described"
