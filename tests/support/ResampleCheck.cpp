// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ResampleCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <sndfile.h>

#include "app/ReceptionEngine.h"
#include "picture/Dimensions.h"
#include "reception/ReceiverState.h"
#include "picture/Messages.h"
#include "support/FaxSignalGenerator.h"

namespace tarnwell::test {

namespace {

// Saving is not what is compared: the first picture is kept in memory and
// nothing reaches the disk.
class QuietMessages : public Messages {
 public:
  void Beep() override {}
  void Error(std::string_view) override {}
  bool Confirm(std::string_view) override { return true; }
};

}  // namespace

// Runs the whole recording through a fresh engine and fills the store from the save hook and after
// each buffer. When opening fails, the store keeps its old contents, as it is cleared after that.
bool ReceiveRecording(const std::string& path, const ResamplerQuality& quality, ReceivedStore& store,
                      std::string& error) {
  RecordingReader reader;
  if (!reader.Open(path, quality, error)) return false;
  store = ReceivedStore{};
  auto engine = std::make_unique<ReceptionEngine>();
  ReceptionEngine& e = *engine;
  QuietMessages messages;
  e.Window.Set(nullptr, &messages, nullptr);
  e.State.SpectrumOn = 0;
  e.DeriveLineParameters();
  // An unwritable folder: the save fails after the hook below saw the picture.
  e.AutoSave.WorkFolder = "/nonexistent-folder-for-comparison";
  // Called when a save asks for a name, while the picture's rows are still in the engine. Each
  // call counts a picture, but just the first copies its rows. The lambda holds references to
  // store and e, so both must outlive its use.
  e.AutoSave.NameHook = [&store, &e] {
    if (store.Pictures++ == 0) {
      store.Lines = e.State.LineCount;
      for (int y = 0; y < store.Lines; ++y) {
        const std::uint8_t* row = e.Picture.Store.Row(y);
        store.Rows.insert(store.Rows.end(), row, row + kStoreColumns);
      }
    }
    return std::string("unused");
  };
  e.Controls.Press(Button::Button3, true, true);
  e.Controls.Press(Button::SpeedButton3, true, true);

  std::int16_t buffer[kBufferSamples];
  for (;;) {
    const std::size_t got = reader.Read(buffer, kBufferSamples);
    if (got == 0) break;
    // The engine is given a full buffer each time, so a short read is padded with silence.
    std::fill(buffer + got, buffer + kBufferSamples, std::int16_t{0});
    e.ProcessSamples(buffer);
    // Recorded for every buffer, whether or not it completed a line, so equal indexes in two
    // stores mean the same moment of the recording.
    store.LineStarts.push_back(e.State.PrevSyncPos);
  }
  return true;
}

// Correlates the stored levels after removing each side's mean, so a constant offset or gain in
// brightness does not lower the result. Rows are compared over the shorter length; the missing
// lines show in LineDifference instead.
StoreMatch CompareStores(const ReceivedStore& a, const ReceivedStore& b) {
  StoreMatch match;
  match.PictureDifference = b.Pictures - a.Pictures;
  match.LineDifference = b.Lines - a.Lines;
  const std::size_t n = std::min(a.Rows.size(), b.Rows.size());
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ma += a.Rows[i];
    mb += b.Rows[i];
  }
  if (n > 0) {
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
  }
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sab += (a.Rows[i] - ma) * (b.Rows[i] - mb);
    saa += (a.Rows[i] - ma) * (a.Rows[i] - ma);
    sbb += (b.Rows[i] - mb) * (b.Rows[i] - mb);
  }
  // A side with no rows or a single flat level has zero variance; the result is then 0 and not a
  // division by zero.
  match.Correlation = saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
  const std::size_t buffers = std::min(a.LineStarts.size(), b.LineStarts.size());
  for (std::size_t i = 0; i < buffers; ++i) {
    // Around the line: 3999 and 0 are neighbours.
    const int d = std::abs(a.LineStarts[i] - b.LineStarts[i]) % kLinePoints;
    // The shorter way round counts: starts at 3995 and 5 differ by 3990, which becomes 10.
    match.MaxLineStartShift = std::max(match.MaxLineStartShift, std::min(d, kLinePoints - d));
  }
  return match;
}

bool AddTone(const std::string& from, const std::string& to, double toneHz, double amplitude, std::string& error) {
  // libsndfile wants the format field zero when it opens an ordinary file for reading.
  SF_INFO info{};
  SNDFILE* in = sf_open(from.c_str(), SFM_READ, &info);
  if (in == nullptr) {
    error = "cannot read " + from;
    return false;
  }
  std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames * info.channels));
  // Counts frames, not samples, and may return fewer than asked; the loop and the write below use
  // this number.
  const sf_count_t got = sf_readf_short(in, samples.data(), info.frames);
  sf_close(in);
  constexpr double kPi = 3.14159265358979323846;
  for (sf_count_t f = 0; f < got; ++f) {
    const double tone = amplitude * std::sin(2 * kPi * toneHz * static_cast<double>(f) / info.samplerate);
    for (int c = 0; c < info.channels; ++c) {
      std::int16_t& s = samples[static_cast<std::size_t>(f * info.channels + c)];
      // Rounded and clamped before narrowing, so that 32000 plus 1000 gives 32767 and does not
      // wrap to a negative value.
      s = static_cast<std::int16_t>(std::clamp(std::lround(s + tone), -32768L, 32767L));
    }
  }
  return WriteWav(to, samples.data(), static_cast<std::size_t>(got), info.samplerate, info.channels, error);
}

}  // namespace tarnwell::test
