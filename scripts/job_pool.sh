# A pool of at most POOL_JOBS commands run side by side, for the scripts that
# run many test or fuzz programs. Source it, set POOL_JOBS, start each command
# with pool_run, then pool_finish; pool_failed is 1 when any ended non-zero.
POOL_JOBS=${POOL_JOBS:-1}
pool_running=0
pool_failed=0

pool_run() {  # pool_run COMMAND...: starts it once a place is free
  if [ "$pool_running" -ge "$POOL_JOBS" ]; then
    wait -n || pool_failed=1
    pool_running=$((pool_running - 1))
  fi
  "$@" &
  pool_running=$((pool_running + 1))
}

pool_finish() {  # waits for every command started
  while [ "$pool_running" -gt 0 ]; do
    wait -n || pool_failed=1
    pool_running=$((pool_running - 1))
  done
}
