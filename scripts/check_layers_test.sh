#!/usr/bin/env bash
# The layer check must pass a clean tree and catch each kind of bad include
# planted in it.
set -uo pipefail
check=${1:?usage: check_layers_test.sh CHECK_SCRIPT}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0

tree() {
  rm -rf "$tmp/t"; mkdir -p "$tmp/t/src/os" "$tmp/t/src/lib/sys" "$tmp/t/src/lib/gfx" "$tmp/t/src/snd/core" \
    "$tmp/t/src/app/ui" "$tmp/t/src/course/view"
  printf '#include <SDL.h>\n#include <sys/socket.h>\n' >"$tmp/t/src/os/window.cpp"
  printf '#include "os/window.h"\n' >"$tmp/t/src/lib/sys/thread.cpp"
  printf '#include "lib/sys/thread.h"\n#include "os/window.h"\n' >"$tmp/t/src/lib/gfx/draw.cpp"
  printf '#include "lib/sys/thread.h"\n#include "snd/core/voice.h"\n' >"$tmp/t/src/snd/core/voice.cpp"
  printf '#include "course/view/view.h"\n#include "lib/gfx/draw.h"\n' >"$tmp/t/src/app/ui/screen.cpp"
  printf '#include "app/ui/screen.h"\n' >"$tmp/t/src/course/view/view.cpp"
  mkdir -p "$tmp/t/src/round/physics" "$tmp/t/src/round/ai"
  printf '#include "round/player/clubs.h"\n#include "course/view/camera.h"\n' >"$tmp/t/src/round/physics/launch.cpp"
  printf '#include "round/physics/ball_state.h"\n' >"$tmp/t/src/round/ai/shot_plan.h"
  printf '#include "round/game/game.h"\n' >"$tmp/t/src/round/physics/ground.cpp"
  printf '#include "roundui/power_meter.h"\n' >"$tmp/t/src/round/physics/launch_test.cpp"
  # Tests may break the rules.
  printf '#include <SDL.h>\n#include "app/ui/screen.h"\n' >"$tmp/t/src/lib/sys/thread_test.cpp"
}

tree
if ! out=$("$check" "$tmp/t"); then echo "a clean tree was refused:"; echo "$out"; fail=1; fi

cases=(
  "src/lib/gfx/draw.cpp|#include \"app/ui/screen.h\"|includes a game or tool header"
  "src/snd/core/voice.cpp|#include \"round/game/game.h\"|includes a game or tool header"
  "src/lib/sys/thread.cpp|#include \"lib/gfx/draw.h\"|lower library folder"
  "src/os/window.cpp|#include \"lib/sys/thread.h\"|lower library folder"
  "src/snd/core/voice.cpp|#include \"lib/gfx/draw.h\"|only os and lib/sys"
  "src/app/ui/screen.cpp|#include <SDL.h>|system header"
  "src/course/view/view.cpp|  #  include <sys/mman.h>|system header"
  "src/lib/gfx/draw.cpp|#include <termios.h>|system header"
  "src/app/ui/screen.h|#include <netinet/in.h>|system header"
  # Round play's simulation includes nothing of the interface.
  "src/round/physics/launch.cpp|#include \"roundui/power_meter.h\"|simulation includes the interface"
  "src/round/ai/shot_plan.h|  # include \"net/comm.h\"|simulation includes the interface"
  "src/round/physics/ground.cpp|#include \"front/message_box.h\"|simulation includes the interface"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line why <<<"$c"
  tree
  echo "$line" >>"$tmp/t/$file"
  if out=$("$check" "$tmp/t"); then
    echo "not caught: '$line' in $file"; fail=1
  elif ! grep -q "$file:.*$why" <<<"$out"; then
    echo "wrong report for '$line' in $file: $out"; fail=1
  fi
done
[ $fail -eq 0 ] && echo "layer check: ${#cases[@]} planted includes caught, clean tree passed"
exit $fail
