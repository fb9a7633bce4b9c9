#!/usr/bin/env bash
# The include rules of the two layers, read from every source below ROOT:
# - the platform library (src/os, src/lib, src/snd) includes no game header;
# - within it a folder includes only its own and lower folders, in the order
#   os, lib/sys, lib/gfx, lib/font, then snd (which needs only os and lib/sys);
# - SDL, socket, terminal and memory-mapping headers appear only in src/os.
# Tests, fuzz targets and test helpers are not held to these rules.
# Prints every broken rule as FILE:LINE: why, and exits 1 if there is one.
set -uo pipefail
root=${1:?usage: check_layers.sh ROOT}
cd "$root" || exit 2

# Round play's simulation (src/round/physics, src/round/ai) includes nothing
# of the interface: no roundui, front or net header. Checked first, on its
# own: a break of it is reported and ends the check.
simulation=$(find src/round/physics src/round/ai -type f \( -name '*.cpp' -o -name '*.h' \) \
               ! -name '*_test.cpp' ! -name '*_fuzz.cpp' ! -name '*_testing.h' -print0 2>/dev/null |
  sort -z | xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(roundui|front|net)/' /dev/null |
  sed -E 's/^([^:]*:[0-9]*):[^"]*"([^"]*)".*/\1: round play'"'"'s simulation includes the interface: \2/')
if [ -n "$simulation" ]; then echo "$simulation"; exit 1; fi

find src -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' \) \
     ! -name '*_test.cpp' ! -name '*_fuzz.cpp' ! -name '*_testing.h' ! -name '*test_support*' -print0 |
  sort -z | xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' /dev/null |
  awk '
    function rank(p) {
      if (p ~ /^os\//) return 0;       if (p ~ /^lib\/sys\//) return 1
      if (p ~ /^lib\/gfx\//) return 2;  if (p ~ /^lib\/font\//) return 3
      if (p ~ /^snd\/mix\//) return 4;  if (p ~ /^snd\/core\//) return 5
      if (p ~ /^snd\/drv\//) return 6;  return -1
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      under = file; sub(/^src\//, "", under)
      if (text ~ /<(SDL[^>]*|SDL2\/[^>]*|sys\/socket\.h|netinet\/[^>]*|arpa\/inet\.h|netdb\.h|termios\.h|sys\/mman\.h|sys\/un\.h)>/) {
        if (under !~ /^os\//) { print file ":" line ": system header outside src/os: " text; bad = 1 }
        next
      }
      mine = rank(under)
      if (mine < 0 || text !~ /"[^"]*\/[^"]*"/) next
      inc = text; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
      r = rank(inc)
      if (r < 0) { print file ":" line ": the platform library includes a game or tool header: " inc; bad = 1 }
      else if (r > mine) { print file ":" line ": a lower library folder includes a higher one: " inc; bad = 1 }
      else if (under ~ /^snd\// && inc !~ /^(os|lib\/sys|snd)\//) {
        print file ":" line ": the sound system uses only os and lib/sys: " inc; bad = 1
      }
    }
    END {
      if (bad) exit 1
      print "layers: every include keeps to its layer"
    }'
