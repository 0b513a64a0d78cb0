#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end capture on the real Linux sound stack: a private PulseAudio
# server with a null sink, its monitor remapped into a default source; a
# ramp clip played into the sink must reach ProcessBuffer whole, in order,
# once, although the default input is not the first one listed, also when
# the main thread stalls for 2.5 s or 5 s. Then: the main window changes
# devices on the server, settings survive a restart and termination
# signals end the program cleanly, the
# program outlives the server, and with no sound server it reports the
# device failure and ends by itself. And an SDR program's audio: a fax
# recording played into a null sink (standing for the device the SDR program
# plays to) reaches the program through that sink's monitor, chosen by name,
# and decodes to the recording's picture; a chosen source that comes later
# and goes again is followed. And the headless station: without an input it
# records the server's default source, and a chart played into the default
# sink comes out named by its slot, with its page.
#
# Usage: [E2E_PARTS="capture stall settings server sdr station"] pulse_capture_test.sh PROGRAM RAMP_TOOL
#          [AUDIO_SOURCE_TEST [DEVICE_CHANGE_TEST [SDR_TOOL DECODER MAKE_FAX [STATION]]]]
# The two test programs, if given, are run against the server too: their
# device cases skip without a sound server. The next three are the sdr
# part's tools; the station part needs the decoder, the fax maker and the
# station.
# Exit 77 (skip) only when pulseaudio is not installed at all.
set -u
# shellcheck source=capture_common.sh
source "$(dirname "$0")/capture_common.sh"

program=$1
ramptool=$2
sourcetest=${3:-}
devicetest=${4:-}
sdrtool=${5:-}
decoder=${6:-}
makefax=${7:-}
station=${8:-}
parts=${E2E_PARTS:-}

if ! command -v pulseaudio >/dev/null 2>&1; then
  echo "SKIP: pulseaudio is not installed (scripts/setup installs it)"
  exit 77
fi
for tool in paplay pactl timeout awk sed; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (pulseaudio-utils / coreutils; scripts/setup installs them)"; exit 1; }
done

work=$(mktemp -d /tmp/tarnwell-e2e.XXXXXX)
server_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" 2>/dev/null; fi
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$server_pid" 2>/dev/null
  fi
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*"
  echo "---- server log (tail) ----"; tail -n 30 "$work/server.log" 2>/dev/null
  echo "---- program stderr (tail) ----"; tail -n 30 "$work/app.log" 2>/dev/null
  exit 1
}

# Everything private to this run: no user or system sound server is touched,
# and no client may start one of its own.
mkdir -p "$work/home" "$work/xdg" "$work/config"
chmod 700 "$work/xdg"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/xdg" XDG_CONFIG_HOME="$work/config"
echo "autospawn = no" > "$work/client.conf"
export PULSE_CLIENTCONFIG="$work/client.conf"
unset PULSE_SINK PULSE_SOURCE
export QT_QPA_PLATFORM=offscreen
socket="$work/native"

# norewinds=1: otherwise each playback loses its first 0.1 s to a rewind.
# Qt does not list monitor sources, so the monitor is remapped into a plain
# source that becomes the default input. The decoy input is made first, so
# Qt lists it first: Qt 6.4 takes the first listed input as its default,
# and the ramp only arrives if the program asks the server instead.
cat > "$work/server.pa" <<EOC
load-module module-native-protocol-unix socket=$socket auth-anonymous=1
load-module module-null-sink sink_name=decoy_sink rate=22050 channels=1 channel_map=mono format=s16le
load-module module-remap-source source_name=decoy_in master=decoy_sink.monitor source_properties=device.description=Decoy
load-module module-null-sink sink_name=tarnwell_sink rate=22050 channels=1 channel_map=mono format=s16le norewinds=1
load-module module-remap-source source_name=tarnwell_in master=tarnwell_sink.monitor rate=22050 channels=1 channel_map=mono master_channel_map=mono source_properties=device.description=Ramp
set-default-sink tarnwell_sink
set-default-source tarnwell_in
EOC
# The test programs check against these descriptions.
export TARNWELL_E2E_DEFAULT_INPUT=Ramp TARNWELL_E2E_OTHER_INPUT=Decoy

# As root pulseaudio only warns in user mode; --system=no keeps it so.
start_server() {
  pulseaudio -n --daemonize=no --system=no --exit-idle-time=-1 --disallow-exit \
    --realtime=no --high-priority=no --use-pid-file=no --log-target=stderr \
    -F "$work/server.pa" >>"$work/server.log" 2>&1 &
  server_pid=$!
  local up=0
  for _ in $(seq 100); do
    if pactl info >/dev/null 2>&1; then up=1; break; fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$up" = 1 ] || fail "the private PulseAudio server did not come up"
}
stop_server() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null
  server_pid=""
}
export PULSE_SERVER="unix:$socket"
start_server
echo "private PulseAudio server up (pid $server_pid, $PULSE_SERVER)"

