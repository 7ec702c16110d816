#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and runs each for SECONDS
# (default 30) from the seed corpus in fuzz/corpus. What the fuzzer finds on the way is
# kept in build/fuzz/corpus, outside the repository; a crash fails the run and leaves its
# input in build/fuzz/artifacts. JOBS=N bounds its build (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" >/dev/null

mkdir -p build/fuzz/artifacts
total=0
status=0
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  found="build/fuzz/corpus/$name"
  mkdir -p "$found"
  log="build/fuzz/$name.log"
  if build/fuzz/fuzz/"fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix=build/fuzz/artifacts/"$name"- "$found" "$seeds" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
    tail -n 30 "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  runs=${runs:-0}
  total=$((total + runs))
  echo "fuzz_$name: $runs executions in ${seconds}s, $result"
done
echo "fuzzing: $total executions in all"
exit $status
