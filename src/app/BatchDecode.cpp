// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BatchDecode.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "app/RecordingDecoder.h"
#include "app/TerminationRequest.h"

namespace tarnwell {

namespace {

// Lines of several recordings, written in the order of the recordings. The
// recording at the head writes straight through; the others queue theirs.
class OrderedLines {
 public:
  // Both vectors get one entry per recording here and are never resized, so a recording's index
  // stays valid for the whole batch.
  OrderedLines(std::size_t recordings, std::FILE* out, std::FILE* err)
      : queued_(recordings), finished_(recordings, false), out_(out), err_(err) {}

  void Write(std::size_t recording, bool toErr, const std::string& text) {
    const std::lock_guard lock(mutex_);
    // head_ is compared under the lock. Otherwise Finish could move the head between the test and
    // the push, and the line would land in a queue that has already been printed.
    if (recording == head_) {
      Put(toErr, text);
    } else {
      queued_[recording].emplace_back(toErr, text);
    }
  }

  // The recording has nothing more to say; the next ones may now speak.
  void Finish(std::size_t recording) {
    const std::lock_guard lock(mutex_);
    finished_[recording] = true;
    // Moves the head past every finished recording, printing each queue on arrival. If recordings
    // 2 and 1 finish before 0, nothing moves until Finish(0), which then prints queue 1, queue 2
    // and leaves the head at 3. A new head that is still running has its backlog printed here and
    // writes straight through afterwards.
    while (head_ < finished_.size() && finished_[head_]) {
      ++head_;
      if (head_ < queued_.size()) {
        for (const auto& [toErr, text] : queued_[head_]) Put(toErr, text);
        queued_[head_].clear();
        queued_[head_].shrink_to_fit();
      }
    }
  }

 private:
  void Put(bool toErr, const std::string& text) {
    std::FILE* f = toErr ? err_ : out_;
    // Called with mutex_ held, so lines of different threads cannot mix. The flush makes each line
    // visible at once, even when the output is a pipe or a file.
    std::fputs(text.c_str(), f);
    std::fflush(f);
  }

  std::mutex mutex_;
  std::size_t head_ = 0;
  std::vector<std::vector<std::pair<bool, std::string>>> queued_;
  std::vector<bool> finished_;
  std::FILE* out_;
  std::FILE* err_;
};

// UDP audio: one live input, on the calling thread, where signals arrive.
BatchSummary DecodeUdpRun(const DecodeOptions& options, std::FILE* out, std::FILE* err) {
  const RecordingDecoder decoder(options);
  auto onPicture = [out](const DecodedPicture& p) {
    std::fprintf(out, "%s: %d lines, %.1f s to %.1f s\n", p.Path.c_str(), p.Lines, p.StartSeconds, p.StopSeconds);
    std::fflush(out);
  };
  auto onMessage = [err](const std::string& text) {
    std::fputs(text.c_str(), err);
    std::fflush(err);
  };
  const DecodeResult r = decoder.DecodeUdp(onPicture, onMessage);
  BatchSummary summary;
  // An input that cannot be read counts as one unreadable file and leaves the other totals at
  // zero.
  if (!r.Readable) {
    std::fprintf(err, "tarnwell-decode: %s\n", r.Error.c_str());
    summary.UnreadableFiles = 1;
    return summary;
  }
  summary.DecodedFiles = 1;
  summary.Pictures = static_cast<int>(r.Pictures.size());
  summary.AudioSeconds = r.AudioSeconds;
  summary.SaveFailures = r.SaveFailures;
  return summary;
}

}  // namespace

// A request of 0 or less takes the core count, which the library may report as 0, hence the floor
// of 1. More threads than recordings would find no work: 8 cores and 3 recordings give 3 threads.
// An empty list still gives 1.
int BatchThreads(int jobs, std::size_t recordings) {
  int threads = jobs > 0 ? jobs : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::max(threads, 1);
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), std::max<std::size_t>(recordings, 1)));
}

