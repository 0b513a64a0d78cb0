// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which input the receiver listens to: the sound server's standard input, a
// source of the sound server chosen by its stable name (monitors of
// playback devices included, so that audio an SDR program plays can be
// taken), or audio that arrives as UDP datagrams. Also the rules that find a
// chosen source again by name and the rows of the input device dialog.
// Plain data and functions; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwell {

// The port and rate SDR programs send their UDP audio with by default.
constexpr int kDefaultUdpPort = 7355;
constexpr int kDefaultUdpRateHz = 48000;

// A capture source as the sound server lists it.
struct SoundSource {
  std::string Name;         // stable across restarts, e.g. "fax_sink.monitor"
  std::string Description;  // what the desktop shows, e.g. "Monitor of Fax"
  bool Monitor = false;     // the monitor of a playback device

  bool operator==(const SoundSource&) const = default;
};

enum class InputKind : std::uint8_t { Standard, Source, Udp };

struct InputChoice {
  InputKind Kind = InputKind::Standard;
  std::string SourceName;  // Kind Source
  std::string UdpAddress;  // Kind Udp: "[HOST:]PORT"; empty: every local address, kDefaultUdpPort
  int UdpRateHz = kDefaultUdpRateHz;

  bool operator==(const InputChoice&) const = default;
};

// What to open for a source chosen by name: the source itself while the
// server lists it, otherwise the server's default source meanwhile.
struct SourcePick {
  std::string OpenName;        // empty: the server's default source
  bool ChosenMissing = false;  // a name was chosen and is not listed now
};
SourcePick PickSource(const std::string& chosenName, const std::vector<SoundSource>& sources);

// A settings file written before sources were kept by name holds only the
// device number: n stood for the n-th listed source that is no monitor
// (monitors were never listed then). Empty when there is no such source.
std::string LegacySourceName(std::int32_t waveDeviceIndex, const std::vector<SoundSource>& sources);

// One row of the input device dialog.
struct InputRow {
  std::string Caption;
  InputChoice Choice;
  bool Missing = false;  // the chosen source, not listed by the server now
};

// Row 0 the standard input, then every listed source by its description in
// the server's order, then the UDP input with `udp`'s address and rate. A
// chosen source that is not listed now gets a row of its own after the
// sources, so that the mark can show what is chosen.
std::vector<InputRow> InputRows(const std::vector<SoundSource>& sources, const InputChoice& current,
                                const InputChoice& udp);
// The row that shows `current`; 0 when none does.
int MarkedRow(const std::vector<InputRow>& rows, const InputChoice& current);

// "7355", "127.0.0.1:7355": the UDP address as the operator reads it.
std::string UdpAddressText(const InputChoice& udp);

// Splits "[HOST:]PORT" ("7355", "127.0.0.1:7355", "[::1]:7355",
// "radio.local:7355"; an empty text is the default port on every address).
// `host` empty means every local address. False with a sentence in `error`
// when the text is no such address.
bool SplitUdpAddress(const std::string& text, std::string& host, int& port, std::string& error);

// Rates a UDP sender may use: what the rate converter takes.
constexpr int kMinUdpRateHz = 1000;
constexpr int kMaxUdpRateHz = 384000;

}  // namespace tarnwell
