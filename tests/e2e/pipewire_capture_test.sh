#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end capture on PipeWire, the sound server of current desktops: a
# private PipeWire with WirePlumber and its PulseAudio service, in a private
# runtime folder with a private session bus. A 1900 Hz tone played into a
# virtual device must arrive at 1900 +- 1 Hz and as long as it was played
# (PipeWire resamples 22050 Hz through 48 kHz, so samples cannot be compared
# one for one), also when the main thread stalls for 2.5 s and 5 s; and
# capture must resume by itself after the whole server restarts.
#
# And an SDR program's audio: a fax recording and the tone played into a
# null sink standing for the SDR program's device reach the program through
# that sink's monitor, chosen by name, also after the sink went and came back.
#
# Usage: pipewire_capture_test.sh PROGRAM RAMP_TOOL [SDR_TOOL DECODER MAKE_FAX]
# Exit 77 (skip) only when pipewire is not installed at all.
set -u
# shellcheck source=capture_common.sh
source "$(dirname "$0")/capture_common.sh"

program=$1
ramptool=$2
sdrtool=${3:-}
decoder=${4:-}
makefax=${5:-}
parts=${E2E_PARTS:-}  # tone, restart, sdr; empty: all
want() { [ -z "$parts" ] || [[ " $parts " == *" $1 "* ]]; }

if ! command -v pipewire >/dev/null 2>&1; then
  echo "SKIP: pipewire is not installed (scripts/setup installs it)"
  exit 77
fi
for tool in pipewire-pulse wireplumber dbus-daemon paplay pactl timeout; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (scripts/setup installs it)"; exit 1; }
done

