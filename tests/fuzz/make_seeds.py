#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed corpora of the fuzz targets into tests/fuzz/corpus: small
files of every kind the readers meet, good and damaged. Inputs that once
crashed a reader are kept there too (named crash-*); this script leaves them
alone. Run it from the repository root after changing a file format."""
import io, os, struct, subprocess, wave

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

def put(folder, name, data):
    os.makedirs(os.path.join(root, folder), exist_ok=True)
    with open(os.path.join(root, folder, name), "wb") as f:
        f.write(data)

# Received-data files: magic, colour type, invert, count in base 255, lines of 1500.
def orv(count, colour=0, invert=0, lines=None):
    body = bytes(range(256)) * 6
    rows = lines if lines is not None else count
    return b"OrvFax2" + bytes([colour, invert, count // 255, count % 255]) + (body[:1500] * rows)
put("data_file", "two-lines.orv", orv(2, 3, 1))
put("data_file", "empty-picture.orv", orv(0))
put("data_file", "colour-type-1.orv", orv(1, 1, 0))
put("data_file", "count-past-store.orv", orv(2281, lines=0))
put("data_file", "count-255.orv", orv(255, lines=1))
put("data_file", "truncated-line.orv", orv(1)[:700])
put("data_file", "older-generation-start.orv", b"Orv Fax" + bytes([2, 0]) + bytes(range(200)) * 10)
put("data_file", "magic-only.orv", b"OrvFax2")
put("data_file", "foreign.bin", b"RIFF\0\0\0\0WAVE")

# Settings files.
good = """[Dir]
DirName=/home/op/fax
[Sync]
Sync2Thre=20
LReSycn=10
RReSycn=5
SyncThre=30
SyncWidth=20
[Det]
DetTime=20
[Set]
rpm=0
syn=3
CycleGet=1
[Wave]
WaveDev=0
[Form]
FormX=10
FormY=20
"""
put("settings", "good.ini", good.encode())
put("settings", "crlf-bom.ini", b"\xef\xbb\xbf" + good.replace("\n", "\r\n").encode())
put("settings", "odd-values.ini", b"[Sync]\nSync2Thre=0x1f\nLReSycn=+7\nRReSycn=-3\nSyncThre=99999999999\n[Set]\nrpm=2\nsyn=\n[Dir]\nDirName=\n")
put("settings", "duplicate-sections.ini", b"[Set]\nrpm=1\n[Set]\nrpm=0\n[set]\nRPM=1\n  [Wave] \n WaveDev = 3 \n")
put("settings", "broken.ini", b"[Dir\nDirName\n=\n[]\n;comment\n#x=1\n")
put("settings", "inputs.ini", b"[Wave]\nWaveDev=2\nSource=fax_sink.monitor\nUdp=1\nUdpAddress=[::1]:7355\nUdpRate=44100\n")

# Decoder command lines: arguments separated by NUL bytes.
def args(*a):
    return b"\0".join(x.encode() for x in a)
put("decode_options", "plain", args("in.wav"))
put("decode_options", "all-options", args("--manual", "--no-restart", "--lpm", "60", "--sync-ms=25", "--sync-level",
                                          "240", "--sync-detect=loose", "--lock-count", "50", "--release-count=1",
                                          "--capture-range", "200", "--tone-time=0", "-o", "out", "a.wav", "b.flac"))
put("decode_options", "bad-values", args("--lpm", "90", "--sync-ms=0x10", "--tone-time", "-1"))
put("decode_options", "missing-value", args("a.wav", "--capture-range"))
put("decode_options", "dash-dash", args("--", "--manual", "-h"))
put("decode_options", "live-input", args("-", "--raw-rate", "22050", "--names", "time", "-j", "2", "-o", "out"))
put("decode_options", "udp-input", args("--udp", "[::1]:7355", "--udp-rate=44100", "--udp-timeout", "600", "-o", "out"))

# Recordings: WAV at the capture rate and at others, stereo, 8-bit, float,
# a header promising more than the file holds, and FLAC through sox.
def wav(rate, channels, width, frames):
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(channels); w.setsampwidth(width); w.setframerate(rate)
        w.writeframes(bytes((i * 37) & 0xFF for i in range(frames * channels * width)))
    return buf.getvalue()
put("recording", "mono-22050.wav", wav(22050, 1, 2, 600))
put("recording", "stereo-44100.wav", wav(44100, 2, 2, 400))
put("recording", "mono-8000-8bit.wav", wav(8000, 1, 1, 300))
put("recording", "mono-11025-24bit.wav", wav(11025, 1, 3, 300))
long_header = bytearray(wav(22050, 1, 2, 100))
long_header[40:44] = struct.pack("<I", 0x7FFFFFF0)
put("recording", "data-size-past-end.wav", bytes(long_header))
floats = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + 64, b"WAVE", b"fmt ", 16, 3, 1, 48000, 48000 * 4, 4, 32,
                     b"data", 64) + b"".join(struct.pack("<f", (i - 8) / 8.0) for i in range(16))
put("recording", "float-48000.wav", floats)
put("recording", "header-only.wav", wav(22050, 1, 2, 0))
try:
    src = os.path.join(root, "recording", "mono-22050.wav")
    out = os.path.join(root, "recording", "mono-22050.flac")
    subprocess.run(["sox", src, out], check=True)
except (OSError, subprocess.CalledProcessError):
    pass

# Schedules: a well-formed one, and the slips of hand editing.
schedule = """<?xml version="1.0" encoding="utf-8"?>
<OCPNWeatherFaxSchedules>
  <!-- made up -->
  <Station Name="Test Coast">
    <Area Name="1" Description="sea" lat1="60N" lat2="40N" lon1="10W" lon2="10E"/>
    <Frequency khz="3100,7400.5">
      <Map Time="0430" Contents="Surface analysis" Valid="00" Area="1" Duration="15"/>
      <Map Time="2350" Contents="Ice &amp; snow"/>
    </Frequency>
  </Station>
</OCPNWeatherFaxSchedules>
"""
put("schedule", "good.xml", schedule.encode())
put("schedule", "comment-not-closed.xml", schedule.replace("<!-- made up -->", "<!-- made up >").encode())
put("schedule", "no-closing-quote.xml", schedule.replace('Contents="Ice', 'Contents=Ice"').encode())
put("schedule", "no-gt.xml", schedule.replace('Duration="15"/>', 'Duration="15"').encode())
put("schedule", "latin1.xml", schedule.replace("Test Coast", "M\u00e9t\u00e9o").encode("latin-1"))
put("schedule", "doctype-and-cdata.xml", ("<!DOCTYPE x [<!ENTITY a 'b'>]>" + schedule.replace("<!-- made up -->", "<![CDATA[x]]>")).encode())
put("schedule", "foreign.xml", b"<rss><channel/></rss>")
