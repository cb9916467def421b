#!/usr/bin/env bash
# Builds the test configuration once, with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer: the same sanitized objects make the test programs
# and the libFuzzer targets. Each fuzz target is run briefly first, as many at
# a time as there are processors, then every test runs through CTest,
# headless, with the XDG folders pointed at a fresh temporary folder. CTest's
# summary comes last but for the time each phase took.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/deps.sh

jobs=$(nproc)
# Each test program runs as this many processes side by side, each with its
# share of the cases, rather than as one process per case.
shards=$((jobs < 4 ? 4 : jobs))
# The compiler cache stays where the user keeps it: the XDG folders below are
# pointed at a scratch folder for the tests only.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
# The build precompiles shared headers: the cache hands out objects built
# with them only when it may ignore the macros and time stamps inside them.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/run"
chmod 700 "$scratch/run"
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

SECONDS=0
# What each phase took: the wall time, and the processors' time (user and
# system) that the finished commands have used so far.
phase() {
  echo "ci: $1 after ${SECONDS}s; processor time so far (user, system) of the script, then of its commands:"
  times
}
# One build serves the tests and the fuzz targets: clang instruments every
# library for the fuzzer as well as for the sanitizers, so the tree is
# compiled once and the tests run on the very objects the fuzz targets
# explore. The headers most sources share are precompiled, and each test
# program's sources are compiled a batch at a time. Each test program runs as
# a few sharded processes rather than one process per case. The folder is
# its own: a developer's build/test keeps the compiler it was made with.
build=build/ci
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DQM_SANITIZE=ON -DQM_WERROR=ON \
  -DQM_TESTS=ON -DQM_FUZZ=ON -DQM_PCH=ON -DQM_UNITY=ON -DQM_TEST_SHARDS="$shards" >/dev/null
cmake --build "$build" -j "$jobs"
phase build

# Fuzz targets: a short run of each, seeded from its corpus of fixtures, as
# many side by side as there are processors. A failure shows the end of that
# target's log once all have run, and ends the run before the tests.
seconds=${QM_FUZZ_SECONDS:-20}
# A fixed seed makes the short run repeatable: the inputs a run of this
# tree tries are those a longer local run with the same seed tries first.
seed=${QM_FUZZ_SEED:-1}
# The address space laid out alike on every run: hash tables keyed by
# pointers and comparisons of addresses take other branches when it moves,
# and a fixed seed then tries other inputs than the run before it. Where the
# system refuses (a container's filter), the run goes on as it is.
same_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then same_layout=(setarch "$(uname -m)" -R); fi
fuzz_one() {
  local target=$1
  local name
  name=$(basename "$target")
  local corpus="$scratch/corpus-$name"
  local seeds="$root/tests/fixtures/fuzz/${name#fuzz_}"
  local dirs=("$corpus")
  mkdir -p "$corpus"
  if [ -d "$seeds" ]; then dirs+=("$seeds"); fi
  "${same_layout[@]}" "$target" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$scratch/$name-" "${dirs[@]}" >"$scratch/$name.log" 2>&1 \
    || touch "$scratch/$name.failed"
}
targets=$(find "$build/fuzz" -type f -name 'fuzz_*' -perm -u+x 2>/dev/null | sort)
for target in $targets; do
  echo "fuzz: $(basename "$target") for ${seconds}s"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$target" &
done
wait
failed=0
for target in $targets; do
  name=$(basename "$target")
  if [ -e "$scratch/$name.failed" ]; then
    tail -n 60 "$scratch/$name.log"
    echo "fuzz: $name failed"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then exit 1; fi
phase fuzz

status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 || status=$?
phase tests
exit "$status"