work=$(mktemp -d /tmp/tarnwell-pw.XXXXXX)
pids=()
app_pid=""
stop_pid() {
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
stop_servers() {
  # Newest first: the PulseAudio service, the session manager, the server, the bus.
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop_pid "${pids[$i]}"; done
  pids=()
}
cleanup() {
  [ -n "$app_pid" ] && stop_pid "$app_pid"
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*"
  for log in pipewire wireplumber pipewire-pulse; do
    echo "---- $log log (tail) ----"; tail -n 15 "$work/$log.log" 2>/dev/null
  done
  echo "---- program stderr (tail) ----"; tail -n 30 "$work/app.log" 2>/dev/null
  # E2E_KEEP=DIR keeps the run's files (dumps, logs) for a closer look.
  [ -n "${E2E_KEEP:-}" ] && cp -r "$work" "$E2E_KEEP"
  exit 1
}

mkdir -p "$work/home" "$work/xdg" "$work/config"
chmod 700 "$work/xdg"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/xdg" XDG_CONFIG_HOME="$work/config"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/xdg/bus"
export PULSE_SERVER="unix:$work/xdg/pulse/native"
unset PULSE_SINK PULSE_SOURCE PIPEWIRE_REMOTE
export QT_QPA_PLATFORM=offscreen

start_servers() {
  dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile >>"$work/dbus.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -S "$work/xdg/bus" ] && break; sleep 0.1; done
  pipewire >>"$work/pipewire.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -S "$work/xdg/pipewire-0" ] && break; sleep 0.1; done
  wireplumber >>"$work/wireplumber.log" 2>&1 &
  pids+=($!)
  pipewire-pulse >>"$work/pipewire-pulse.log" 2>&1 &
  pids+=($!)
  local up=0
  for _ in $(seq 100); do
    if pactl info >/dev/null 2>&1; then up=1; break; fi
    sleep 0.1
  done
  [ "$up" = 1 ] || fail "the private PipeWire did not come up"
  # One virtual device that is both a sink and a plain source (Qt lists no
  # monitor sources); the tone played into it is what the program records.
  pactl load-module module-null-sink sink_name=tarnwell_dev media.class=Audio/Duplex channel_map=mono \
    rate=22050 sink_properties=device.description=Tone >/dev/null || fail "cannot create the virtual device"
  for _ in $(seq 50); do pactl list short sources | grep -q tarnwell_dev && break; sleep 0.1; done
  pactl set-default-sink tarnwell_dev && pactl set-default-source tarnwell_dev || fail "cannot make the device the default"
  [ "$(pactl info | sed -n 's/^Default Source: //p')" = tarnwell_dev ] || fail "the tone device is not the default source"
}
start_servers
echo "private PipeWire up ($(pactl info | sed -n 's/^Server Name: //p'))"

"$ramptool" tone "$work/tone.wav" 1900 || fail "cannot write the tone clip"

client_recording() {
  pactl list short source-outputs 2>/dev/null | grep -q .
}

if want tone; then
# 1. The tone, with no stall, then with the main thread stalled for 2.5 s
# and 5 s about a second into it.
for stall in none 2.5 5; do
  rm -f "$work/dump.raw"
  if [ "$stall" = none ]; then unset TARNWELL_TEST_STALL; else export TARNWELL_TEST_STALL="1.5:$stall"; fi
  "$program" --dump-capture "$work/dump.raw" --quit-after 11 >"$work/app.out" 2>"$work/app.log" &
  app_pid=$!
  wait_recording "stall $stall"
  sleep 0.5
  timeout 30 paplay "$work/tone.wav" || fail "paplay failed (stall $stall)"
  wait_exit 40 "stall $stall"
  unset TARNWELL_TEST_STALL
  [ "$status" = 0 ] || fail "the program exited with status $status (stall $stall)"
  if [ "$stall" != none ]; then
    grep -q "test stall of the main thread for $stall s" "$work/app.log" || fail "the $stall s stall did not happen"
  fi
  grep -q "capture audio lost" "$work/app.log" && fail "audio was lost (stall $stall): $(grep 'audio lost' "$work/app.log")"
  "$ramptool" check-tone "$work/dump.raw" 1900 1 || fail "the tone did not arrive whole (stall $stall)"
  echo "ok: the tone arrived whole on PipeWire (stall $stall)"
done

fi

if want restart; then
# 2. The whole server goes away and comes back: capture resumes by itself.
rm -f "$work/dump.raw"
"$program" --dump-capture "$work/dump.raw" --quit-after 60 >"$work/app.out" 2>"$work/app.log" &
app_pid=$!
wait_recording "before the restart"
sleep 1
stop_servers
wait_input_failed PipeWire
start_servers
wait_input_back 30 PipeWire
play_clip_and_end "$work/tone.wav" "after the restart"
"$ramptool" check-tone "$work/dump.raw" 1900 1 || fail "the tone played after the restart did not arrive whole"
echo "ok: capture resumes by itself when PipeWire comes back"
fi

if want sdr; then
# 3. An SDR program's device (a null sink; PipeWire names its monitor as
# PulseAudio does) chosen by its monitor's name.
[ -n "$makefax" ] || fail "the sdr part needs the SDR tool, the decoder and the fax maker"
make_sdr_sink() {
  pactl load-module module-null-sink sink_name=sdr_out channel_map=mono rate=22050 \
    sink_properties=device.description=SDR-receiver || fail "cannot make the SDR program's sink"
  for _ in $(seq 50); do pactl list short sources | grep -q 'sdr_out.monitor' && break; sleep 0.1; done
}
module=$(make_sdr_sink)
"$program" --list-devices >"$work/list.txt" 2>"$work/list.err" || fail "--list-devices failed: $(cat "$work/list.err")"
grep -q "^sdr_out.monitor$(printf '\t')" "$work/list.txt" || fail "--list-devices does not list the SDR sink's monitor: $(cat "$work/list.txt")"
echo "ok: --list-devices lists the SDR sink's monitor on PipeWire"

"$makefax" "$work/fax.wav" --minutes 0.4 --phasing 6 >/dev/null || fail "cannot write the fax recording"
mkdir -p "$work/from-file" "$work/from-dump"
"$decoder" --format orv --names number -o "$work/from-file" "$work/fax.wav" >"$work/file.out" 2>&1 || fail "the recording does not decode"
rm -f "$work/dump.raw"
"$program" --device sdr_out.monitor --dump-capture "$work/dump.raw" --quit-after 120 >"$work/app.out" 2>"$work/app.log" &
app_pid=$!
wait_recording "the SDR sink's monitor"
sleep 0.5
timeout 60 paplay --device=sdr_out "$work/fax.wav" || fail "paplay failed (fax)"
# The SDR program closes and starts again: its sink goes and comes back.
pactl unload-module "$module"
wait_log 'the source "sdr_out.monitor" is not there' 10 "the SDR sink going away"
module=$(make_sdr_sink)
wait_log 'recording from the source "sdr_out.monitor", which is there now' 10 "the SDR sink coming back"
play_clip_and_end "$work/fax.wav" "the fax after the sink came back" sdr_out
# PipeWire converts 22050 Hz through 48 kHz: the pictures, not the samples.
"$decoder" --format orv --raw-rate 22050 --names number -o "$work/from-dump" - <"$work/dump.raw" >"$work/dump.out" 2>&1 \
  || fail "the capture does not decode: $(cat "$work/dump.out")"
file_lines=$(first_picture_lines "$work/file.out")
pictures=$(grep -c '\.orv: ' "$work/dump.out")
[ "$pictures" = 2 ] || fail "$pictures pictures from the two transmissions: $(cat "$work/dump.out")"
for dump_lines in $(sed -n 's/.*\.orv: \([0-9]*\) lines.*/\1/p' "$work/dump.out"); do
  [ -n "$file_lines" ] && [ $((dump_lines - file_lines)) -le 2 ] && [ $((file_lines - dump_lines)) -le 2 ] \
    || fail "a received picture has $dump_lines lines, the recording's ${file_lines:-no}: $(cat "$work/dump.out")"
done
echo "ok: the fax through the SDR sink's monitor decoded, before the sink went and after it came back"
fi
exit 0
