#!/usr/bin/env bash
# The layer check must pass a clean tree and catch each kind of bad include
# planted in it, and each way its page of rooms can fall behind the tree.
set -uo pipefail
check=${1:?usage: check_layers_test.sh CHECK_SCRIPT}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0

tree() {
  rm -rf "$tmp/t"; mkdir -p "$tmp/t/src/os" "$tmp/t/src/lib/sys" "$tmp/t/src/lib/gfx" "$tmp/t/src/snd/core" \
    "$tmp/t/src/app/ui" "$tmp/t/src/course/view" "$tmp/t/src/round/physics" "$tmp/t/src/main" "$tmp/t/docs" \
    "$tmp/t/tests"
  cat >"$tmp/t/docs/ARCHITECTURE.md" <<'EOF'
# Rooms

| folder | layer | may include | what lives there |
|---|---|---|---|
| `src/os` | platform | — | the system |
| `src/lib/sys` | platform | `os` | threads |
| `src/lib/gfx` | platform | `os`, `lib/sys` | drawing |
| `src/snd/core` | platform | `os`, `lib/sys` | voices |
| `src/app` | game | `os`, `lib`, `snd` | the foundation |
| `src/course` | game | `os`, `lib`, `snd`, `app`, `round` | views |
| `src/round` | game | `os`, `lib`, `snd`, `app`, `course` | play |
| `src/round/physics` | game | `os`, `lib`, `app`, `round` (planned) | the ball |
| `src/main` | game | `os`, `lib`, `snd`, `app`, `course`, `round` | the entry |
EOF
  printf '#include <SDL.h>\n#include <sys/socket.h>\n' >"$tmp/t/src/os/window.cpp"
  # The one door to Xlib.
  printf '#define Screen XlibScreen\n#include <X11/Xlib.h>\n#include <SDL_syswm.h>\n#undef Screen\n' >"$tmp/t/src/os/xlib.h"
  printf '#include "os/xlib.h"\n' >"$tmp/t/tests/grab.cpp"
  printf '#include "os/window.h"\n' >"$tmp/t/src/lib/sys/thread.cpp"
  printf '#include "lib/sys/thread.h"\n#include "os/window.h"\n' >"$tmp/t/src/lib/gfx/draw.cpp"
  printf '#include "lib/sys/thread.h"\n#include "snd/core/voice.h"\n' >"$tmp/t/src/snd/core/voice.cpp"
  printf '#include "lib/gfx/draw.h"\n#include "snd/core/voice.h"\n' >"$tmp/t/src/app/ui/screen.cpp"
  printf '#include "app/ui/screen.h"\n#include "round/physics/flight.h"\n' >"$tmp/t/src/course/view/view.cpp"
  printf '#include "app/ui/screen.h"\n#include "tests/support/temp_dir.h"\n' >"$tmp/t/src/round/physics/flight.cpp"
  printf '#include "app/ui/screen.h"\n#include "course/view/view.h"\n#include "round/physics/flight.h"\n' \
    >"$tmp/t/src/main/entry.cpp"
  # Tests may break the rules.
  printf '#include <SDL.h>\n#include "app/ui/screen.h"\n' >"$tmp/t/src/lib/sys/thread_test.cpp"
  printf '#include "main/entry.h"\n#include "course/view/view.h"\n' >"$tmp/t/src/app/ui/ui_testing.h"
}

# Runs the check on the tree; true when its exit and report are as expected.
expect() {  # expect 0|1 GREP_FOR what
  local want=$1 pattern=$2 what=$3 out rc
  out=$("$check" "$tmp/t"); rc=$?
  if [ $rc -ne "$want" ]; then echo "$what: exit $rc, wanted $want:"; echo "$out"; fail=1; return; fi
  if ! grep -q -- "$pattern" <<<"$out"; then echo "$what: no '$pattern' in the report:"; echo "$out"; fail=1; fi
}

tree
expect 0 "every include keeps" "a clean tree"

