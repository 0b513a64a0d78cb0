#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one libFuzzer target for SECONDS over its seed corpus (the inputs kept
# in the repository, crashes included) and a growing work corpus; a finding
# fails and names the input, which libFuzzer writes beside the work corpus.
#
# Usage: run_fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS
set -u
fuzzer=$1 seeds=$2 work=$3 seconds=$4
[ -d "$seeds" ] || { echo "FAIL: no seed corpus at $seeds"; exit 1; }
mkdir -p "$work" "$work.findings"
# -rss_limit_mb: an input that makes the reader take gigabytes is a finding.
# -max_len: the seeds are small; longer inputs find nothing new and run slower.
"$fuzzer" "$work" "$seeds" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=16384 \
  -artifact_prefix="$work.findings/" -print_final_stats=1 2>"$work.log"
status=$?
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "$work.log"
if [ "$status" != 0 ]; then
  tail -n 60 "$work.log"
  echo "FAIL: $(basename "$fuzzer") found a problem; the input is in $work.findings/"
  exit 1
fi
echo "ok: $(basename "$fuzzer") ran $seconds s without a finding"
