#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build folder and checks it as a user
# would meet it. One step per run, so that each is its own test:
#   check_package.sh build     BUILD_DIR VERSION
#   check_package.sh contents  BUILD_DIR VERSION SOURCE_DIR
#   check_package.sh lintian   BUILD_DIR VERSION
#   check_package.sh installed BUILD_DIR VERSION FAX_WAV_TOOL
# "build" writes the package into BUILD_DIR/package-check; the others read it
# from there and work in scratch folders of their own.
set -euo pipefail

step=$1
build=$(cd "$2" && pwd)
version=$3
arch=$(dpkg --print-architecture)
out=$build/package-check
deb=$out/tarnwell_${version}_${arch}.deb

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

scratch=
cleanup() { if [ -n "$scratch" ]; then rm -rf "$scratch"; fi; }
trap cleanup EXIT
make_scratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnwell-package-$step.XXXXXX")
  chmod 755 "$scratch"
}
need_deb() {
  [ -f "$deb" ] || { echo "no package at $deb: the build step did not run or failed" >&2; exit 1; }
}

case $step in
build)
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$out") || { echo "cpack failed" >&2; exit 1; }
  [ -f "$deb" ] || { echo "cpack did not write $deb; it wrote:" >&2; ls "$out" >&2; exit 1; }
  echo "built $deb"
  ;;

