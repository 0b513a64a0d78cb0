#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# UDP audio in the program, as an SDR program (gqrx, SDR++) sends it: a fax
# recording at 48 kHz sent on the loopback address at four times real time
# reaches the receiver whole and decodes into the very picture the recording
# gives; the program says when it waits for audio and when it arrives. No
# sound server is needed.
#
# Usage: udp_program_test.sh PROGRAM SDR_TOOL DECODER MAKE_FAX
set -u
program=$1
sdrtool=$2
decoder=$3
makefax=$4

work=$(mktemp -d /tmp/tarnwell-udp.XXXXXX)
app_pid=""
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*"
  echo "---- program stderr (tail) ----"; tail -n 30 "$work/app.log" 2>/dev/null
  exit 1
}
# shellcheck source=capture_common.sh
source "$(dirname "$0")/capture_common.sh"
command -v sox >/dev/null 2>&1 || fail "sox is missing (scripts/setup installs it)"

# Private home and configuration: the program's settings stay out of the way.
mkdir -p "$work/home" "$work/config" "$work/bin"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
cp "$program" "$work/bin/tarnwell"

"$makefax" "$work/fax22.wav" --minutes 0.4 --phasing 6 >/dev/null || fail "cannot write the fax recording"
sox -D -q "$work/fax22.wav" -r 48000 "$work/fax.wav" || fail "sox cannot make the 48 kHz copy"
mkdir -p "$work/from-file" "$work/from-dump"
"$decoder" --format orv --names number -o "$work/from-file" "$work/fax.wav" >"$work/file.out" 2>&1 || fail "the recording does not decode"

port=$("$sdrtool" freeport) || fail "no free UDP port"
"$work/bin/tarnwell" --udp "127.0.0.1:$port" --udp-rate 48000 --dump-capture "$work/dump.raw" --quit-after 120 \
  >"$work/app.out" 2>"$work/app.log" &
app_pid=$!
wait_log "waiting for audio on UDP 127.0.0.1:$port" 20 "before any audio"
started=$(date +%s)
"$sdrtool" send "$work/fax.wav" 127.0.0.1 "$port" 4 || fail "cannot send the recording"
took=$(( $(date +%s) - started ))
# About 24 s of audio, sent in about 6: bounded whatever the machine does.
[ "$took" -le 15 ] || fail "sending took $took s"
wait_log "audio arrives on UDP 127.0.0.1:$port" 5 "once the audio came"
# Quiet again: the sender stopped, and everything it sent is in.
wait_log "waiting for audio on UDP 127.0.0.1:$port" 10 "after the audio stopped" 2
kill -s TERM "$app_pid"
wait_exit 15 "after the UDP audio"
[ "$status" = 0 ] || fail "the program exited with status $status"
grep -q "capture audio lost" "$work/app.log" && fail "audio was lost: $(grep 'audio lost' "$work/app.log")"

"$decoder" --format orv --raw-rate 22050 --names number -o "$work/from-dump" - <"$work/dump.raw" >"$work/dump.out" 2>&1 \
  || fail "the capture does not decode: $(cat "$work/dump.out")"
[ -s "$work/from-file/fax-001.orv" ] || fail "the recording gave no picture: $(cat "$work/file.out")"
cmp -s "$work/from-file/fax-001.orv" "$work/from-dump/stdin-001.orv" \
  || fail "the picture received over UDP differs from the recording's: $(cat "$work/dump.out") / $(cat "$work/file.out")"
echo "ok: the recording sent over UDP at four times real time gave the recording's picture ($(first_picture_lines "$work/dump.out") lines)"
exit 0
