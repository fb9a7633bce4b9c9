#!/usr/bin/env bash
# The include rules of the tree below ROOT, read from the table of rooms in
# ROOT/docs/ARCHITECTURE.md: each row names a folder of src/, its layer
# (platform or game) and the folders it may include. A folder may always
# include itself; a file is held to every row whose folder holds it; "(planned)"
# in a row marks a rule that is reported but not yet enforced. Besides:
# - a platform folder includes nothing outside the folders its row allows
#   (no game or tool header);
# - SDL, socket, terminal and memory-mapping headers appear only in src/os;
# - Xlib's headers (and SDL_syswm.h, which includes them) only through
#   src/os/xlib.h, tests and tools included: Xlib's Screen read as ours would
#   be two classes of one name in one program;
# - every folder of src/ with sources lies within a row, and every row's
#   folder holds sources: the page cannot fall behind the tree.
# Tests, fuzz targets and test helpers are not held to the include rules.
# Prints every broken rule as FILE:LINE: why, and exits 1 if there is one.
set -uo pipefail
root=${1:?usage: check_layers.sh ROOT}
cd "$root" || exit 2
page=docs/ARCHITECTURE.md
if [ ! -f "$page" ]; then
  echo "$page: missing; its table of rooms holds the rules this check reads"
  exit 1
fi

{
  grep -E '^\|[[:space:]]*`src/' "$page" | sed 's/^/R\t/'
  find src -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' \) -printf 'D\t%h\n' | sort -u
  find src -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' \) \
       ! -name '*_test.cpp' ! -name '*_fuzz.cpp' ! -name '*_testing.h' ! -name '*test_support*' -print0 |
    sort -z | xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' /dev/null | sed 's/^/I\t/'
  # shellcheck disable=SC2046  # the folders that exist, each a word
  find $(ls -d src tests tools bench 2>/dev/null) -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' \) \
       ! -path src/os/xlib.h -print0 |
    sort -z | { xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](X11/|SDL_syswm\.h|SDL2/SDL_syswm\.h)' /dev/null || true; } |
    sed 's/^/X\t/'
} | awk -v page="$page" '
  function trim(s) { gsub(/^[[:space:]`]+|[[:space:]`]+$/, "", s); return s }
  function within(path, folder) { return path == folder || index(path, folder "/") == 1 }
  function allows(r, inc,    k) {
    if (within(inc, folder[r])) return 1
    for (k = 1; k <= nallow[r]; ++k) if (within(inc, allow[r, k])) return 1
    return 0
  }
  # The row that owns a path: the one with the longest folder holding it.
  function owner(path,    r, best) {
    best = 0
    for (r = 1; r <= rows; ++r)
      if (within(path, folder[r]) && (!best || length(folder[r]) > length(folder[best]))) best = r
    return best
  }
  function breach(r, where, why) {
    if (planned[r]) { ++later[r]; return }
    print where ": " why; bad = 1
  }
  BEGIN { FS = "\t" }
  $1 == "R" {
    n = split($2, cell, "|")
    if (n < 5) next
    f = trim(cell[2]); sub(/^src\//, "", f)
    folder[++rows] = f; layer[rows] = trim(cell[3])
    planned[rows] = cell[4] ~ /\(planned\)/
    rest = cell[4]; nallow[rows] = 0
    while (match(rest, /`[^`]+`/)) {
      allow[rows, ++nallow[rows]] = substr(rest, RSTART + 1, RLENGTH - 2)
      rest = substr(rest, RSTART + RLENGTH)
    }
    top[f] = 1; t = f; sub(/\/.*/, "", t); top[t] = 1
    next
  }
  $1 == "D" {
    d = $2; sub(/^src\/?/, "", d)
    r = owner(d)
    if (!r) { print "src/" d ": a folder of src/ that " page " does not name"; bad = 1; next }
    for (k = 1; k <= rows; ++k) if (within(d, folder[k])) used[k] = 1
    next
  }
  $1 == "X" {
    rec = substr($0, 3); where = rec; sub(/:[^:]*$/, "", where)
    print where ": Xlib included outside src/os/xlib.h (its Screen would meet the game'"'"'s)"; bad = 1
    next
  }
  $1 == "I" {
    rec = substr($0, 3)
    file = rec; sub(/:.*/, "", file)
    rest = substr(rec, length(file) + 2); line = rest; sub(/:.*/, "", line)
    text = substr(rest, length(line) + 2)
    where = file ":" line
    under = file; sub(/^src\//, "", under); sub(/\/[^\/]*$/, "", under)
    home = owner(under)
    # <...> or "...": a quoted name finds the same system header.
    if (text ~ /[<"](SDL[^>"]*|SDL2\/[^>"]*|sys\/socket\.h|netinet\/[^>"]*|arpa\/inet\.h|netdb\.h|termios\.h|sys\/mman\.h|sys\/un\.h)[>"]/) {
      if (under !~ /^os(\/|$)/) { print where ": system header outside src/os: " text; bad = 1 }
      next
    }
    if (!home || text !~ /"[^"]*\/[^"]*"/) next
    inc = text; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
    t = inc; sub(/\/.*/, "", t)
    target = (t in top) ? owner(inc) : 0
    for (r = 1; r <= rows; ++r) {
      if (!within(under, folder[r]) || allows(r, inc)) continue
      if (layer[r] == "platform") {
        if (!target || layer[target] != "platform")
          breach(r, where, "the platform library includes a game or tool header: " inc)
        else if (under ~ /^snd\// && inc ~ /^lib\//)
          breach(r, where, "the sound system uses only os and lib/sys: " inc)
        else
          breach(r, where, "a lower library folder includes a higher one: " inc)
      } else if (target) {
        if (within(inc, "main"))
          breach(r, where, "only src/main includes src/main: " inc)
        else if (folder[r] == "app")
          breach(r, where, "the foundation (src/app) includes another game room: " inc)
        else
          breach(r, where, "src/" folder[r] " may not include " inc " (" page ")")
      }
    }
  }
  END {
    for (r = 1; r <= rows; ++r) {
      if (!used[r]) { print page ": its row src/" folder[r] " names no folder with sources"; bad = 1 }
      if (later[r]) print "layers: " later[r] " include(s) in src/" folder[r] " break its planned rule"
    }
    if (!rows) { print page ": no table of rooms"; bad = 1 }
    if (bad) exit 1
    print "layers: every include keeps to its layer and room"
  }'