contents)
  need_deb
  source=$4
  make_scratch
  root=$scratch/root
  dpkg-deb -x "$deb" "$root"

  # Exactly the expected files, no more (a stray test program or build file
  # would show up here) and no fewer.
  (cd "$root" && find . -type f -o -type l | sed 's#^\./#/#' | sort) >"$scratch/files"
  sort "$source/tests/packaging/expected-files.txt" | grep -v '^#' | grep -v '^$' >"$scratch/expected"
  if ! diff -u "$scratch/expected" "$scratch/files"; then fail "installed files differ from the expected list"; fi

  # Owners and modes as Debian expects them.
  dpkg-deb -c "$deb" | awk '$2 != "root/root" { print "owner " $2 ": " $6 }' >"$scratch/owners"
  [ -s "$scratch/owners" ] && fail "files not owned by root: $(cat "$scratch/owners")"
  dpkg-deb -c "$deb" | awk '
    /^d/ && $1 != "drwxr-xr-x" { print }
    /^-/ && $6 ~ /\/usr\/bin\// && $1 != "-rwxr-xr-x" { print }
    /^-/ && $6 !~ /\/usr\/bin\// && $1 != "-rw-r--r--" { print }' >"$scratch/modes"
  [ -s "$scratch/modes" ] && fail "unusual modes: $(cat "$scratch/modes")"

  # Control fields: the project as maintainer, the computed library
  # dependencies and the hand-listed run-time ones.
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = tarnwell ] || fail "Package is '$(field Package)'"
  [ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', want $version"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
  [ "$(field Section)" = hamradio ] || fail "Section is '$(field Section)'"
  case $(field Maintainer) in
    "The Tarnwell developers <"*">") ;;
    *) fail "Maintainer is '$(field Maintainer)', want the project" ;;
  esac
  depends=$(field Depends)
  for p in libc6 libstdc++6 libqt6widgets6 libpulse0 libsndfile1 libsoxr0 \
           qt6-qpa-plugins fonts-ipafont-gothic fonts-dejavu-core; do
    tr -d ' ' <<<"$depends" | tr ',' '\n' | sed 's/(.*//' | grep -qxF "$p" || fail "Depends lacks $p: $depends"
  done
  [ "$(field Description | head -1)" = "HF radio facsimile (weather fax) receiver" ] ||
    fail "Description starts '$(field Description | head -1)'"
  [ "$(field Description | wc -l)" -ge 4 ] || fail "Description has no long text"

  # The programs are stripped and carry no path into the build tree.
  for exe in tarnwell tarnwell-decode tarnwell-station; do
    file -b "$root/usr/bin/$exe" | grep -q ', stripped' || fail "$exe is not stripped"
    if readelf -d "$root/usr/bin/$exe" | grep -Eq 'R(UN)?PATH'; then fail "$exe has a run path"; fi
  done

  # Icons: rendered at the sizes their folders promise.
  for size in 48 128; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/tarnwell.png
    file -b "$png" | grep -q "PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
  done
  xmllint --noout "$root/usr/share/icons/hicolor/scalable/apps/tarnwell.svg" || fail "the SVG icon is not well-formed"

  # Desktop entry: valid, opens a file, names the icon and the file type.
  desktop=$root/usr/share/applications/tarnwell.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses tarnwell.desktop"
  entry() { sed -n "s/^$1=//p" "$desktop"; }
  [ "$(entry Exec)" = "tarnwell %f" ] || fail "Exec is '$(entry Exec)'"
  [ "$(entry Icon)" = tarnwell ] || fail "Icon is '$(entry Icon)'"
  grep -q '\(^\|;\)HamRadio;' <<<"$(entry Categories)" || fail "Categories lack HamRadio: $(entry Categories)"
  mimeType=$(xmllint --xpath 'string(//*[local-name()="mime-type"]/@type)' "$root/usr/share/mime/packages/tarnwell.xml")
  [ "$(entry MimeType)" = "$mimeType;" ] || fail "MimeType is '$(entry MimeType)', the file type is '$mimeType'"

  # File type: a private MIME database with the system's types and ours; the
  # magic of both generations must win over the name, the name must do
  # without magic. gio asks the database the way file managers do.
  db=$scratch/share
  mkdir -p "$db/mime/packages" "$scratch/home"
  cp /usr/share/mime/packages/freedesktop.org.xml "$root/usr/share/mime/packages/tarnwell.xml" "$db/mime/packages/"
  XDG_DATA_DIRS="$db" update-mime-database "$db/mime"
  printf 'OrvFax2\x01\x00\x00\x00\x00' >"$scratch/current.bin"
  printf 'Orv Fax\x00\x00\x00\x00\x00' >"$scratch/older.bin"
  printf 'a picture that lost its header' >"$scratch/named.orv"
  printf 'OrvFax' >"$scratch/almost.bin"
  typeOf() {
    env -i HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/none" XDG_DATA_DIRS="$db" PATH="$PATH" \
      gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
  }
  for f in current.bin older.bin named.orv; do
    [ "$(typeOf "$scratch/$f")" = "$mimeType" ] || fail "$f is seen as '$(typeOf "$scratch/$f")', want $mimeType"
  done
  [ "$(typeOf "$scratch/almost.bin")" != "$mimeType" ] || fail "a six-byte near miss is taken for $mimeType"

  # Manual pages: compressed, render without groff warnings, and document
  # every option the program's --help lists.
  for exe in tarnwell tarnwell-decode tarnwell-station; do
    page=$root/usr/share/man/man1/$exe.1.gz
    gzip -t "$page" || fail "$page is not gzip"
    rendered=$(MANWIDTH=200 man --warnings -l "$page" 2>"$scratch/man-warnings" | col -b)
    [ -s "$scratch/man-warnings" ] && fail "$exe.1 renders with warnings: $(cat "$scratch/man-warnings")"
    options=$("$root/usr/bin/$exe" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
    [ -n "$options" ] || fail "$exe --help lists no options"
    for option in $options; do
      grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$rendered" || fail "$exe.1 does not document $option"
    done
  done

  # Documents and changelog.
  doc=$root/usr/share/doc/tarnwell
  zcat "$doc/changelog.gz" | head -1 | grep -q "^tarnwell ($version) " || fail "changelog does not start at $version"
  grep -q '^License: GPL-3+' "$doc/copyright" || fail "copyright names no GPL-3+ licence"
  finish
  ;;

lintian)
  need_deb
  # Errors and warnings fail; the overrides shipped in the package explain
  # the warnings kept on purpose. Info tags are shown, not failed.
  lintian --fail-on error,warning --display-info "$deb"
  echo "lintian: no errors or warnings"
  ;;

