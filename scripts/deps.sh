#!/usr/bin/env bash
# The one place that names what the project needs from Debian. Both README
# commands (./play and ./check) source this; it installs only what is missing.
set -euo pipefail

FM_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev          # libFuzzer targets
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev                       # window, input, audio out and capture
  libfreetype-dev fonts-dejavu-core # glyphs for the data-set builder
  libcodec2-dev                     # voice chat codec
  xvfb xdotool x11-apps imagemagick # end-to-end tests: a real X server, input, screenshots
  xfonts-base                       # the fonts SDL's message boxes need on that server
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
  echo "Installing: $missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

# Configure and build one tree: fm_build DIR [cmake options...]
fm_build() {
  local dir=$1; shift
  cmake -S "$FM_ROOT" -B "$FM_ROOT/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$FM_ROOT/$dir" -j"$(nproc)"
}

FM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
