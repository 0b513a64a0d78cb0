// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the input choice: a source chosen by name is found again,
// replaced by the default while it is gone and taken again when it is back;
// old device numbers become names; the dialog's rows and mark; UDP addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reception/InputChoice.h"

namespace tarnwell {
namespace {

// A desktop as SDR operators have it: a sound card, the monitor of its
// output, a USB receiver's codec, and the null sink an SDR program plays to.
std::vector<SoundSource> Desktop() {
  return {
      {"alsa_input.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Analog Stereo", false},
      {"alsa_output.pci-0000_00_1f.3.analog-stereo.monitor", "Monitor of Built-in Audio", true},
      {"alsa_input.usb-Radio_CODEC-00.analog-mono", "USB Radio CODEC", false},
      {"fax_sink.monitor", "Monitor of Fax", true},
  };
}

InputChoice Source(const std::string& name) {
  InputChoice c;
  c.Kind = InputKind::Source;
  c.SourceName = name;
  return c;
}

TEST(InputChoice, ChosenSourceIsFoundGoneAndFoundAgain) {
  std::vector<SoundSource> sources = Desktop();
  // Listed: opened by its own name.
  SourcePick pick = PickSource("fax_sink.monitor", sources);
  EXPECT_EQ(pick.OpenName, "fax_sink.monitor");
  EXPECT_FALSE(pick.ChosenMissing);
  // The SDR program closed and its sink went: the default meanwhile.
  sources.pop_back();
  pick = PickSource("fax_sink.monitor", sources);
  EXPECT_EQ(pick.OpenName, "");
  EXPECT_TRUE(pick.ChosenMissing);
  // Back, perhaps at another place in the list: found by name again.
  sources.insert(sources.begin(), {"fax_sink.monitor", "Monitor of Fax", true});
  pick = PickSource("fax_sink.monitor", sources);
  EXPECT_EQ(pick.OpenName, "fax_sink.monitor");
  EXPECT_FALSE(pick.ChosenMissing);
  // A description is no name, and no name chosen is the default, never missing.
  EXPECT_TRUE(PickSource("Monitor of Fax", sources).ChosenMissing);
  pick = PickSource("", sources);
  EXPECT_EQ(pick.OpenName, "");
  EXPECT_FALSE(pick.ChosenMissing);
  // No server at all: a chosen source is missing, the default stays default.
  EXPECT_TRUE(PickSource("fax_sink.monitor", {}).ChosenMissing);
}

// Device numbers of older settings files counted the inputs that are no
// monitors, in the server's order.
TEST(InputChoice, OldDeviceNumbersBecomeNames) {
  const std::vector<SoundSource> sources = Desktop();
  const struct {
    int number;
    const char* name;
  } cases[] = {{0, ""},
               {-1, ""},
               {1, "alsa_input.pci-0000_00_1f.3.analog-stereo"},
               {2, "alsa_input.usb-Radio_CODEC-00.analog-mono"},
               {3, ""}};
  for (const auto& c : cases) EXPECT_EQ(LegacySourceName(c.number, sources), c.name) << "number " << c.number;
}

TEST(InputChoice, DialogRowsListEverySourceThenUdp) {
  InputChoice udp;
  udp.UdpAddress = "127.0.0.1:7400";
  udp.UdpRateHz = 44100;
  const std::vector<InputRow> rows = InputRows(Desktop(), InputChoice{}, udp);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].Caption, "標準の入力デバイス");
  EXPECT_EQ(rows[0].Choice.Kind, InputKind::Standard);
  // Monitors included, by description, chosen by name.
  EXPECT_EQ(rows[2].Caption, "Monitor of Built-in Audio");
  EXPECT_EQ(rows[2].Choice, Source("alsa_output.pci-0000_00_1f.3.analog-stereo.monitor"));
  EXPECT_EQ(rows[4].Caption, "Monitor of Fax");
  EXPECT_EQ(rows[4].Choice.SourceName, "fax_sink.monitor");
  EXPECT_EQ(rows[5].Choice.Kind, InputKind::Udp);
  EXPECT_EQ(rows[5].Choice.UdpAddress, "127.0.0.1:7400");
  EXPECT_EQ(rows[5].Choice.UdpRateHz, 44100);
  EXPECT_NE(rows[5].Caption.find("127.0.0.1:7400"), std::string::npos);
  EXPECT_NE(rows[5].Caption.find("44100 Hz"), std::string::npos);
  for (const InputRow& row : rows) EXPECT_FALSE(row.Missing);
  // A source without a description shows its name.
  const std::vector<InputRow> bare = InputRows({{"null.monitor", "", true}}, InputChoice{}, InputChoice{});
  EXPECT_EQ(bare[1].Caption, "null.monitor");
  EXPECT_NE(bare[2].Caption.find("7355"), std::string::npos);
}

TEST(InputChoice, MarkFollowsTheCurrentInputAndShowsAMissingOne) {
  const std::vector<SoundSource> sources = Desktop();
  InputChoice udp;
  udp.Kind = InputKind::Udp;
  udp.UdpAddress = "7400";
  const struct {
    const char* what;
    InputChoice current;
    std::size_t rows;
    int marked;
  } cases[] = {
      {"standard", InputChoice{}, 6, 0},
      {"a monitor", Source("fax_sink.monitor"), 6, 4},
      {"udp", udp, 6, 5},
      // Gone: a row of its own, after the sources, marked.
      {"a gone source", Source("sdrpp_out.monitor"), 7, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<InputRow> rows = InputRows(sources, c.current, c.current);
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(MarkedRow(rows, c.current), c.marked);
    EXPECT_EQ(rows.back().Choice.Kind, InputKind::Udp);
  }
  const std::vector<InputRow> rows = InputRows(sources, Source("sdrpp_out.monitor"), InputChoice{});
  EXPECT_TRUE(rows[5].Missing);
  EXPECT_NE(rows[5].Caption.find("sdrpp_out.monitor"), std::string::npos);
  EXPECT_EQ(rows[5].Choice, Source("sdrpp_out.monitor"));
}

TEST(InputChoice, UdpAddresses) {
  const struct {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"", true, "", 7355},
      {"7355", true, "", 7355},
      {"1", true, "", 1},
      {"65535", true, "", 65535},
      {"127.0.0.1:7400", true, "127.0.0.1", 7400},
      {"radio.local:7355", true, "radio.local", 7355},
      {"[::1]:7355", true, "::1", 7355},
      {"[fe80::1%eth0]:7355", true, "fe80::1%eth0", 7355},
      {"0", false, "", 0},
      {"65536", false, "", 0},
      {"-1", false, "", 0},
      {"port", false, "", 0},
      {"7355x", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {":7355", false, "", 0},
      {"::1:7355", false, "", 0},
      {"[::1]7355", false, "", 0},
      {"[::1]", false, "", 0},
      {"[]:7355", false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string host = "old";
    int port = -5;
    std::string error;
    ASSERT_EQ(SplitUdpAddress(c.text, host, port, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    } else {
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace tarnwell