BatchSummary DecodeBatch(const DecodeOptions& options, std::FILE* out, std::FILE* err) {
  if (options.Udp) return DecodeUdpRun(options, out, err);
  const std::vector<std::string>& inputs = options.Inputs;
  const RecordingDecoder decoder(options);
  OrderedLines lines(inputs.size(), out, err);
  std::vector<DecodeResult> results(inputs.size());
  // One char per recording rather than vector<bool>, whose packed bits share storage: threads
  // setting neighbouring bits would race, while separate chars can be written without a lock. The
  // same holds for the separate elements of results.
  std::vector<char> begun(inputs.size(), 0);
  std::atomic<std::size_t> next{0};

  auto work = [&] {
    // The atomic increment hands each index to exactly one thread. A thread that is done with a
    // short recording simply takes the next, so long ones do not hold up the rest of the list.
    for (std::size_t i = next++; i < inputs.size(); i = next++) {
      // After a termination request the recordings not begun are left alone.
      if (StopRequested()) {
        // A skipped recording must be finished too, or the head would stop at it and the queued
        // lines of later recordings would never be printed.
        lines.Finish(i);
        continue;
      }
      begun[i] = 1;
      auto onPicture = [&lines, i](const DecodedPicture& p) {
        char text[128];
        // Only the numbers go through the fixed buffer. The path is joined as a string, so a long
        // one is not cut.
        std::snprintf(text, sizeof text, ": %d lines, %.1f s to %.1f s", p.Lines, p.StartSeconds, p.StopSeconds);
        std::string line = p.Path + text;
        // What the robust reception recognised the transmission as.
        if (p.LinesPerMinute > 0) {
          std::snprintf(text, sizeof text, " (%d lpm, IOC %d)", p.LinesPerMinute, p.Ioc);
          line += text;
        }
        lines.Write(i, false, line + "\n");
      };
      auto onMessage = [&lines, i](const std::string& text) { lines.Write(i, true, text); };
      results[i] = inputs[i] == "-" ? decoder.DecodeStream(STDIN_FILENO, onPicture, onMessage)
                                    : decoder.DecodeFile(inputs[i], onPicture, onMessage);
      const DecodeResult& r = results[i];
      if (!r.Readable) {
        lines.Write(i, true, "tarnwell-decode: " + r.Error + "\n");
      } else {
        if (!r.ClockText.empty()) {
          lines.Write(i, false, inputs[i] + ": clock offset " + r.ClockText + "\n");
        } else if (options.Robust) {
          lines.Write(i, false, inputs[i] + ": clock offset not measured (no phasing lines; --ppm gives it)\n");
        }
        if (r.SignalsWithoutPicture) {
          lines.Write(i, false, inputs[i] +
                                    ": phasing lines or a start signal were heard but no picture started; "
                                    "try without --standard (or --manual)\n");
        }
      }
      // Comes after the last Write of this recording, since the head moves on from here.
      lines.Finish(i);
    }
  };
  const int threads = BatchThreads(options.Jobs, inputs.size());
  std::vector<std::thread> helpers;
  // Starts at 1 because the calling thread works as well: 4 threads mean 3 helpers.
  for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  // The totals below read results and begun without a lock, which is sound only once every helper
  // has ended.
  for (std::thread& t : helpers) t.join();

  BatchSummary summary;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // Recordings left alone after a termination request count neither as decoded nor as
    // unreadable.
    if (!begun[i]) continue;
    const DecodeResult& r = results[i];
    if (!r.Readable) {
      ++summary.UnreadableFiles;
      continue;
    }
    ++summary.DecodedFiles;
    summary.Pictures += static_cast<int>(r.Pictures.size());
    summary.AudioSeconds += r.AudioSeconds;
    summary.SaveFailures += r.SaveFailures;
  }
  return summary;
}

}  // namespace tarnwell
