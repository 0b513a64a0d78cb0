#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end printing on a real print server: a private cupsd (its own
# configuration, spool, state and socket under a temporary folder; no system
# instance touched) with a cups-pdf queue as its default printer. The print
# tool prints its test picture of eight grey bands with the dialog accepted;
# the PDF that arrives must have one page whose rasterised rows show the
# bands in order, from black at the top to light grey at the bottom,
# stretched over the printable area. The real print dialog, its OK pressed,
# prints a second page. Then the queue refuses jobs and the
# tool must report CUPS's own reason; with no server at all it must warn
# that no printer is installed.
#
# Usage: cups_print_test.sh PRINT_TOOL
# Exit 77 (skip) only when cupsd is not installed at all, or when not run as
# root (the cups-pdf backend and its configuration in /etc/cups need root).
set -u

tool=$1

if ! command -v cupsd >/dev/null 2>&1 && [ ! -x /usr/sbin/cupsd ]; then
  echo "SKIP: cupsd is not installed (scripts/setup installs cups)"
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root for the cups-pdf backend and /etc/cups/cups-pdf-QUEUE.conf"
  exit 77
fi
PATH=$PATH:/usr/sbin
for t in cupsd lpadmin lpstat cupsreject pdfinfo pdftoppm od awk timeout; do
  command -v "$t" >/dev/null 2>&1 || { echo "FAIL: $t is missing (cups / poppler-utils; scripts/setup installs them)"; exit 1; }
done
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$ppd" ] && [ -x /usr/lib/cups/backend/cups-pdf ] || { echo "FAIL: printer-driver-cups-pdf is missing (scripts/setup installs it)"; exit 1; }

work=$(mktemp -d /tmp/tarnwell-print.XXXXXX)
queue="tarnwell_e2e_$$"
# cups-pdf reads its settings from /etc/cups whatever server runs it.
pdfconf="/etc/cups/cups-pdf-$queue.conf"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$server_pid" 2>/dev/null
  fi
  rm -f "$pdfconf"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*"
  echo "---- cupsd error log (tail) ----"; tail -n 40 "$work/log/error_log" 2>/dev/null
  echo "---- cups-pdf log (tail) ----"; tail -n 20 "$work/log/cups-pdf-${queue}_log" 2>/dev/null
  echo "---- print tool (tail) ----"; tail -n 20 "$work/tool.log" 2>/dev/null
  exit 1
}

# Filters run as the user lp: the folders they pass through must be open to it.
chmod 755 "$work"
mkdir -p "$work/etc/ppd" "$work/etc/ssl" "$work/spool" "$work/cache" "$work/state" "$work/log" \
  "$work/tmp" "$work/out" "$work/pdfspool" "$work/home"
chmod 1777 "$work/tmp" "$work/pdfspool"
chmod 777 "$work/out"
socket="$work/cups.sock"

cat > "$work/cups-files.conf" <<EOC
ServerRoot $work/etc
RequestRoot $work/spool
CacheDir $work/cache
StateDir $work/state
TempDir $work/tmp
ServerKeychain $work/etc/ssl
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
SystemGroup root
EOC
cat > "$work/cupsd.conf" <<EOC
Listen $socket
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOC
cat > "$pdfconf" <<EOC
Out $work/out
AnonDirName $work/out
Spool $work/pdfspool
Log $work/log
Label 0
UserUMask 0000
EOC

cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" >"$work/log/cupsd.out" 2>&1 &
server_pid=$!
export CUPS_SERVER="$socket"

up=0
for _ in $(seq 100); do
  if lpstat -r 2>/dev/null | grep -q "is running"; then up=1; break; fi
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
[ "$up" = 1 ] || { cat "$work/log/cupsd.out"; fail "the private CUPS server did not come up"; }
echo "private CUPS server up (pid $server_pid, $CUPS_SERVER)"

lpadmin -p "$queue" -v "cups-pdf:/$queue" -E -P "$ppd" 2>"$work/lpadmin.log" || { cat "$work/lpadmin.log"; fail "cannot add the PDF queue"; }
lpadmin -d "$queue" || fail "cannot make the PDF queue the default"
[ "$(lpstat -d | sed -n 's/^system default destination: //p')" = "$queue" ] || fail "the PDF queue is not the server's default"

export QT_QPA_PLATFORM=offscreen TARNWELL_TEST_PRINT_DIALOG=1 TARNWELL_TEST_MESSAGES=1 LC_ALL=C
export HOME="$work/home"

# 1. The job goes out and one PDF arrives.
timeout 120 "$tool" >"$work/tool.log" 2>&1 || fail "the print tool failed (status $?)"
grep -q "^PRINT DIALOG: accepted, printer $queue\$" "$work/tool.log" || fail "the dialog did not choose the PDF queue"
grep -q '^MESSAGE:' "$work/tool.log" && fail "the print tool reported a message"
pdf=""
for _ in $(seq 300); do
  pdf=$(find "$work/out" -name '*.pdf' -size +0 | head -n 1)
  # cups-pdf writes the file in place: wait for the job to be finished.
  if [ -n "$pdf" ] && [ -z "$(lpstat -o "$queue" 2>/dev/null)" ]; then break; fi
  pdf=""
  sleep 0.2
done
[ -n "$pdf" ] || fail "no PDF arrived in $work/out"
[ "$(find "$work/out" -name '*.pdf' | wc -l)" = 1 ] || fail "more than one PDF arrived"
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
[ "$pages" = 1 ] || fail "the PDF has $pages pages, not one"
echo "ok: one page arrived ($(pdfinfo "$pdf" | sed -n 's/^Page size: *//p'))"