"$ramptool" write "$work/ramp.wav" || fail "cannot write the ramp clip"

# A run can be limited to some of the parts (the test list runs them as
# separate tests): capture, stall, settings, server, sdr, station. No
# argument: all.
want() { [ -z "$parts" ] || [[ " $parts " == *" $1 "* ]]; }

client_recording() {
  pactl list short source-outputs 2>/dev/null | awk -F'\t' '$3 != "-"' | grep -q .
}



if want capture; then
# 0. The audio source test, with capture devices this time.
if [ -n "$sourcetest" ]; then
  timeout 120 "$sourcetest" >"$work/sourcetest.log" 2>&1 || { cat "$work/sourcetest.log"; fail "the audio source test failed against the server"; }
  grep -q '^SKIP' "$work/sourcetest.log" && { cat "$work/sourcetest.log"; fail "device cases skipped although a server runs"; }
  grep '^Totals' "$work/sourcetest.log"
fi

# A record stream of a client; the remap module's own stream has no client.
# 1. Capture: the program records, the clip is played into the sink.
started=$(date +%s%N)
"$program" --dump-capture "$work/dump.raw" --quit-after 15 >"$work/app.out" 2>"$work/app.log" &
app_pid=$!
recording=0
for _ in $(seq 200); do
  if client_recording; then recording=1; break; fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.05
done
[ "$recording" = 1 ] || fail "the program never opened a record stream"
echo "record stream open $(( ($(date +%s%N) - started) / 1000000 )) ms after the program started"
sleep 0.5
timeout 30 paplay "$work/ramp.wav" || fail "paplay failed"
finished=0
for _ in $(seq 300); do
  if ! kill -0 "$app_pid" 2>/dev/null; then finished=1; break; fi
  sleep 0.1
done
[ "$finished" = 1 ] || fail "the program did not quit after --quit-after"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" = 0 ] || fail "the program exited with status $status"
"$ramptool" check "$work/dump.raw" || fail "the capture dump does not hold the ramp"

fi

if want stall; then
# 1b. The main thread stalls for 2.5 s and for 5 s while the ramp plays (a
# slow repaint, a printer driver): the backlog waits at the server and
# every sample still reaches the passes once, in order. The stall starts
# about 0.8 s into the ramp.
for stall in 2.5 5; do
  rm -f "$work/dump.raw"
  TARNWELL_TEST_STALL="1.5:$stall" "$program" --dump-capture "$work/dump.raw" --quit-after 14 \
    >"$work/app.out" 2>"$work/app.log" &
  app_pid=$!
  wait_recording "stall $stall s"
  sleep 0.5
  timeout 30 paplay "$work/ramp.wav" || fail "paplay failed (stall $stall s)"
  wait_exit 40 "stall $stall s"
  [ "$status" = 0 ] || fail "the program exited with status $status (stall $stall s)"
  grep -q "test stall of the main thread for $stall s" "$work/app.log" || fail "the $stall s stall did not happen"
  grep -q "capture audio lost" "$work/app.log" && fail "audio was lost during a $stall s stall: $(grep 'audio lost' "$work/app.log")"
  "$ramptool" check "$work/dump.raw" || fail "the capture dump does not hold the ramp after a $stall s stall"
  echo "ok: a $stall s stall of the main thread lost no audio"
done

fi

if want capture; then
# 2. The main window changes devices on the server.
if [ -n "$devicetest" ]; then
  timeout 120 "$devicetest" >"$work/devicetest.log" 2>&1 || { cat "$work/devicetest.log"; fail "the device change test failed"; }
  grep -q '^SKIP' "$work/devicetest.log" && { cat "$work/devicetest.log"; fail "the device change test skipped although a server runs"; }
  grep '^Totals' "$work/devicetest.log"
fi

fi

