// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Automatic saving of a finished picture and the clear for the next one. A
// picture that cannot be written (a folder that went away, a full disk) is
// not lost and stops nothing: a copy of it waits, reception goes on into a
// cleared store, and the waiting pictures are written, oldest first, before
// the next picture and whenever the owner tries again. Nobody is asked and no
// box waits for a click: the owner hears of the trouble through a callback.
// Main thread; called from the processing pass and from timers of the owner.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "display/ReceiveControls.h"
#include "display/ReceivedPicture.h"
#include "picture/Seams.h"
#include "reception/ReceiverState.h"
#include "storage/PictureWriter.h"

namespace tarnwell {

// The program offers the first three; PNG and the chart (a greyscale PNG at
// the transmission's own width, upright, from AutoSaveOptions::TakeChart)
// are for the command-line decoder and the station.
enum class AutoSaveKind : int { DataFile = 0, Bitmap = 1, Jpeg = 2, Png = 3, Chart = 4 };

// A picture written.
struct SavedPicture {
  std::string Path;
  int Lines = 0;
  bool Late = false;  // it had waited: an earlier save of it failed
  // The picture as it was written, valid only while OnSaved runs: its lines
  // 0..Lines as rows of kStoreColumns (from the store, or from the copy that
  // waited) and its colours, for whatever is made beside the file.
  const std::uint8_t* Levels = nullptr;
  std::int32_t ColourType = 0;
  bool ColourInvert = false;
  // The chart as written (kind Chart), valid only while OnSaved runs.
  const GreyImage* Chart = nullptr;
};

// A picture that could not be written, or one given up.
struct SaveTrouble {
  std::string Path;    // the name it was to have
  std::string Reason;  // the system's words
  int Waiting = 0;     // pictures waiting now, this one included unless dropped
  bool Dropped = false;  // too many waited: the oldest was given up
};

struct AutoSaveOptions {
  std::string WorkFolder;          // "" means the current folder
  std::int32_t AutoSaveSize = 1;   // 1, 2, 3
  AutoSaveKind Kind = AutoSaveKind::DataFile;
  // Pictures are saved as received; only the decoder turns them on request.
  bool Turned = false;
  // Base name of the next file, without folder and extension. Unset: the
  // local date and time as twelve digits.
  std::function<std::string()> NameHook;
  // The chart of the picture being saved (Kind Chart), taken once per save.
  std::function<GreyImage()> TakeChart;
  // Told of every file written.
  std::function<void(const SavedPicture&)> OnSaved;
  // Told when a picture could not be written (it waits) or was given up.
  std::function<void(const SaveTrouble&)> OnTrouble;
};

class AutoSaver {
 public:
  // Pictures kept while they cannot be written; one more gives up the oldest.
  static constexpr std::size_t kMaxWaiting = 16;

  AutoSaver(ReceiverState& state, ReceivedPicture& picture, ReceiveControls& controls, Seams& seams,
            const AutoSaveOptions& options)
      : s_(state), picture_(picture), controls_(controls), seams_(seams), options_(options) {}

  // Saves the picture by the options' kind, then clears store and display for
  // the next one, as one operation; the pictures waiting are written first. A
  // picture kind with no whole column of pixels (fewer lines than one pixel
  // takes) writes no file; the clear follows all the same.
  void Save();

  // Writes the waiting pictures, as an operation of its own. True when none
  // waits afterwards.
  bool RetryWaiting();
  std::size_t Waiting() const { return waiting_.size(); }

 private:
  struct Kept {
    std::vector<std::uint8_t> Levels;  // lines 0..LineCount, rows of 1500
    int LineCount = 0;
    std::int32_t ColourType = 0;
    bool ColourInvert = false;
    AutoSaveKind Kind = AutoSaveKind::DataFile;
    int Size = 1;
    bool Turned = false;
    std::string Path;  // folder, name and extension it is to have
    GreyImage Chart;   // Kind Chart: the picture to write
  };

  // Writes one picture under its name (or the next free numbered one).
  // False, with `reason`, when it could not.
  bool Write(const Kept& picture, const std::uint8_t* levels, int progressScale, bool late, std::string& reason);
  bool WriteWaiting();
  void Keep(Kept picture, const std::string& reason);

  ReceiverState& s_;
  ReceivedPicture& picture_;
  ReceiveControls& controls_;
  Seams& seams_;
  const AutoSaveOptions& options_;
  std::deque<Kept> waiting_;
};

// Twelve-digit local date-time name, "%04d%02d%02d%02d%02d".
std::string DateTimeName();

}  // namespace tarnwell
