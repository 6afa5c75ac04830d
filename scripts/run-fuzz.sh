#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build for a bounded time on its corpus:
#   scripts/run-fuzz.sh BUILD_DIR SECONDS [TARGET...]
# New inputs go to BUILD_DIR/corpus/<target>, failing ones to BUILD_DIR/failures/. Prints the
# inputs run per target; exits 1 when any target crashed, hung or ran out of memory.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=$2
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
mkdir -p "$build/failures"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
failed=()
for target in "${targets[@]}"; do
  program="$build/fuzz/${target}_fuzz"
  if [ ! -x "$program" ]; then
    echo "no fuzz target $target" >&2
    failed+=("$target")
    continue
  fi
  mkdir -p "$build/corpus/$target"
  log="$build/failures/$target.log"
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/failures/$target-" "$build/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  printf '%-16s %10s inputs in %ss\n' "$target" "${runs:-?}" "$seconds"
  if [ $status -ne 0 ]; then
    failed+=("$target")
    grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -5
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets that failed: ${failed[*]} (inputs and logs in $build/failures)" >&2
  exit 1
fi