if want settings; then
# 3. Settings survive a restart: written at exit, edited between the runs,
# read at the next start and written back from the program's own values.
run_settings() {
  local folder=$1; shift
  "$@" timeout 30 "$folder/tarnwell" --quit-after 2 >"$work/app.out" 2>"$work/app.log"
}
# run_twice FOLDER INI [WRAPPER...]: runs FOLDER/tarnwell twice through the
# wrapper, editing INI in between.
run_twice() {
  local folder=$1 ini=$2; shift 2
  run_settings "$folder" "$@" || fail "the program failed ($folder, first run)"
  [ -f "$ini" ] || fail "no settings file at $ini after the first run"
  grep -qx 'rpm=0' "$ini" && grep -qx 'DetTime=20' "$ini" || fail "unexpected first settings file: $(cat "$ini")"
  sed -i -e 's/^rpm=.*/rpm=1/' -e 's/^DetTime=.*/DetTime=7/' "$ini"
  run_settings "$folder" "$@" || fail "the program failed ($folder, second run)"
  grep -qx 'rpm=1' "$ini" && grep -qx 'DetTime=7' "$ini" \
    || fail "the edited settings did not survive a restart: $(cat "$ini")"
}
# A copy of the program keeps the settings file out of the build folder.
mkdir -p "$work/bin"
cp "$program" "$work/bin/tarnwell"
run_twice "$work/bin" "$work/bin/tarnwell.ini"
[ -e "$XDG_CONFIG_HOME/tarnwell/tarnwell.ini" ] && fail "settings written to the configuration folder although the program's folder is writable"
echo "ok: settings kept beside the executable across a restart"

# 3b. SIGTERM, SIGINT and SIGHUP end the program as the exit button does:
# the settings are written, the record stream closed, the status is 0.
for sig in TERM INT HUP; do
  rm -f "$work/bin/tarnwell.ini"
  "$work/bin/tarnwell" --quit-after 60 >"$work/app.out" 2>"$work/app.log" &
  app_pid=$!
  wait_recording "SIG$sig"
  sleep 0.3
  kill -s "$sig" "$app_pid"
  wait_exit 15 "after SIG$sig"
  [ "$status" = 0 ] || fail "after SIG$sig the program exited with status $status"
  grep -q "signal .* received, ending" "$work/app.log" || fail "SIG$sig did not go through the event loop"
  grep -qx 'rpm=0' "$work/bin/tarnwell.ini" 2>/dev/null || fail "after SIG$sig the settings were not written"
  client_recording && fail "after SIG$sig a record stream is still open"
  echo "ok: SIG$sig ends the program cleanly (settings written)"
done

# The program's folder read-only: the file goes to the configuration folder.
# chmod does not stop root, so a read-only bind mount in a private mount
# namespace stands in for it there.
mkdir -p "$work/ro"
cp "$program" "$work/ro/tarnwell"
fallback="$XDG_CONFIG_HOME/tarnwell/tarnwell.ini"
if [ "$(id -u)" != 0 ]; then
  chmod 555 "$work/ro"
  run_twice "$work/ro" "$fallback"
  chmod 755 "$work/ro"
  ro_done=1
elif unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && ! touch "$1/probe" 2>/dev/null' sh "$work/ro" 2>/dev/null; then
  run_twice "$work/ro" "$fallback" unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' sh "$work/ro"
  ro_done=1
else
  echo "SKIP (sub-check): cannot make a folder read-only for root here (no mount namespace); the settings unit tests cover the path choice"
  ro_done=0
fi
if [ "$ro_done" = 1 ]; then
  [ -e "$work/ro/tarnwell.ini" ] && fail "a settings file appeared in the read-only folder"
  echo "ok: settings kept in the configuration folder across a restart when the program's folder is read-only"
fi

fi

if want server; then
# 4. The sound server goes away while the program records: it must go on
# (silent) and still close by itself.
"$program" --quit-after 6 >"$work/app.out" 2>"$work/app.log" &
app_pid=$!
recording=0
for _ in $(seq 200); do
  if client_recording; then recording=1; break; fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.05
done
[ "$recording" = 1 ] || fail "the program never opened a record stream (second run)"
sleep 1
kill "$server_pid"
wait "$server_pid" 2>/dev/null
server_pid=""
finished=0
for _ in $(seq 300); do
  if ! kill -0 "$app_pid" 2>/dev/null; then finished=1; break; fi
  sleep 0.1
done
[ "$finished" = 1 ] || fail "after losing the sound server the program did not quit after --quit-after"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" = 0 ] || fail "after losing the sound server the program exited with status $status"
echo "ok: the program survives the sound server going away"

# 4b. The sound server goes away and comes back (a logout, a restart of the
# server): the program says so, tries again, and the ramp played after the
# restart reaches the passes without a restart of the program.
start_server
rm -f "$work/dump.raw"
"$program" --dump-capture "$work/dump.raw" --quit-after 40 >"$work/app.out" 2>"$work/app.log" &
app_pid=$!
wait_recording "before the server restart"
sleep 1
stop_server
wait_input_failed "the sound server"
sleep 1
start_server
wait_input_back 20 "the sound server"
play_clip_and_end "$work/ramp.wav" "after the server restart"
"$ramptool" check "$work/dump.raw" || fail "the ramp played after the server restart did not arrive whole"
echo "ok: capture resumes by itself when the sound server comes back"

