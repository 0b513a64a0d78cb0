#include "support/ResampleCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/ReceptionEngine.h"
#include "picture/Dimensions.h"
#include "reception/ReceiverState.h"
#include "picture/Messages.h"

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
    std::fill(buffer + got, buffer + kBufferSamples, std::int16_t{0});
    e.ProcessSamples(buffer);
    store.LineStarts.push_back(e.State.PrevSyncPos);
  }
  return true;
}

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
  match.Correlation = saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
  const std::size_t buffers = std::min(a.LineStarts.size(), b.LineStarts.size());
  for (std::size_t i = 0; i < buffers; ++i) {
    // Around the line: 3999 and 0 are neighbours.
    const int d = std::abs(a.LineStarts[i] - b.LineStarts[i]) % kLinePoints;
    match.MaxLineStartShift = std::max(match.MaxLineStartShift, std::min(d, kLinePoints - d));
  }
  return match;
}

}  // namespace tarnwell::test
