#!/usr/bin/env bash
# Run every libFuzzer target of a fuzz build for a bounded time each, JOBS of
# them side by side: run_fuzzers.sh BUILD_DIR [SECONDS (10)] [JOBS (1)]
set -euo pipefail
dir=$1; secs=${2:-10}; jobs=${3:-1}
root=$(cd "$(dirname "$0")/.." && pwd)

# Every sanitizer report ends the target (UndefinedBehaviorSanitizer, which
# the fuzz tree builds recoverable, included), and a report in the log fails
# the target whatever its exit status says.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
# A class, not a range: in some locales (Turkish) [A-Za-z] has no i or I.
report='runtime error:|ERROR: (Address|Leak|UndefinedBehavior|Memory|Thread)Sanitizer|^SUMMARY: [[:alpha:]]+Sanitizer|ERROR: libFuzzer'

fuzz_one() {
  local f=$1 name corpus seeds log
  name=$(basename "$f")
  corpus="$dir/corpus/$name"; mkdir -p "$corpus"
  seeds="$root/tests/fuzz-seeds/$name"
  log="$dir/$name.log"
  local args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  local status=0
  "$f" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$dir/$name-" "${args[@]}" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ] && ! grep -Eq "$report" "$log"; then
    echo "-- $name: ${secs}s, no fault found ($(fuzz_stats "$log"))"
  else
    grep -Em 5 -B2 -A20 "$report" "$log" || tail -n 40 "$log"
    echo "fuzz target $name failed (status $status)"; return 1
  fi
}

# "runs N, coverage C" from libFuzzer's closing lines.
fuzz_stats() {
  local runs cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -1)
  cov=$(grep -Eo 'cov: [0-9]+' "$1" | tail -1 | cut -d' ' -f2)
  echo "runs ${runs:-?}, coverage ${cov:-?}"
}

mapfile -t targets < <(find "$dir" -name CMakeFiles -prune -o -type f -name '*_fuzz' -executable -print | sort)
[ ${#targets[@]} -gt 0 ] || { echo "(no fuzz targets yet)"; exit 0; }
echo "${#targets[@]} fuzz targets, ${secs}s each, $jobs at a time"
POOL_JOBS=$jobs
source "$root/scripts/job_pool.sh"
for f in "${targets[@]}"; do pool_run fuzz_one "$f"; done
pool_finish
[ $pool_failed -eq 0 ] || { echo "a fuzz target failed"; exit 1; }
