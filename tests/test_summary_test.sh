#!/usr/bin/env bash
# tests/run's summary of a CTest run, from a log of tests that passed, were skipped (each with
# its reason) and failed.
set -euo pipefail
source=$1
got=$(/usr/bin/python3 "$source/tests/test_summary.py" release "$source/tests/fixtures/ctest_log_with_skips.log")
expected="release: 5 tests: 2 passed, 2 skipped, 1 failed
  skipped e2e.A.Skips: needs root to give the list to other users
  skipped e2e.B.SkipsToo: a statically linked program loads no preloaded library
  failed e2e.C.Fails"
if [ "$got" != "$expected" ]; then
  printf 'the summary reads:\n%s\nnot:\n%s\n' "$got" "$expected"
  exit 1
fi
echo "the summary names the skipped tests and why"
