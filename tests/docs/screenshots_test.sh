#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/screenshots still works: run into a scratch folder, both pictures
# come out, the window at its size with a chart painted into its picture,
# the decoded chart small and not blank.
#   screenshots_test.sh SCRIPT BUILD
set -eu
script=$1
build=$2

fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(mktemp -d "${TMPDIR:-/tmp}/tarnwell-screenshots-test.XXXXXX")
trap 'rm -rf "$out"' EXIT

status=0
bash "$script" "$build" "$out/docs" || status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || fail "scripts/screenshots exits $status"

window=$out/docs/main-window.png
chart=$out/docs/decoded-chart.png
for f in "$window" "$chart"; do
  [ -s "$f" ] || fail "$(basename "$f") was not written"
  size=$(stat -c %s "$f")
  [ "$size" -ge 10000 ] && [ "$size" -le 600000 ] || fail "$(basename "$f") is $size bytes, not a small picture"
done

# Measures a region of a picture: mean and spread of its levels, 0..1.
measure() { convert "$1" ${2:+-crop "$2" +repage} -format '%[fx:mean] %[fx:standard_deviation]' info:; }
between() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }

# The main window's fixed size (888 x 551) shows that the whole window was
# taken; the first columns of its picture (at 8,10 in the window, black
# until lines arrive) hold a mostly white chart with lines on it, so the
# recording reached the receiver and automatic control started the sweep.
[ "$(identify -format '%w x %h' "$window")" = "888 x 551" ] || fail "main-window.png is $(identify -format '%w x %h' "$window")"
read -r mean spread <<<"$(measure "$window" 200x460+20+20)"
between "$mean" 0.6 0.99 && between "$spread" 0.05 0.5 ||
  fail "no chart in the window's picture (mean $mean, spread $spread)"
# The buttons and lamps beside it are drawn too (not one flat colour).
read -r mean spread <<<"$(measure "$window" 110x540+778+5)"
between "$spread" 0.05 0.6 || fail "the window's controls look blank (spread $spread)"

# The decoded chart: the decoder's own, 1809 wide for IOC 576, halved;
# taller than a strip, black lines on white.
read -r width height <<<"$(identify -format '%w %h' "$chart")"
[ "$width" = 905 ] && [ "$height" -ge 200 ] || fail "decoded-chart.png is $width x $height"
read -r mean spread <<<"$(measure "$chart")"
between "$mean" 0.5 0.97 && between "$spread" 0.1 0.5 || fail "decoded-chart.png looks blank (mean $mean, spread $spread)"
echo "screenshots: both pictures written and plausible"
