#!/usr/bin/env bash
# Run every libFuzzer target of a fuzz build for a bounded time each.
set -euo pipefail
dir=$1; secs=${2:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
found=0
for f in "$dir"/*_fuzz; do
  [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  corpus="$dir/corpus/$name"; mkdir -p "$corpus"
  seeds="$root/tests/fuzz-seeds/$name"
  echo "-- $name (${secs}s)"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  "$f" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "${args[@]}" 2>"$dir/$name.log" \
    || { tail -n 40 "$dir/$name.log"; echo "fuzz target $name failed"; exit 1; }
done
[ $found -eq 1 ] || echo "(no fuzz targets yet)"
