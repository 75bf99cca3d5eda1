#!/usr/bin/env bash
# scripts/run with a program that the suite does not have: a failure status and
# the list of the suite's programs, without building anything.
set -u
root="$1"
out="$(bash "$root/scripts/run" NoSuchProgram 2>&1)"
status=$?
if [ $status -eq 0 ]; then
  echo "scripts/run NoSuchProgram exited with status 0: $out"
  exit 1
fi
case "$out" in
  *NoSuchProgram*"Programs of the suite: Vandrel Strommel2 generator ConverterNX ViveRuraVizNX Krundle"*) ;;
  *) echo "unexpected output: $out"; exit 1 ;;
esac