installed)
  need_deb
  tool=$4
  make_scratch
  root=$scratch/root
  dpkg-deb -x "$deb" "$root"
  bin=$root/usr/bin

  # Runs from the unpacked tree, not the build folder (no run path, see
  # the contents step).
  first=$("$bin/tarnwell-decode" --version | head -1)
  [ "$first" = "tarnwell-decode $version" ] || fail "tarnwell-decode --version says '$first'"
  first=$("$bin/tarnwell-station" --version | head -1)
  [ "$first" = "tarnwell-station $version" ] || fail "tarnwell-station --version says '$first'"
  "$bin/tarnwell-station" --help >"$scratch/help" || fail "tarnwell-station --help exits $?"
  grep -q '^Usage: tarnwell-station ' "$scratch/help" || fail "tarnwell-station --help: $(head -1 "$scratch/help")"
  first=$("$bin/tarnwell" --version | head -1)
  [ "$first" = "tarnwell $version" ] || fail "tarnwell --version says '$first'"
  "$bin/tarnwell-decode" --help >"$scratch/help" || fail "tarnwell-decode --help exits $?"
  grep -q '^Usage: tarnwell-decode ' "$scratch/help" || fail "tarnwell-decode --help: $(head -1 "$scratch/help")"
  "$bin/tarnwell" --help >"$scratch/help" || fail "tarnwell --help exits $?"
  grep -q '^Usage: tarnwell ' "$scratch/help" || fail "tarnwell --help: $(head -1 "$scratch/help")"

  # The live-stream example of the manual page: a transmission through a
  # pipe on standard input becomes one picture named by date and time.
  "$tool" "$scratch/chart.wav" --minutes 0.7 >/dev/null
  mkdir "$scratch/charts"
  cat "$scratch/chart.wav" | "$bin/tarnwell-decode" -o "$scratch/charts" - >"$scratch/decoded" ||
    fail "decoding a piped stream exits $?: $(cat "$scratch/decoded")"
  streamed=("$scratch"/charts/*.png)
  [ "${#streamed[@]}" = 1 ] && [ -s "${streamed[0]}" ] ||
    fail "not one picture from the piped stream: ${streamed[*]}: $(cat "$scratch/decoded")"
  # The chart itself: a greyscale PNG at the width of IOC 576.
  identify -format '%w %[channels]' "${streamed[0]}" | grep -q '^1809 gray' ||
    fail "${streamed[0]} is not a 1809-wide grey chart: $(identify "${streamed[0]}" 2>&1)"
  # The received-data file, as earlier versions wrote by default.
  mkdir "$scratch/data"
  "$bin/tarnwell-decode" --format orv -o "$scratch/data" "$scratch/chart.wav" >"$scratch/decoded" ||
    fail "decoding into a data file exits $?: $(cat "$scratch/decoded")"
  datafiles=("$scratch"/data/*.orv)
  [ "${#datafiles[@]}" = 1 ] && head -c 7 "${datafiles[0]}" | grep -q '^OrvFax2$' ||
    fail "no data file with its magic from --format orv: ${datafiles[*]}"

  # Settings: the installed program keeps them in the XDG configuration
  # folder, even when its own folder is writable (as it is here, and as
  # /usr/bin is for root). The run also opens the decoded picture by name,
  # as the desktop entry does with a double-clicked file.
  [ -w "$bin" ] || fail "the unpacked bin folder is not writable, so this check proves nothing"
  mkdir -p "$scratch/home/config"
  # A recording as input needs no sound server; none may be started either.
  echo "autospawn = no" >"$scratch/client.conf"
  env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" \
      QT_QPA_PLATFORM=offscreen PULSE_SERVER=unix:/nonexistent PULSE_CLIENTCONFIG="$scratch/client.conf" \
      "$bin/tarnwell" --input "$scratch/chart.wav" --speed 20 --quit-after 1 "${datafiles[0]}" \
      >"$scratch/run.log" 2>&1 || fail "the installed tarnwell exits $?: $(tail -5 "$scratch/run.log")"
  ini=$scratch/home/config/tarnwell/tarnwell.ini
  [ -f "$ini" ] || fail "no settings at $ini; the program said: $(tail -5 "$scratch/run.log")"
  grep -q '^\[Form\]' "$ini" 2>/dev/null || fail "$ini holds no window position"
  [ ! -e "$bin/tarnwell.ini" ] || fail "settings were written beside the installed program"
  finish
  ;;

*)
  echo "unknown step '$step'" >&2
  exit 2
  ;;
esac
