#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak test of live decoding: HOURS of generated fax schedule streamed
# through a pipe into `tarnwell-decode -` as fast as it decodes. Every
# transmitted picture must be written, and the decoder's resident memory at
# the end must be within 1 MB (1024 kB) of what it was after the first hour
# (after the first sixth of a run shorter than six hours).
#
# Usage: soak.sh HOURS DECODER FEED
set -u
hours=$1 decoder=$2 feed=$3

work=$(mktemp -d /tmp/tarnwell-soak.XXXXXX)
feed_pid="" decode_pid=""
cleanup() {
  touch "$work/hold" 2>/dev/null
  for pid in $decode_pid $feed_pid; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*"
  echo "---- decoder output (tail) ----"; tail -n 20 "$work/decode.log" 2>/dev/null
  echo "---- feed output (tail) ----"; tail -n 20 "$work/feed.log" 2>/dev/null
  exit 1
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$decode_pid/status" 2>/dev/null; }

total_s=$(awk -v h="$hours" 'BEGIN { printf "%d", h * 3600 }')
ref_s=$(( total_s / 6 < 3600 ? total_s / 6 : 3600 ))
mkdir -p "$work/out"
mkfifo "$work/audio"
started=$(date +%s%N)
"$decoder" - --raw-rate 22050 --names time -o "$work/out" <"$work/audio" >"$work/decode.log" 2>&1 &
decode_pid=$!
"$feed" "$hours" "$work/progress" "$work/hold" >"$work/audio" 2>"$work/feed.log" &
feed_pid=$!

ref_rss="" progress=""
while :; do
  kill -0 "$decode_pid" 2>/dev/null || fail "the decoder ended before the input did"
  kill -0 "$feed_pid" 2>/dev/null || fail "the feed ended early"
  progress=$(cat "$work/progress" 2>/dev/null)
  case "$progress" in
    done*) break ;;
    [0-9]*)
      if [ -z "$ref_rss" ] && [ "$progress" -ge "$ref_s" ]; then
        ref_rss=$(rss_kb)
        echo "after $progress s of audio: resident $ref_rss kB, $(ls "$work/out" | wc -l) pictures written"
      fi ;;
  esac
  sleep 0.2
done
[ -n "$ref_rss" ] || fail "no reference measurement was taken"
transmitted=${progress#done }
# The whole stream is in the pipe; the decoder takes the rest and waits.
for _ in $(seq 100); do
  [ "$(awk '{ print $3 }' "/proc/$decode_pid/stat" 2>/dev/null)" = S ] && break
  sleep 0.1
done
sleep 1
end_rss=$(rss_kb)
touch "$work/hold"
wait "$decode_pid"
status=$?
decode_pid=""
wait "$feed_pid"
feed_pid=""
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$status" = 0 ] || fail "the decoder exited with status $status"
written=$(ls "$work/out" | wc -l)
growth=$(( end_rss - ref_rss ))
echo "audio: $total_s s ($hours h) in $((elapsed_ms / 1000)) s, $(awk -v a="$total_s" -v b="$elapsed_ms" 'BEGIN { printf "%.0f", a * 1000 / b }') times real time"
echo "pictures: $transmitted transmitted, $written written"
echo "resident memory: $ref_rss kB after $ref_s s, $end_rss kB at the end ($growth kB)"
[ "$written" = "$transmitted" ] || fail "$transmitted pictures were transmitted but $written written: $(ls "$work/out" | head)"
[ "${growth#-}" -le 1024 ] || fail "resident memory changed by $growth kB between $ref_s s and the end"
echo "ok: soak of $hours h"
