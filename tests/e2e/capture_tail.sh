# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the capture scripts. The server hands audio over in fragments of
# 0.4 s and the program writes its dump a 0.1-s pass at a time, so a clip that
# paplay has finished playing may not be in the dump yet. Before the program
# is ended by a signal, wait until the dump has grown by a second beyond what
# it held when the clip ended: then the clip's tail is in it.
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
