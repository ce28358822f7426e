#!/usr/bin/env bash
# Fuzzes one target for a while: run-target.sh <program> <seed corpus> <dictionary or ""> <work folder>
#
# KESTRIX_FUZZ_SECONDS sets the time (30 when unset; 0 skips the run, exit
# status 77).  KESTRIX_FUZZ_SEED sets the seed of the mutations (1 when unset,
# 0 a new random one each run): with a fixed seed a run from the same corpus
# tries the same inputs in the same order, so a CI result can be repeated.
# New inputs go to <work folder>/corpus, so the committed seed corpus is only
# read; a crash, a leak, a timeout or a broken invariant leaves its input in
# <work folder>/artifacts/ and fails with its path.
set -euo pipefail

program=$1 seeds=$2 dictionary=$3 work=$4
seconds=${KESTRIX_FUZZ_SECONDS:-30}
seed=${KESTRIX_FUZZ_SEED:-1}
if [ "$seconds" -eq 0 ]; then
  echo "KESTRIX_FUZZ_SECONDS=0: no fuzzing"
  exit 77
fi

mkdir -p "$work/corpus" "$work/artifacts"
work=$(cd "$work" && pwd)
options=(-max_total_time="$seconds" -seed="$seed" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="$work/artifacts/")
[ -n "$dictionary" ] && options+=(-dict="$dictionary")

touch "$work/started"
status=0
"$program" "${options[@]}" "$work/corpus" "$seeds" || status=$?
found=$(find "$work/artifacts" -type f -newer "$work/started")
if [ "$status" -ne 0 ] || [ -n "$found" ]; then
  echo "FUZZING FAILED (exit status $status); input kept at:"
  echo "${found:-  (none written)}" | sed 's/^/  /'
  exit 1
fi
