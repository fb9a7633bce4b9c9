#!/usr/bin/env bash
# The fuzz stage must fail a target that reports a sanitizer finding, even
# one whose exit status says success (a recovered UndefinedBehaviorSanitizer
# report), and pass targets that report nothing.
set -uo pipefail
run=${1:?usage: run_fuzzers_test.sh RUN_FUZZERS_SCRIPT}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0

# A stand-in target: prints what it is given and exits with the status.
plant() {  # plant NAME STATUS TEXT
  mkdir -p "$tmp/b"
  printf '#!/bin/sh\nprintf "%%s\\n" "%s"\nexit %s\n' "$3" "$2" >"$tmp/b/$1"
  chmod +x "$tmp/b/$1"
}

clean='#1 DONE cov: 12 ft: 20 corp: 3/9b exec/s: 0 rss: 30Mb'
cases=(
  "a recovered undefined-behaviour report|0|x.cpp:50:43: runtime error: -7 is outside the range of representable values of type 'unsigned int'"
  "an address report|1|==1==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1"
  "a summary line alone|0|SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior x.cpp:1:1 in"
  "a leak|0|==1==ERROR: LeakSanitizer: detected memory leaks"
  "a crash without report|77|==1== ERROR: libFuzzer: deadly signal"
)

# Every case, the stage run with the variables given after $1 (the locale's
# name, for the messages).
run_cases() {
  local where=$1; shift
  stage() { env "$@" "$run" "${args[@]}"; }
  rm -rf "$tmp/b"
  plant good_fuzz 0 "$clean"
  args=("$tmp/b" 1 1)
  if ! out=$(stage "$@" 2>&1); then echo "a clean target failed the stage ($where):"; echo "$out"; fail=1; fi
  for c in "${cases[@]}"; do
    IFS='|' read -r what status text <<<"$c"
    rm -rf "$tmp/b"
    plant good_fuzz 0 "$clean"
    plant bad_fuzz "$status" "$text"
    args=("$tmp/b" 1 2)
    if out=$(stage "$@" 2>&1); then
      echo "the stage passed $what ($where):"; echo "$out"; fail=1
    elif ! grep -q "fuzz target bad_fuzz failed" <<<"$out" || grep -q "fuzz target good_fuzz failed" <<<"$out"; then
      echo "$what failed the wrong target ($where):"; echo "$out"; fail=1
    fi
  done
}

run_cases "the environment's locale"
# And on a Turkish machine, where a letter range such as [A-Za-z] leaves out
# i and I: the reports must be found there too.
mkdir -p "$tmp/loc"
if localedef -i tr_TR -f UTF-8 "$tmp/loc/tr_TR.UTF-8" >/dev/null 2>&1; then
  run_cases "tr_TR.UTF-8" LOCPATH="$tmp/loc" LC_ALL=tr_TR.UTF-8
else
  echo "the tr_TR.UTF-8 locale could not be made (localedef, and the locales package's data)"; fail=1
fi
[ $fail -eq 0 ] && echo "the fuzz stage fails every planted report"
exit $fail
