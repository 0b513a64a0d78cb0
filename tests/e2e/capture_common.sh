# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the capture scripts, which define `fail MESSAGE`,
# `client_recording` (true while the program's record stream is open) and
# keep the program's pid in `app_pid` and its standard error in
# "$work/app.log".

# Waits until the program's record stream is open; fails if it never is.
wait_recording() {
  local what=$1
  for _ in $(seq 200); do
    client_recording && return 0
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
  done
  fail "the program never opened a record stream ($what)"
}

# Waits for the program to end within SECONDS; sets status.
wait_exit() {
  local seconds=$1 what=$2
  for _ in $(seq $((seconds * 10))); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid"
      status=$?
      app_pid=""
      return 0
    fi
    sleep 0.1
  done
  fail "the program did not end ($what)"
}

# The program noticed that its sound input went away.
wait_input_failed() {
  local what=$1
  for _ in $(seq 100); do grep -q "sound input failed" "$work/app.log" && break; sleep 0.1; done
  grep -q "sound input failed" "$work/app.log" || fail "the loss of $what was not noticed"
}

# The program's standard error says TEXT (COUNT times, default once) within
# SECONDS.
wait_log() {
  local text=$1 seconds=$2 what=$3 count=${4:-1}
  for _ in $(seq $((seconds * 10))); do
    [ "$(grep -cF -- "$text" "$work/app.log")" -ge "$count" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "the program did not say \"$text\" ($what)"
}

# The program records from the source called NAME.
recording_from() {
  local name=$1 index
  index=$(pactl list short sources | awk -F'\t' -v n="$name" '$2 == n { print $1 }')
  [ -n "$index" ] && pactl list short source-outputs | awk -F'\t' -v i="$index" '$2 == i' | grep -q .
}

# The first picture's lines as tarnwell-decode printed them in FILE.
first_picture_lines() {
  sed -n 's/.*\.orv: \([0-9]*\) lines.*/\1/p' "$1" | head -n 1
}

# The program opened its sound input again by itself within SECONDS.
wait_input_back() {
  local seconds=$1 what=$2
  for _ in $(seq $((seconds * 10))); do
    grep -q "sound input is back" "$work/app.log" && client_recording && return 0
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "capture did not resume after $what came back"
}

# The server hands audio over in fragments of 0.4 s and the program writes
# its dump a 0.1-s pass at a time, so a clip that paplay has finished playing
# may not be in the dump yet. Before the program is ended by a signal, wait
# until the dump has grown by a second beyond what it held when the clip
# ended: then the clip's tail is in it.
wait_dump_past_clip() {  # DUMP_FILE APP_PID
  local dump=$1 pid=$2 start now
  start=$(stat -c %s "$dump" 2>/dev/null || echo 0)
  for _ in $(seq 100); do
    now=$(stat -c %s "$dump" 2>/dev/null || echo 0)
    [ "$now" -ge $((start + 2 * 22050)) ] && return 0
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "note: the dump grew by less than a second in 10 s after the clip ended"
}

# Plays CLIP (into SINK, or the default sink) into the running program, then
# ends it with SIGTERM once the clip is in "$work/dump.raw"; the program must
# end cleanly.
play_clip_and_end() {
  local clip=$1 what=$2 sink=${3:-}
  sleep 0.5
  timeout 60 paplay ${sink:+--device="$sink"} "$clip" || fail "paplay failed ($what)"
  wait_dump_past_clip "$work/dump.raw" "$app_pid"
  kill -s TERM "$app_pid"
  wait_exit 15 "$what"
  [ "$status" = 0 ] || fail "the program exited with status $status ($what)"
}
