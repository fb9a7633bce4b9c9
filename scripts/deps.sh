#!/usr/bin/env bash
# The one place that names what the project needs from Debian. Both README
# commands (./play and ./check) source this; it installs only what is missing.
set -euo pipefail

FM_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  ccache                            # compiler cache shared by every build tree and run
  lld                               # a fast linker for the many test programs
  clang libclang-rt-14-dev          # libFuzzer targets
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev                       # window, input, audio out and capture
  libfreetype-dev fonts-dejavu-core # glyphs for the data-set builder
  libcodec2-dev                     # voice chat codec
  espeak-ng libespeak-ng-dev        # the builder speaks the announcer's phrases
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us  # and its tests listen to them
  libpng-dev                        # tools/viewshot: pictures of the terrain view
  xvfb xdotool x11-apps imagemagick # end-to-end tests: a real X server, input, pictures for people
  libx11-dev                        # and the tests read that server's screen themselves
  x11-utils                         # xwininfo and xprop: what stands on that server
  xfonts-base                       # the fonts SDL's message boxes need on that server
  openbox                           # a window manager, for the window's fit under one
  locales                           # the locale sources localedef builds a Turkish locale from (a script's test)
)

fm_missing_packages() {
  local missing=()
  for p in "${FM_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

fm_install_deps() {
  local missing
  missing=$(fm_missing_packages)
  [ -z "$missing" ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    # A fresh Debian machine has no sudo unless it was chosen at install:
    # say what to run instead of failing on a command that is not there.
    if ! command -v sudo >/dev/null 2>&1; then
      echo "These Debian packages are missing: $missing" >&2
      echo "Install them as root (apt-get update && apt-get install $missing)," >&2
      echo "or install sudo and allow this user to use it, then run this again." >&2
      return 1
    fi
    sudo="sudo"
  fi
  echo "Installing: $missing"
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

FM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Build jobs for both README commands: FM_JOBS, or one per core.
FM_JOBS=${FM_JOBS:-$(nproc)}

# The compiler cache lives outside the build trees, so that removing a tree,
# a fresh clone at the same place or a second ./check reuses what was built.
# A CI job or a service may run without HOME: the user's home is then the one
# the password database gives (as ccache itself finds it). A user who may not
# write there (a container started as a user of the host has HOME=/, a
# system user's home may not exist) keeps the cache in the checkout, beside
# the build trees; ccache would stop the first compile otherwise.
if [ -z "${CCACHE_DIR:-}" ]; then
  fm_home=${HOME:-$(getent passwd "$(id -u)" 2>/dev/null | cut -d: -f6)}
  fm_cache=${XDG_CACHE_HOME:-${fm_home:+$fm_home/.cache}}
  CCACHE_DIR=${fm_cache:+$fm_cache/fairmoor-ccache}
  if [ -z "$CCACHE_DIR" ] || ! mkdir -p "$CCACHE_DIR" 2>/dev/null || [ ! -w "$CCACHE_DIR" ]; then
    echo "The compiler cache cannot be kept in ${CCACHE_DIR:-a home}: it is kept in $FM_ROOT/build-ccache" >&2
    CCACHE_DIR=$FM_ROOT/build-ccache
  fi
fi
export CCACHE_DIR
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$FM_ROOT}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
# The test programs' precompiled header: its macros and its fresh file are
# part of every test source's compile, which ccache then caches as usual.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

# Configure one tree: fm_configure DIR [cmake options...]
fm_configure() {
  local dir=$1; shift
  cmake -S "$FM_ROOT" -B "$FM_ROOT/$dir" -G Ninja \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
}

# Build targets of a configured tree (all when none is named): fm_make DIR [target...]
fm_make() {
  local dir=$1; shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$FM_ROOT/$dir" -j"$FM_JOBS" "${targets[@]}"
}

# The game's own tree, the same for ./play and ./check.
FM_GAME_TREE=(build -DCMAKE_BUILD_TYPE=RelWithDebInfo)

# The sanitizer tree of ./check: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, whose libraries also carry libFuzzer's coverage
# so that the same tree runs the tests and the fuzz targets. Optimised (-O2:
# the builder's whole runs under the sanitizers take a seventh less time than
# at -O1, for a hundredth more compiling, the test sources being unoptimised
# at either), assertions on, and only the line tables the sanitizers' reports
# need, which compiles much faster than full debug information. Its
# tests read the data set the game's tree wrote (built first by ./check): the
# sanitized builder would write the same bytes, many times slower, and the
# builder's own tests still run it whole under the sanitizers. The programs
# its end-to-end tests start are its own, sanitized (tests/support/paths.h),
# and a sanitizer's report in one fails the test that started it. No
# precompiled header for its tests: clang's records the folders of the
# checkout, so every test object compiled with it would miss the compiler
# cache in any other clone.
FM_SAN_FLAGS="-O2 -gline-tables-only"
FM_SAN_TREE=(build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFM_SANITIZE=ON -DFM_FUZZ=ON -DFM_BENCH=OFF -DFM_TEST_PCH=OFF
             -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
             -DCMAKE_C_FLAGS_RELWITHDEBINFO="$FM_SAN_FLAGS" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$FM_SAN_FLAGS"
             -DFM_DATA_SET="$FM_ROOT/build/data")

# A ThreadSanitizer tree, by hand (not a stage of ./check): clang with
# -fsanitize=thread, reading the data set of the game's tree. Its tests read
# tests/tsan.supp; run them from build-tsan with ctest as in the other trees.
FM_TSAN_TREE=(build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFM_TSAN=ON -DFM_BENCH=OFF -DFM_TEST_PCH=OFF
              -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
              -DCMAKE_C_FLAGS_RELWITHDEBINFO="$FM_SAN_FLAGS" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$FM_SAN_FLAGS"
              -DFM_DATA_SET="$FM_ROOT/build/data")
