// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/InputChoice.h"

#include <algorithm>
#include <charconv>

#include "picture/UiText.h"

namespace tarnwell {

// Turns the listed sources and the stored choice into dialog rows, and resolves stored names,
// numbers and address texts. InputRows() relies on PickSource() to learn whether the chosen source
// has vanished and on UdpAddressText() for the network caption; MarkedRow() then searches the
// finished rows. The functions share no state, so each result depends on the arguments alone.
SourcePick PickSource(const std::string& chosenName, const std::vector<SoundSource>& sources) {
  SourcePick pick;
  if (chosenName.empty()) return pick;
  const bool listed =
      std::any_of(sources.begin(), sources.end(), [&](const SoundSource& s) { return s.Name == chosenName; });
  if (listed) {
    pick.OpenName = chosenName;
  } else {
    pick.ChosenMissing = true;
  }
  return pick;
}

// Counts from 1 and passes over monitors: with a monitor, A and B listed in that order, 2 gives B.
// Zero and negative numbers name no source.
std::string LegacySourceName(std::int32_t waveDeviceIndex, const std::vector<SoundSource>& sources) {
  if (waveDeviceIndex <= 0) return {};
  std::int32_t number = 0;
  for (const SoundSource& source : sources) {
    if (source.Monitor) continue;
    if (++number == waveDeviceIndex) return source.Name;
  }
  return {};
}

std::string UdpAddressText(const InputChoice& udp) {
  return udp.UdpAddress.empty() ? std::to_string(kDefaultUdpPort) : udp.UdpAddress;
}

// `port` holds the default until the whole text has passed, but `host` may already be filled when
// false is returned, so use it only after success.
bool SplitUdpAddress(const std::string& text, std::string& host, int& port, std::string& error) {
  host.clear();
  port = kDefaultUdpPort;
  if (text.empty()) return true;
  std::string portText = text;
  if (text.front() == '[') {
    // An IPv6 address in brackets, as in URLs: its own colons are no port.
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "\"" + text + "\" is not [ADDRESS]:PORT.";
      return false;
    }
    host = text.substr(1, close - 1);
    portText = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
    // The first and last colon differ when there are several, as in ::1, where the port could not
    // be told from the address.
    if (text.find(':') != colon) {
      error = "\"" + text + "\": put an IPv6 address in brackets, as [::1]:7355.";
      return false;
    }
    host = text.substr(0, colon);
    portText = text.substr(colon + 1);
  }
  int value = 0;
  const char* end = portText.data() + portText.size();
  const auto [ptr, ec] = std::from_chars(portText.data(), end, value);
  // from_chars stops at the first character that is no digit, so 7355x is caught by ptr falling
  // short of the end; 70000 parses and is caught by the range.
  if (portText.empty() || ec != std::errc() || ptr != end || value < 1 || value > 65535) {
    error = "\"" + portText + "\" in \"" + text + "\" is no UDP port (1 to 65535).";
    return false;
  }
  // An empty host is accepted only for a bare port. Both :7355 and []:7355 get here with a colon
  // but no host.
  if (host.empty() && text.find(':') != std::string::npos) {
    error = "\"" + text + "\" names no address before the port.";
    return false;
  }
  port = value;
  return true;
}

std::vector<InputRow> InputRows(const std::vector<SoundSource>& sources, const InputChoice& current,
                                const InputChoice& udp) {
  std::vector<InputRow> rows;
  rows.push_back({UiText::tr("標準の入力デバイス"), InputChoice{}, false});
  for (const SoundSource& source : sources) {
    InputChoice choice;
    choice.Kind = InputKind::Source;
    choice.SourceName = source.Name;
    // A source without a description is still a source; show its name then.
    rows.push_back({source.Description.empty() ? source.Name : source.Description, choice, false});
  }
  // An empty source name does not count as missing, so it adds no row here.
  if (current.Kind == InputKind::Source && PickSource(current.SourceName, sources).ChosenMissing) {
    InputChoice choice;
    choice.Kind = InputKind::Source;
    choice.SourceName = current.SourceName;
    rows.push_back({WithArgument(UiText::tr("%1（未接続）"), current.SourceName), choice, true});
  }
  // Copied from `udp` whatever its kind, so the address and rate show even while another input is
  // chosen.
  InputChoice network = udp;
  network.Kind = InputKind::Udp;
  network.SourceName.clear();
  std::string caption = WithArgument(UiText::tr("UDP 受信 ポート %1"), UdpAddressText(network));
  caption += " (" + std::to_string(network.UdpRateHz) + " Hz)";
  rows.push_back({caption, network, false});
  return rows;
}

// The first match wins. Source rows are compared by name alone, so a changed description does not
// lose the mark.
int MarkedRow(const std::vector<InputRow>& rows, const InputChoice& current) {
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const InputChoice& c = rows[row].Choice;
    if (c.Kind != current.Kind) continue;
    // Any UDP choice is the UDP row: there is only one.
    if (c.Kind == InputKind::Udp || c.Kind == InputKind::Standard || c.SourceName == current.SourceName)
      return static_cast<int>(row);
  }
  return 0;
}

}  // namespace tarnwell