cases=(
  "src/lib/gfx/draw.cpp|#include \"app/ui/screen.h\"|includes a game or tool header"
  "src/snd/core/voice.cpp|#include \"round/game/game.h\"|includes a game or tool header"
  "src/lib/sys/thread.cpp|#include \"tools/mkdata/writer.h\"|includes a game or tool header"
  "src/lib/sys/thread.cpp|#include \"lib/gfx/draw.h\"|lower library folder"
  "src/os/window.cpp|#include \"lib/sys/thread.h\"|lower library folder"
  "src/snd/core/voice.cpp|#include \"lib/gfx/draw.h\"|only os and lib/sys"
  "src/app/ui/screen.cpp|#include <SDL.h>|system header"
  "src/course/view/view.cpp|  #  include <sys/mman.h>|system header"
  "src/lib/gfx/draw.cpp|#include <termios.h>|system header"
  "src/app/ui/screen.h|#include <netinet/in.h>|system header"
  "src/lib/gfx/draw.cpp|#include \"SDL.h\"|system header"
  "src/app/ui/screen.cpp|#include \"sys/socket.h\"|system header"
  "src/app/ui/screen.cpp|#include \"course/view/view.h\"|the foundation (src/app) includes another game room"
  "src/app/ui/screen.h|#include \"round/physics/flight.h\"|the foundation (src/app) includes another game room"
  "src/app/ui/screen.cpp|#include \"main/entry.h\"|only src/main includes src/main"
  "src/course/view/view.cpp|#include \"main/entry.h\"|only src/main includes src/main"
  "src/round/physics/flight.cpp|#include \"main/entry.h\"|only src/main includes src/main"
  "src/os/window.cpp|#include <X11/Xlib.h>|Xlib included outside src/os/xlib.h"
  "src/os/window.cpp|#include <SDL_syswm.h>|Xlib included outside src/os/xlib.h"
  "src/lib/sys/thread_test.cpp|# include <X11/Xutil.h>|Xlib included outside src/os/xlib.h"
  "tests/grab.cpp|#include <X11/Xatom.h>|Xlib included outside src/os/xlib.h"
  "src/os/window.cpp|#include \"X11/Xlib.h\"|Xlib included outside src/os/xlib.h"
  "tests/grab.cpp|#include \"SDL2/SDL_syswm.h\"|Xlib included outside src/os/xlib.h"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line why <<<"$c"
  tree
  echo "$line" >>"$tmp/t/$file"
  out=$("$check" "$tmp/t")
  if [ $? -eq 0 ]; then
    echo "not caught: '$line' in $file"; fail=1
  elif ! grep -q -- "$file:.*$why" <<<"$out"; then
    echo "wrong report for '$line' in $file: $out"; fail=1
  fi
done

# A planned rule is reported, not enforced; without its mark it holds.
tree
echo '#include "course/view/view.h"' >>"$tmp/t/src/round/physics/flight.cpp"
expect 0 "1 include(s) in src/round/physics break its planned rule" "a planned rule"
sed -i 's/ (planned)//' "$tmp/t/docs/ARCHITECTURE.md"
expect 1 "src/round/physics/flight.cpp:3: src/round/physics may not include course/view/view.h" "the rule switched on"

# The page keeps up with the tree.
tree
mkdir -p "$tmp/t/src/extra"; echo '' >"$tmp/t/src/extra/x.cpp"
expect 1 "src/extra: a folder of src/ that docs/ARCHITECTURE.md does not name" "an unnamed folder"
tree
rm -r "$tmp/t/src/snd"
expect 1 "its row src/snd/core names no folder with sources" "a row without its folder"
tree
rm "$tmp/t/docs/ARCHITECTURE.md"
expect 1 "docs/ARCHITECTURE.md: missing" "no page"

[ $fail -eq 0 ] && echo "layer check: ${#cases[@]} planted includes and 5 page changes caught, clean tree passed"
exit $fail
