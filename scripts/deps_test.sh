#!/usr/bin/env bash
# fm_install_deps on the machines a newcomer starts from: as root, as a user
# with sudo, as a user without it, and with nothing missing. The package
# tools are stand-ins that note how they were called, so nothing is
# installed; the PATH holds only them and the few tools deps.sh uses.
set -uo pipefail
deps=${1:?usage: deps_test.sh DEPS_SH}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0

mkdir -p "$tmp/bin" "$tmp/home"
for t in grep dirname nproc cat mkdir; do ln -s "$(command -v "$t")" "$tmp/bin/$t"; done
stand_in() {  # stand_in NAME BODY: a stand-in tool that notes its call first
  printf '#!/bin/bash\necho "%s $*" >>"$FM_TEST_CALLS"\n%s\n' "$1" "$2" >"$tmp/bin/$1"
  chmod +x "$tmp/bin/$1"
}
# Installed: the packages named in FM_TEST_INSTALLED.
stand_in dpkg-query 'for p in $FM_TEST_INSTALLED; do [ "$p" = "${!#}" ] && { printf "install ok installed"; exit 0; }; done; exit 1'
stand_in id '[ "$1" = -u ] && echo "$FM_TEST_UID"'
stand_in apt-get 'exit 0'
stand_in sudo '"$@"'

# case: what|uid|sudo on the PATH|installed|status (0 or not)|calls that must be
# made (grep -E, ;-separated)|calls that must not|words the output must hold
cases=(
  "root, a package missing|0|yes|git|0|^apt-get update;^apt-get install .*hello||"
  "a user with sudo|1000|yes|git|0|^sudo apt-get update;^sudo apt-get install .*hello||"
  "a user without sudo|1000|no|git|1||^apt-get|hello;root"
  "nothing missing|1000|no|git hello|0||apt-get|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what uid has_sudo installed want calls refused words <<<"$c"
  : >"$tmp/calls"
  [ "$has_sudo" = yes ] || { mv "$tmp/bin/sudo" "$tmp/sudo.off" 2>/dev/null || true; }
  out=$(env -i HOME="$tmp/home" PATH="$tmp/bin" FM_TEST_CALLS="$tmp/calls" FM_TEST_UID="$uid" \
        FM_TEST_INSTALLED="$installed" /bin/bash -c \
        'source "$1"; FM_PACKAGES=(git hello); fm_install_deps' _ "$deps" 2>&1 </dev/null)
  got=$?
  [ -e "$tmp/sudo.off" ] && mv "$tmp/sudo.off" "$tmp/bin/sudo"
  bad() { echo "$what: $1"; echo "  output: $out"; echo "  calls:"; sed 's/^/    /' "$tmp/calls"; fail=1; }
  if [ "$want" -eq 0 ] && [ "$got" -ne 0 ]; then bad "failed with status $got"
  elif [ "$want" -ne 0 ] && [ "$got" -eq 0 ]; then bad "reported success"; fi
  IFS=';' read -ra expect <<<"$calls"
  for e in "${expect[@]}"; do grep -qE "$e" "$tmp/calls" || bad "no call matching '$e'"; done
  [ -n "$refused" ] && grep -qE "$refused" "$tmp/calls" && bad "a call matching '$refused'"
  IFS=';' read -ra need <<<"$words"
  for w in "${need[@]}"; do grep -q -- "$w" <<<"$out" || bad "the output does not say '$w'"; done
done
# Where the compiler cache goes: without HOME (a CI job or a service may
# have none) in the home the password database gives; where the home may
# not be written (here a file stands in its place) in the checkout.
ln -s "$(command -v cut)" "$tmp/bin/cut"
stand_in getent '[ "$1 $2" = "passwd $FM_TEST_UID" ] && echo "someone:x:$FM_TEST_UID:$FM_TEST_UID::$FM_TEST_PASSWD_HOME:/bin/sh"'
mkdir "$tmp/someone"; : >"$tmp/a-file"
root=$(cd "$(dirname "$deps")/.." && pwd)
# what|HOME (- unset)|home in the password database|the cache expected
homes=(
  "no HOME|-|$tmp/someone|$tmp/someone/.cache/fairmoor-ccache"
  "a home of its own|$tmp/home|$tmp/someone|$tmp/home/.cache/fairmoor-ccache"
  "a home it may not write|$tmp/a-file|$tmp/someone|$root/build-ccache"
  "no HOME, a home it may not write|-|$tmp/a-file|$root/build-ccache"
  "no HOME and none in the password database|-||$root/build-ccache"
)
for c in "${homes[@]}"; do
  IFS='|' read -r what home passwd want <<<"$c"
  vars=(PATH="$tmp/bin" FM_TEST_CALLS="$tmp/calls" FM_TEST_UID=1000 FM_TEST_PASSWD_HOME="$passwd")
  [ "$home" = - ] || vars+=(HOME="$home")
  out=$(env -i "${vars[@]}" /bin/bash -c 'source "$1" 2>/dev/null && echo "$CCACHE_DIR"' _ "$deps" 2>&1 </dev/null)
  [ "$out" = "$want" ] || { echo "$what: the cache is '$out', not $want"; fail=1; }
done
[ $fail -eq 0 ] && echo "the packages are installed, or the way to install them is said, on every machine"
exit $fail
