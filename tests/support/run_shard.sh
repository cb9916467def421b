#!/usr/bin/env bash
# Runs one shard of a GoogleTest program (GTEST_TOTAL_SHARDS and
# GTEST_SHARD_INDEX in the environment) for CTest. A failed case names
# itself in GoogleTest's summary; when the program fails without naming one
# (a crash, or a sanitizer's report at exit, such as a leak), the cases the
# shard ran are run again one process each, so that the report names the
# case at fault and shows its output.
#   tests/support/run_shard.sh <test program> [arguments...]
set -uo pipefail
program=$1
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT

"$program" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -eq 0 ]; then exit 0; fi
if grep -q '^\[  FAILED  \] [^ ]*\.[^ ]*' "$log"; then exit "$status"; fi

echo "run_shard: the program ended with status $status without naming a failed case;" \
  "running each case of this shard alone:"
mapfile -t cases < <(sed -n 's/^\[ RUN      \] \([^ ]*\).*/\1/p' "$log")
unset GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX GTEST_SHUFFLE
named=0
for case in "${cases[@]}"; do
  if ! "$program" "$@" --gtest_filter="$case" >"$log" 2>&1; then
    cat "$log"
    echo "run_shard: $case fails when run alone"
    named=1
  fi
done
if [ "$named" -eq 0 ] && [ "${#cases[@]}" -gt 0 ]; then
  echo "run_shard: every case passes alone; the failure needs the cases together," \
    "in this order: ${cases[*]}"
fi
exit "$status"
