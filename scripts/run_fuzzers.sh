#!/usr/bin/env bash
# Run every libFuzzer target of a fuzz build for a bounded time each, JOBS of
# them side by side: run_fuzzers.sh BUILD_DIR [SECONDS (10)] [JOBS (1)]
set -euo pipefail
dir=$1; secs=${2:-10}; jobs=${3:-1}
root=$(cd "$(dirname "$0")/.." && pwd)

fuzz_one() {
  local f=$1 name corpus seeds
  name=$(basename "$f")
  corpus="$dir/corpus/$name"; mkdir -p "$corpus"
  seeds="$root/tests/fuzz-seeds/$name"
  local args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  if "$f" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "${args[@]}" \
       >"$dir/$name.log" 2>&1; then
    echo "-- $name: ${secs}s, no fault found"
  else
    tail -n 40 "$dir/$name.log"; echo "fuzz target $name failed"; return 1
  fi
}

mapfile -t targets < <(find "$dir" -name CMakeFiles -prune -o -type f -name '*_fuzz' -executable -print | sort)
[ ${#targets[@]} -gt 0 ] || { echo "(no fuzz targets yet)"; exit 0; }
echo "${#targets[@]} fuzz targets, ${secs}s each, $jobs at a time"
POOL_JOBS=$jobs
source "$root/scripts/job_pool.sh"
for f in "${targets[@]}"; do pool_run fuzz_one "$f"; done
pool_finish
[ $pool_failed -eq 0 ] || { echo "a fuzz target failed"; exit 1; }
