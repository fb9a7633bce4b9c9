#!/usr/bin/env bash
# Run test programs whole, each in one process, in order and then shuffled
# with three seeds, so that a test which leaves the memory system, a screen,
# a global, a file or the environment behind breaks the run (CTest runs each
# suite in a process of its own, its tests in order, and never sees what one
# suite leaves for another or what a test leaves for one that runs before it).
#
#   run_whole.sh BUILD_DIR [PROGRAM...]
#
# PROGRAM is a test program's name (front_tests, mkdata_lib_tests); with none,
# every test program of the tree but the end-to-end one. FM_JOBS runs (3) go
# side by side; FM_WHOLE_SEEDS gives the seeds ("1 4242 31337"; empty: in
# order only), and a run that takes longer than FM_WHOLE_TIMEOUT seconds
# (1500) fails. Each run's output is in BUILD_DIR/whole-runs/PROGRAM.SEED.log;
# the script fails if any run fails, and names each failing run and its
# failed tests.
set -euo pipefail
dir=$(cd "${1:?usage: run_whole.sh BUILD_DIR [PROGRAM...]}" && pwd); shift
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${FM_JOBS:-3}
limit=${FM_WHOLE_TIMEOUT:-1500}
read -r -a seeds <<<"${FM_WHOLE_SEEDS-1 4242 31337}"
logs=$dir/whole-runs
mkdir -p "$logs"

# The environment CTest gives every test program.
data=$(sed -n 's/^data=//p' "$dir/fm-paths.txt" 2>/dev/null || true)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export FM_DATA_DIR=${FM_DATA_DIR:-${data:-$dir/data}} FM_SOURCE_DIR=${FM_SOURCE_DIR:-$root}

programs=()
if [ $# -gt 0 ]; then
  for p in "$@"; do
    f=$(find "$dir" -name CMakeFiles -prune -o -type f -name "$p" -executable -print | head -n 1)
    [ -n "$f" ] || { echo "no test program $p in $dir"; exit 2; }
    programs+=("$f")
  done
else
  mapfile -t programs < <(find "$dir" -name CMakeFiles -prune -o -name whole-runs -prune -o \
                            -type f -name '*_tests' -executable ! -name e2e_tests -print | sort)
fi
[ ${#programs[@]} -gt 0 ] || { echo "no test programs in $dir"; exit 2; }

run_one() {  # run_one PROGRAM SEED ("" runs in order)
  local f=$1 seed=$2 name args=() log label="in order"
  name=$(basename "$f")
  log="$logs/$name.${seed:-inorder}.log"
  [ -n "$seed" ] && args=(--gtest_shuffle "--gtest_random_seed=$seed") label="seed $seed"
  local t=$SECONDS
  if (cd "$(dirname "$f")" && timeout -k 30 "$limit" "$f" "${args[@]}" >"$log" 2>&1); then
    echo "-- $name $label: passed ($((SECONDS - t)) s)"
  else
    local rc=$?
    echo "** $name $label: FAILED (status $rc$([ $rc -eq 124 ] && echo ", past ${limit} s"), $((SECONDS - t)) s; $log)"
    grep -E '^\[  FAILED  \] [A-Za-z]' "$log" | grep -v ' listed below' | sort -u | sed 's/^/     /' || true
    grep -B2 -A8 -m1 -E 'INVALID|OUT OF MEMORY|free\(\)|Segmentation|Aborted|terminate called|fatal' "$log" \
      | sed 's/^/     | /' || true
    [ -n "$(grep -E '^\[  FAILED  \]' "$log")" ] || tail -n 15 "$log" | sed 's/^/     | /'
    return 1
  fi
}

# The longest runs start first, as the last check measured them, so that the
# short ones fill the time around them.
last_ms() {  # last_ms PROGRAM LABEL: the run's time in the last check, 0 if none
  local log="$logs/$(basename "$1").${2:-inorder}.log"
  [ -f "$log" ] || { echo 0; return; }
  sed -n 's/^\[==========\] .* ran\. (\([0-9]*\) ms total)$/\1/p' "$log" | tail -n 1 | grep . || echo 0
}
runs=()
for seed in "" "${seeds[@]}"; do
  for f in "${programs[@]}"; do runs+=("$(last_ms "$f" "$seed") $f ${seed:--}"); done
done
mapfile -t runs < <(printf '%s\n' "${runs[@]}" | sort -k1,1nr -s)

echo "${#programs[@]} test programs, in order${seeds[*]:+ and with seeds ${seeds[*]}}, $jobs runs at a time"
POOL_JOBS=$jobs
source "$root/scripts/job_pool.sh"
start=$SECONDS
for r in "${runs[@]}"; do
  read -r _ f seed <<<"$r"
  [ "$seed" = - ] && seed=""
  pool_run run_one "$f" "$seed"
done
pool_finish
echo "whole-program runs: $((SECONDS - start)) s"
[ $pool_failed -eq 0 ] || { echo "a whole-program run failed"; exit 1; }