# 5. No sound server: the device failure is reported and the program ends.
PULSE_SERVER=unix:/nonexistent TARNWELL_TEST_MESSAGES=1 timeout 60 "$program" --quit-after 30 \
  >"$work/app.out" 2>"$work/app.log"
status=$?
[ "$status" = 124 ] && fail "without a sound server the program did not end by itself"
grep -qF "MESSAGE: 録音デバイスをオープンできないためプログラムの実行ができません" "$work/app.log" \
  || fail "without a sound server the device failure message was not given"
echo "ok: without a sound server the failure is reported and the program ends (status $status)"
fi

if want sdr; then
# 6. An SDR program's audio, as operators take it: the program plays to a
# device of its own (here a null sink), and Tarnwell records that device's
# monitor, chosen by name.
[ -n "$makefax" ] || fail "the sdr part needs the SDR tool, the decoder and the fax maker"
pactl load-module module-null-sink sink_name=sdr_out rate=22050 channels=1 channel_map=mono format=s16le \
  norewinds=1 sink_properties=device.description=SDR-receiver >/dev/null || fail "cannot make the SDR program's sink"

# The list names every source, monitors included: name TAB description.
"$program" --list-devices >"$work/list.txt" 2>"$work/list.err" || fail "--list-devices failed: $(cat "$work/list.err")"
grep -qxF "$(printf 'sdr_out.monitor\tMonitor of SDR-receiver')" "$work/list.txt" \
  || fail "--list-devices does not list the SDR sink's monitor: $(cat "$work/list.txt")"
grep -qxF "$(printf 'tarnwell_in\tRamp')" "$work/list.txt" || fail "--list-devices does not list the inputs"
PULSE_SERVER=unix:/nonexistent "$program" --list-devices >"$work/list.txt" 2>"$work/list.err" \
  && fail "--list-devices without a sound server ended with status 0"
grep -q "No sound server answers" "$work/list.err" || fail "--list-devices without a server says: $(cat "$work/list.err")"
echo "ok: --list-devices lists the monitors, and says so when there is no server"

# A short transmission (15 picture lines) played into the SDR sink.
"$makefax" "$work/fax.wav" --minutes 0.4 --phasing 6 >/dev/null || fail "cannot write the fax recording"
mkdir -p "$work/from-file" "$work/from-dump"
"$decoder" --format orv --names number -o "$work/from-file" "$work/fax.wav" >"$work/file.out" 2>&1 || fail "the recording does not decode"
rm -f "$work/dump.raw"
"$program" --device sdr_out.monitor --dump-capture "$work/dump.raw" --quit-after 90 >"$work/app.out" 2>"$work/app.log" &
app_pid=$!
wait_recording "the SDR sink's monitor"
recording_from sdr_out.monitor || fail "the program does not record from sdr_out.monitor"
play_clip_and_end "$work/fax.wav" "the fax into the SDR sink" sdr_out
"$sdrtool" contains "$work/dump.raw" "$work/fax.wav" || fail "the fax recording did not arrive whole through the monitor"
"$decoder" --format orv --raw-rate 22050 --names number -o "$work/from-dump" - <"$work/dump.raw" >"$work/dump.out" 2>&1 \
  || fail "the capture does not decode: $(cat "$work/dump.out")"
file_lines=$(first_picture_lines "$work/file.out")
dump_lines=$(first_picture_lines "$work/dump.out")
[ -n "$file_lines" ] && [ -n "$dump_lines" ] && [ $((dump_lines - file_lines)) -le 1 ] && [ $((file_lines - dump_lines)) -le 1 ] \
  || fail "the received picture has ${dump_lines:-no} lines, the recording's ${file_lines:-no}"
echo "ok: the fax played into the SDR sink arrived whole through its monitor and decoded ($dump_lines lines)"

# The SDR program is started after Tarnwell and closed again: the chosen
# monitor is not there at first (the default meanwhile), is taken when it
# appears, and given up when it goes.
rm -f "$work/dump.raw"
"$program" --device sdr_late.monitor --dump-capture "$work/dump.raw" --quit-after 90 >"$work/app.out" 2>"$work/app.log" &
app_pid=$!
wait_recording "before the SDR program starts"
wait_log 'the source "sdr_late.monitor" is not there' 10 "the chosen source missing at the start"
recording_from tarnwell_in || fail "meanwhile the program does not record from the default source"
module=$(pactl load-module module-null-sink sink_name=sdr_late rate=22050 channels=1 channel_map=mono format=s16le norewinds=1) \
  || fail "cannot make the late sink"
