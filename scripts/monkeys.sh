#!/usr/bin/env bash
# The long run of the editor's monkeys, outside CI: the view, sequence,
# notation and operation monkeys, each once per seed of
# tests/editor/monkey-seeds.txt, with QM_MONKEY_EVENTS events (15000 unless
# set) and the journal's record check after every quiet step. CI runs each
# monkey once, with its own seed and a short count. At most QM_MONKEY_JOBS
# runs (4 unless set) go at once; each writes a log into a scratch folder.
# Prints one line per run and a summary per monkey; exits 1 when any failed.
# QM_MONKEY_SEEDS, when set, takes the place of the seed file: the name of
# another file of seeds (one a line, # comments), or the seeds themselves
# separated by blanks or commas. The monkeys hold the project to the text of
# each journal position unless QM_MONKEY_POSITIONS=0.
#   scripts/monkeys.sh [build folder, build/test unless given] [monkey ...]
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/test}
shift || true
monkeys=("$@")
[ ${#monkeys[@]} -gt 0 ] || monkeys=(view sequence notation operation)
binary="$root/$build/tests/editor/test_editor"
[ -x "$binary" ] || { echo "no $binary: build test_editor first" >&2; exit 2; }
events=${QM_MONKEY_EVENTS:-15000}
jobs_max=${QM_MONKEY_JOBS:-4}
seed_source=${QM_MONKEY_SEEDS:-tests/editor/monkey-seeds.txt}
if [ -f "$seed_source" ]; then
  mapfile -t seeds < <(grep -v '^#' "$seed_source" | grep -v '^ *$')
else
  mapfile -t seeds < <(tr ', ' '\n\n' <<<"$seed_source" | grep -v '^ *$')
fi
for seed in "${seeds[@]}"; do
  [[ $seed =~ ^[0-9]+$ ]] || { echo "not a seed: $seed" >&2; exit 2; }
done
[ ${#seeds[@]} -gt 0 ] || { echo "no seeds in $seed_source" >&2; exit 2; }

scratch=$(mktemp -d)
logs="$scratch/logs"
mkdir -p "$logs"
echo "logs in $logs"

run() {
  local monkey=$1 seed=$2 filter
  local home="$scratch/home-$monkey-$seed"
  mkdir -p "$home/config" "$home/data" "$home/cache" "$home/run"
  chmod 700 "$home/run"
  local -a settings=(XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    QM_VIEW_MONKEY_SEED="$seed" QM_VIEW_MONKEY_EVENTS="$events" QM_NOTATION_MONKEY_SEEDS=1
    QM_MONKEY_SEED="$seed" QM_MONKEY_STEPS="$events")
  case $monkey in
    view) filter='ViewMonkeyTest.RandomEvents*' ;;
    sequence) filter='SequenceMonkeyTest.RandomEvents*' ;;
    notation) filter='NotationMonkeyTest.RandomEvents*' ;;
    operation) filter='OpMonkeyTest.RandomGestures*' ;;
    *) echo "unknown monkey $monkey" >&2; return 2 ;;
  esac
  local log="$logs/$monkey-$seed.log"
  if env "${settings[@]}" "$binary" --gtest_filter="$filter" >"$log" 2>&1 &&
     grep -q '^\[  PASSED  \] 1 test' "$log"; then
    echo "$monkey $seed pass"
  else
    echo "$monkey $seed FAIL ($log)"
  fi
  rm -rf "$home"
}

for monkey in "${monkeys[@]}"; do
  for seed in "${seeds[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do
      wait -n
    done
    run "$monkey" "$seed" >>"$scratch/results" &
  done
done
wait
sort -k1,1 -k2,2n "$scratch/results"
failed=0
for monkey in "${monkeys[@]}"; do
  passed=$(grep -c "^$monkey .* pass$" "$scratch/results")
  failures=$(grep -c "^$monkey .* FAIL" "$scratch/results")
  echo "$monkey: $passed passed, $failures failed"
  [ "$failures" -eq 0 ] || failed=1
done
exit $failed
