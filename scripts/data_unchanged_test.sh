#!/usr/bin/env bash
# Building the data set a second time with nothing changed writes no file:
# every file of the data set keeps its modification time, and none comes or
# goes. Usage: data_unchanged_test.sh CMAKE BUILD_DIR DATA_DIR
set -euo pipefail
cmake=$1; build=$2; data=$3
# "SAVESHOT", "Games", "Players", the last game, the preferences, the net
# golfer, the log, the settings store and the instance lock (with the
# temporary file of any write, a dot file beside it) are the game's own, not
# the builder's: the tests that play on the data set keep their shots,
# games, golfers, log and settings there while this runs. A folder is
# listed by name only, as its time moves with the game's files in it.
snapshot() {
  (cd "$data" && find . \( -path ./SAVESHOT -o -path ./Games -o -path ./Players -o -path ./QVLog.Log \
    -o -path ./LastGame.dat -o -path ./qrfpro.dat -o -path ./NetPlayr.dat -o -path ./fairmoor.lock \
    -o -path './settings.reg*' -o \( -path './.*' ! -path ./.mkdata-stamp \) \) -prune \
    -o -type d -printf '%p/\n' -o -printf '%p %T@ %s\n' | sort)
}

"$cmake" --build "$build" --target data >/dev/null   # up to date first
[ -f "$data/.mkdata-stamp" ] || { echo "no stamp after a build of the data set"; exit 1; }
before=$(snapshot)
[ "$(wc -l <<<"$before")" -gt 10 ] || { echo "the data set in $data is nearly empty"; exit 1; }
out=$("$cmake" --build "$build" --target data)
after=$(snapshot)
if [ "$before" != "$after" ]; then
  echo "a second build of the data set changed files:"
  diff <(echo "$before") <(echo "$after") | head -20
  exit 1
fi
if grep -q "Writing the data set" <<<"$out"; then
  echo "a second build of the data set ran the builder again:"; echo "$out"; exit 1
fi
echo "data set: a second build wrote nothing ($(wc -l <<<"$before") entries unchanged)"