wait_log 'recording from the source "sdr_late.monitor", which is there now' 10 "the chosen source appearing"
recording_from sdr_late.monitor || fail "the program does not record from the source that appeared"
sleep 0.5
timeout 30 paplay --device=sdr_late "$work/ramp.wav" || fail "paplay failed (late sink)"
wait_dump_past_clip "$work/dump.raw" "$app_pid"
pactl unload-module "$module"
wait_log 'the source "sdr_late.monitor" is not there' 10 "the chosen source going away" 2
recording_from tarnwell_in || fail "after the chosen source went the program does not record from the default source"
kill -s TERM "$app_pid"
wait_exit 15 "after the late sink"
[ "$status" = 0 ] || fail "the program exited with status $status (late sink)"
"$ramptool" check "$work/dump.raw" || fail "the ramp played into the late sink did not arrive whole"
echo "ok: a chosen source that comes later and goes again is followed by name"
fi

if want station; then
# 7. tarnwell-station as a service runs it: no input named, so the sound
# server's default source; the schedule's slot names the chart.
[ -n "$station" ] && [ -n "$makefax" ] && [ -n "$decoder" ] || fail "the station part needs the decoder, the fax maker and the station"
"$makefax" "$work/chart.wav" --minutes 0.35 --phasing 6 >/dev/null || fail "cannot write the fax recording"
mkdir -p "$work/from-file" "$work/charts"
"$decoder" --format orv --names number -o "$work/from-file" "$work/chart.wav" >"$work/file.out" 2>&1 || fail "the recording does not decode"
cat > "$work/schedule.xml" <<EOX
<OCPNWeatherFaxSchedules>
  <Station Name="Test Coast">
    <Frequency khz="7880">
      <Map Time="1000" Contents="Surface analysis" Duration="5"/>
    </Frequency>
  </Station>
</OCPNWeatherFaxSchedules>
EOX
chart=20250601_1000Z_Test-Coast_Surface-analysis.png
"$station" --schedule "$work/schedule.xml" --station coast --at "2025-06-01 10:00:00" -o "$work/charts" \
  >"$work/app.out" 2>"$work/app.log" &
app_pid=$!
wait_recording "the station on the default source"
recording_from tarnwell_in || fail "the station does not record from the default source"
grep -q "recording from the default source" "$work/app.log" || fail "the station does not say where it records from"
sleep 0.5
timeout 60 paplay "$work/chart.wav" || fail "paplay failed (station)"
# The stop signal ends the chart; its line follows within moments.
for _ in $(seq 100); do grep -qF "$chart" "$work/app.out" && break; sleep 0.1; done
grep -qF "$chart" "$work/app.out" || fail "no chart named by its slot: $(cat "$work/app.out")"
kill -s TERM "$app_pid"
wait_exit 15 "the station"
[ "$status" = 0 ] || fail "the station exited with status $status"
[ -s "$work/charts/$chart" ] && [ -s "$work/charts/thumbs/$chart" ] || fail "the chart or its thumbnail is missing"
grep -qF "href=\"$chart\"" "$work/charts/index.html" || fail "the page does not link the chart"
file_lines=$(first_picture_lines "$work/file.out")
station_lines=$(sed -n "s/.*$chart\t\([0-9]*\) lines.*/\1/p" "$work/app.out" | head -n 1)
[ -n "$file_lines" ] && [ -n "$station_lines" ] && [ $((station_lines - file_lines)) -le 1 ] && [ $((file_lines - station_lines)) -le 1 ] \
  || fail "the station's chart has ${station_lines:-no} lines, the recording's ${file_lines:-no}"
echo "ok: tarnwell-station received the chart from the default source ($station_lines lines), named by its slot"

# A source chosen by name that is not there: the default source meanwhile,
# and standard error says so.
"$station" --schedule "$work/schedule.xml" --station coast -o "$work/charts" --device sdr_missing.monitor \
  >"$work/app.out" 2>"$work/app.log" &
app_pid=$!
wait_recording "the station with a missing source"
wait_log 'the source "sdr_missing.monitor" is not there' 10 "the station's missing source"
recording_from tarnwell_in || fail "meanwhile the station does not record from the default source"
kill -s TERM "$app_pid"
wait_exit 15 "the station with a missing source"
[ "$status" = 0 ] || fail "the station exited with status $status (missing source)"
echo "ok: tarnwell-station on a missing source records from the default one and says so"
fi
exit 0