# 2. The page shows the bands in order. Rasterise in grey, take the mean of
# the middle half of each row; white rows are the page's margins.
pdftoppm -gray -r 30 -singlefile "$pdf" "$work/page" || fail "pdftoppm failed"
pgm="$work/page.pgm"
read -r magic < <(head -n 1 "$pgm")
[ "$magic" = P5 ] || fail "pdftoppm did not write a binary grey map"
header=$(head -n 3 "$pgm")
read -r width height < <(sed -n 2p <<<"$header")
offset=$(( ${#header} + 1 ))
tail -c +$((offset + 1)) "$pgm" | od -An -v -tu1 -w"$width" >"$work/rows.txt"
[ "$(wc -l <"$work/rows.txt")" = "$height" ] || fail "the grey map has not $height rows"
awk -v w="$width" '{ s = 0; n = 0; for (i = int(w / 4) + 1; i <= int(3 * w / 4); ++i) { s += $i; ++n } printf "%.1f\n", s / n }' \
  "$work/rows.txt" >"$work/means.txt"
verdict=$(awk -v bands=8 '
  { m[NR] = $1 }
  END {
    top = 0; bottom = 0
    for (i = 1; i <= NR; ++i) if (m[i] < 245) { if (!top) top = i; bottom = i }
    if (!top) { print "FAIL no picture on the page"; exit }
    h = bottom - top + 1
    if (h < 0.85 * NR) { printf "FAIL the picture covers only %d of %d rows\n", h, NR; exit }
    last = -1
    for (b = 0; b < bands; ++b) {
      # the middle half of each band, away from the smoothed edges
      from = top + int((b + 0.25) * h / bands); to = top + int((b + 0.75) * h / bands)
      s = 0; n = 0
      for (i = from; i <= to; ++i) { s += m[i]; ++n }
      mean = s / n; want = 32 * b
      printf "band %d: mean %.1f (level %d)\n", b, mean, want
      if (mean < want - 12 || mean > want + 12) { printf "FAIL band %d is %.1f, not about %d\n", b, mean, want; exit }
      if (mean <= last) { printf "FAIL band %d is not lighter than the one above\n", b; exit }
      last = mean
    }
    printf "OK picture rows %d..%d of %d\n", top, bottom, NR
  }' "$work/means.txt")
echo "$verdict"
grep -q '^FAIL' <<<"$verdict" && fail "the page does not show the test picture: $(grep '^FAIL' <<<"$verdict")"
# Across the page too: the black top band spans the printable width.
read -r top bottom < <(sed -n 's/^OK picture rows \([0-9]*\)\.\.\([0-9]*\) .*/\1 \2/p' <<<"$verdict")
dark=$(sed -n "$(( top + (bottom - top) / 16 ))p" "$work/rows.txt" | awk '{ n = 0; for (i = 1; i <= NF; ++i) if ($i < 128) ++n; print n }')
[ "$dark" -ge $(( width * 9 / 10 )) ] || fail "the picture spans only $dark of $width columns"
if [ -n "${TARNWELL_E2E_KEEP_PAGE:-}" ]; then cp "$pdf" "$TARNWELL_E2E_KEEP_PAGE"; fi
echo "ok: the page shows the eight bands in order, stretched over the printable area"

# 3. Through the real print dialog, its OK pressed: a second page arrives.
TARNWELL_TEST_PRINT_DIALOG=0 timeout 120 "$tool" --accept-dialog >"$work/tool.log" 2>&1 || fail "printing through the dialog failed (status $?)"
grep -q '^PRINT DIALOG: shown' "$work/tool.log" || fail "the print dialog was not shown"
grep -q '^MESSAGE:' "$work/tool.log" && fail "the print tool reported a message"
count=0
for _ in $(seq 300); do
  count=$(find "$work/out" -name '*.pdf' -size +0 | wc -l)
  if [ "$count" -ge 2 ] && [ -z "$(lpstat -o "$queue" 2>/dev/null)" ]; then break; fi
  sleep 0.2
done
[ "$count" = 2 ] || fail "printing through the dialog gave $count PDFs in all, not 2"
echo "ok: printed through the print dialog"

# 4. A queue that refuses jobs: the tool reports CUPS's own reason.
cupsreject "$queue" || fail "cannot make the queue refuse jobs"
timeout 120 "$tool" >"$work/tool.log" 2>&1
status=$?
[ "$status" = 1 ] || fail "printing to a refusing queue ended with status $status, not 1"
grep -q "^MESSAGE: .*not accepting jobs" "$work/tool.log" || fail "CUPS's reason was not reported"
echo "ok: refused job reported: $(grep '^MESSAGE:' "$work/tool.log")"
[ "$(find "$work/out" -name '*.pdf' | wc -l)" = 2 ] || fail "a refused job still produced a PDF"

# 5. No print server, so no printer: the warning instead of the dialog.
CUPS_SERVER="$work/no-such.sock" timeout 120 "$tool" >"$work/tool.log" 2>&1
status=$?
[ "$status" = 1 ] || fail "printing without a printer ended with status $status, not 1"
grep -q "^MESSAGE: プリンタがインストールされていません。\$" "$work/tool.log" || fail "no warning that no printer is installed"
grep -q '^PRINT DIALOG' "$work/tool.log" && fail "the print dialog was accepted without a printer"
echo "ok: without a printer the warning is shown"
exit 0
