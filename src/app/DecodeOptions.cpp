// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DecodeOptions.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "reception/InputChoice.h"

namespace tarnwell {

namespace {

// Parses the decoder's arguments into DecodeOptions and settles how they combine.
// ParseDecodeOptions walks the list, offering each argument first as an input, then as a plain
// switch, then to the robust-mode parser, and last as an option with a value, where the run
// options go to their own parser. Checks that involve several options wait until the walk is over,
// so order does not matter. The place of a length in this table is the index SyncLengthIndexForMs
// returns, so reordering it changes those results.
constexpr int kSyncLengthsMs[] = {8, 10, 15, 20, 25, 30, 35, 40, 45, 50};

// Accepts the text only if the number fills it: "12x" stops before the end, an empty text has no
// digits and a number too large for int reports a range error. from_chars skips no blanks and
// takes no plus sign, so " 5" and "+5" fail too.
bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// Both limits are included. The value is written only on success, so a bad argument leaves the
// option as it was. The name comes without its dashes, which the message puts back.
bool ParseRanged(const std::string& name, const std::string& text, int low, int high, int& value,
                 std::string& error) {
  int parsed = 0;
  if (!ParseInt(text, parsed) || parsed < low || parsed > high) {
    error = "--" + name + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
            ", not \"" + text + "\".";
    return false;
  }
  value = parsed;
  return true;
}

// The options about running the decoder rather than the receiver. Returns
// false with `error` set when the value is wrong.
bool ParseRunOption(const std::string& name, const std::string& value, DecodeOptions& options, std::string& error) {
  if (name == "-j" || name == "--jobs") {
    return ParseRanged("jobs", value, 1, 256, options.Jobs, error);
  }
  if (name == "--raw-rate") {
    return ParseRanged("raw-rate", value, 1000, 384000, options.RawRateHz, error);
  }
  if (name == "--udp") {
    std::string host;
    int port = 0;
    std::string reason;
    // Emptiness is tested first, so the splitter sees only a non-empty address. Its host and port
    // serve as a check; the text itself is what gets stored.
    if (value.empty() || !SplitUdpAddress(value, host, port, reason)) {
      error = "--udp wants [HOST:]PORT: " + (value.empty() ? std::string("the port is missing.") : reason);
      return false;
    }
    options.Udp = true;
    options.UdpAddress = value;
    return true;
  }
  if (name == "--udp-rate") {
    return ParseRanged("udp-rate", value, kMinUdpRateHz, kMaxUdpRateHz, options.UdpRateHz, error);
  }
  if (name == "--udp-timeout") {
    // Zero is in the range and means no time limit, and 86400 seconds is one day.
    return ParseRanged("udp-timeout", value, 0, 86400, options.UdpTimeoutSeconds, error);
  }
  // Reached by elimination, without a test of the name. A name added to IsRunOption but given no
  // branch above would be treated as --names here.
  if (value == "time" || value == "number") {  // --names
    options.Names = value == "time" ? DecodeOptions::Naming::Time : DecodeOptions::Naming::Number;
    return true;
  }
  error = "--names wants time or number, not \"" + value + "\".";
  return false;
}

// Decides both whether a name is known and whether ParseRunOption gets it, so the list must match
// the branches of that function.
bool IsRunOption(const std::string& name) {
  return name == "-j" || name == "--jobs" || name == "--raw-rate" || name == "--names" || name == "--udp" ||
         name == "--udp-rate" || name == "--udp-timeout";
}

// The options of the robust reception mode. Returns true when `arg` was one
// of them (consuming its value); `error` is set when it was given badly.
bool ParseRobustOption(const std::vector<std::string>& args, std::size_t& i, DecodeOptions& options,
                       std::string& error) {
  // The reference keeps naming the option itself even after i has moved on to its value.
  const std::string& arg = args[i];
  if (arg == "--robust" || arg == "--standard") {
    // Both switches write the same field, so the later one on the command line wins.
    options.Robust = arg == "--robust";
    return true;
  }
  std::string value;
  // Six characters make up "--ppm=", so "--ppm=-12.5" leaves "-12.5". With the separate form the
  // next argument is used up, even when it begins with "-".
  if (arg.rfind("--ppm=", 0) == 0) {
    value = arg.substr(6);
  } else if (arg == "--ppm") {
    if (i + 1 >= args.size()) {
      error = "Option --ppm needs a value.";
      // True with an error set means "mine, but wrong". Returning false would send the caller on
      // to try the argument as another option.
      return true;
    }
    value = args[++i];
  } else {
    return false;
  }
  double ppm = 0.0;
  const char* end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data(), end, ppm);
  // The range test is written as a negation because from_chars accepts "nan": a NaN fails both
  // comparisons, so the negated form refuses it, whereas testing for below -1000 or above 1000
  // would let it through.
  if (value.empty() || ec != std::errc() || ptr != end || !(ppm >= -1000.0 && ppm <= 1000.0)) {
    error = "--ppm wants a number from -1000 to 1000, not \"" + value + "\".";
    return true;
  }
  options.Ppm = ppm;
  // The flag is needed because 0 is a valid offset and cannot stand for "not given".
  options.HavePpm = true;
  return true;
}

}  // namespace

// Looks for an exact match, not the nearest length: 20 gives index 3, 12 gives -1. The parser uses
// the -1 to refuse a length.
int SyncLengthIndexForMs(int ms) {
  for (int i = 0; i < static_cast<int>(std::size(kSyncLengthsMs)); ++i) {
    if (kSyncLengthsMs[i] == ms) return i;
  }
  return -1;
}

// dataFile tells whether the caller offers "orv" as a format. Without it "orv" is refused like any
// unknown word, and the message points to --orv instead. The kind is left alone on failure.
bool ParsePictureKind(const std::string& value, bool dataFile, AutoSaveKind& kind, std::string& error) {
  if (value == "chart") {
    kind = AutoSaveKind::Chart;
  } else if (value == "orv" && dataFile) {
    kind = AutoSaveKind::DataFile;
  } else if (value == "bmp") {
    kind = AutoSaveKind::Bitmap;
  } else if (value == "jpg") {
    kind = AutoSaveKind::Jpeg;
  } else if (value == "png") {
    kind = AutoSaveKind::Png;
  } else {
    error = std::string("--format wants chart, ") + (dataFile ? "orv, " : "") + "png, jpg or bmp, not \"" + value +
            "\"" + (dataFile ? "." : " (--orv adds the data file).");
    return false;
  }
  return true;
}

bool SettlePictureKind(bool formatGiven, const std::string& exportOption, bool keepAll, AutoSaveKind& kind,
                       std::string& error) {
  // A size or a turn asks for the export pictures; the chart has its own size and is upright.
  if (!exportOption.empty() && !formatGiven) kind = AutoSaveKind::Png;
  if (!exportOption.empty() && (kind == AutoSaveKind::DataFile || kind == AutoSaveKind::Chart)) {
    error = exportOption + " applies to the export pictures only: --format png, jpg or bmp.";
    return false;
  }
  if (keepAll && kind != AutoSaveKind::Chart) {
    error = "--keep-all applies to the chart pictures only (the default, or --format chart).";
    return false;
  }
  return true;
}

// Writes over the options passed in without resetting them, and appends to Inputs, so the caller
// should hand over a fresh object. The error must be empty on entry as well, because text in it
// after a robust option counts as a failure.
bool ParseDecodeOptions(const std::vector<std::string>& args, DecodeOptions& options, std::string& error) {
  bool onlyFiles = false;
  std::string pictureOption;  // the last option that only pictures take
  bool formatGiven = false;
  std::string udpOption;      // the last option that only UDP audio takes
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is standard input, not an option. An empty argument is kept as an input name too.
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      options.Inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      options.Help = true;
      continue;
    }
    if (arg == "--version") {
      options.Version = true;
      continue;
    }
    if (arg == "--manual") {
      options.Manual = true;
      continue;
    }
    if (arg == "--no-restart") {
      options.RestartSweep = false;
      continue;
    }
    if (ParseRobustOption(args, i, options, error)) {
      // The parser returns true for a bad value as well, so the error text decides between going
      // on and giving up.
      if (!error.empty()) return false;
      continue;
    }
    if (arg == "--turn") {
      options.Turned = true;
      // The option is remembered by name so that a later complaint can say which one does not fit
      // the format.
      pictureOption = arg;
      continue;
    }
    if (arg == "--keep-all") {
      options.KeepAll = true;
      continue;
    }

    // Options with a value: "--name value" or "--name=value".
    std::string name = arg;
    // Splits at the first "=", so a value may contain further ones. This form is for names with
    // two dashes; "-o=charts" stays whole and ends as an unknown option.
    std::string value;
    // Keeps "--lpm=" apart from "--lpm": the first has an empty value, which its branch refuses,
    // the second takes the next argument.
    bool haveValue = false;
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      haveValue = true;
    } else if (arg.rfind("-j", 0) == 0 && arg.size() > 2) {  // -j4
      // The short form drops two characters, so "-j4" becomes the name "-j" and the value "4".
      name = "-j";
      value = arg.substr(2);
      haveValue = true;
    }
    // Together with IsRunOption this is the full set of options with a value. A name listed here
    // without a branch below would be accepted and its value silently dropped.
    static const char* const kValued[] = {"-o",         "--lpm",          "--sync-ms",       "--sync-level",
                                          "--sync-detect", "--lock-count", "--release-count", "--capture-range",
                                          "--tone-time",  "--format",     "--size"};
    bool known = IsRunOption(name);
    for (const char* v : kValued) known = known || name == v;
    if (!known) {
      // A switch written with a value, such as "--turn=1", ends here too, as the comparisons above
      // want the bare word. The message shows the whole argument.
      error = "Unknown option \"" + arg + "\".";
      return false;
    }
    if (!haveValue) {
      if (i + 1 >= args.size()) {
        error = "Option " + name + " needs a value.";
        return false;
      }
      value = args[++i];
    }

    // Drops the two dashes for ParseRanged. Known names have at least two characters, so the cut
    // is within bounds; "-o" and "-j" give an empty text that is not used.
    const std::string bare = name.substr(2);
    // Only noted here, because --udp itself may still follow further on.
    if (name == "--udp-rate" || name == "--udp-timeout") udpOption = name;
    if (IsRunOption(name)) {
      if (!ParseRunOption(name, value, options, error)) return false;
    } else if (name == "-o") {
      if (value.empty()) {
        error = "Option -o needs a folder.";
        return false;
      }
      options.OutputFolder = value;
    } else if (name == "--lpm") {
      // Compared as text, so "0120" is refused although it is the same number.
      if (value != "120" && value != "60") {
        error = "--lpm wants 120 or 60, not \"" + value + "\".";
        return false;
      }
      options.LinesPerMinute = value == "120" ? 120 : 60;
    } else if (name == "--sync-ms") {
      int ms = 0;
      // The lookup serves as the test for an allowed length. Its index is not kept; the options
      // hold milliseconds. The message repeats the table by hand and has to follow it.
      if (!ParseInt(value, ms) || SyncLengthIndexForMs(ms) < 0) {
        error = "--sync-ms wants one of 8, 10, 15, 20, 25, 30, 35, 40, 45, 50, not \"" + value + "\".";
        return false;
      }
      options.SyncMs = ms;
    } else if (name == "--sync-detect") {
      // Each word is another spelling of one number, and the number is what gets stored: "normal"
      // and "30" both give 30.
      if (value == "strict" || value == "10") {
        options.SyncDetect = 10;
      } else if (value == "normal" || value == "30") {
        options.SyncDetect = 30;
      } else if (value == "loose" || value == "50") {
        options.SyncDetect = 50;
      } else {
        error = "--sync-detect wants strict, normal or loose (10, 30 or 50), not \"" + value + "\".";
        return false;
      }
    } else if (name == "--sync-level") {
      if (!ParseRanged(bare, value, 10, 240, options.SyncLevel, error)) return false;
    } else if (name == "--lock-count") {
      if (!ParseRanged(bare, value, 1, 50, options.LockCount, error)) return false;
    } else if (name == "--release-count") {
      if (!ParseRanged(bare, value, 1, 50, options.ReleaseCount, error)) return false;
    } else if (name == "--capture-range") {
      if (!ParseRanged(bare, value, 10, 200, options.CaptureRange, error)) return false;
    } else if (name == "--tone-time") {
      if (!ParseRanged(bare, value, 0, 50, options.ToneTime, error)) return false;
    } else if (name == "--format") {
      // Noted because the stored format cannot show whether it was chosen or is the default, and
      // SettlePictureKind replaces it only in the second case.
      formatGiven = true;
      if (!ParsePictureKind(value, true, options.Format, error)) return false;
    } else if (name == "--size") {
      if (!ParseRanged(bare, value, 1, 3, options.PictureSize, error)) return false;
      pictureOption = name;
    }
  }
  // Help and version skip the combined checks, so "--help" works without a folder or a recording.
  // A bad argument found during the walk has already failed by now.
  if (options.Help || options.Version) return true;
  // Robust has its final value only after the walk, so "--ppm 5 --standard" and "--standard --ppm
  // 5" are both refused.
  if (options.HavePpm && !options.Robust) {
    error = "--ppm applies to the robust reception only, not to --standard.";
    return false;
  }
  // May also change the format, not just check it.
  if (!SettlePictureKind(formatGiven, pictureOption, options.KeepAll, options.Format, error)) return false;
  if (options.OutputFolder.empty()) {
    error = "No output folder: give one with -o DIR.";
    return false;
  }
  if (!udpOption.empty() && !options.Udp) {
    error = udpOption + " describes UDP audio: add --udp [HOST:]PORT.";
    return false;
  }
  // With this check and the next one, a successful parse that is not for help or version has
  // either UDP audio or at least one recording, never both.
  if (options.Udp && !options.Inputs.empty()) {
    error = "--udp decodes the audio arriving on the network; give no recordings with it.";
    return false;
  }
  if (options.Inputs.empty() && !options.Udp) {
    error = "No recording given to decode.";
    return false;
  }
  // Counts the stored inputs, so a "-" that came after "--" is included.
  const auto fromStdin = std::count(options.Inputs.begin(), options.Inputs.end(), std::string("-"));
  if (fromStdin > 1) {
    error = "Standard input (\"-\") can be read only once.";
    return false;
  }
  // With --udp there are no inputs and the count is 0, so a raw rate is refused there as well; UDP
  // audio has --udp-rate for this.
  if (options.RawRateHz > 0 && fromStdin == 0) {
    error = "--raw-rate describes standard input, but \"-\" is not among the recordings.";
    return false;
  }
  return true;
}

// Ranges, defaults and the list of sync lengths are typed into this text. A changed limit in the
// parser, such as the 256 for --jobs, has to be carried over here.
std::string DecodeUsage() {
  return "Usage: tarnwell-decode [options] -o DIR FILE...\n"
         "       tarnwell-decode [options] -o DIR --udp [HOST:]PORT\n"
         "Decodes radio-fax recordings (WAV, FLAC, Ogg; any rate and channel count) into\n"
         "pictures of the charts in DIR, named <recording>-001.png, -002, ...: each chart\n"
         "whole and upright, one row per line, as wide as its index of cooperation makes\n"
         "it (1809 for IOC 576, 905 for IOC 288), 8-bit grey, without the phasing lines\n"
         "and without what follows the stop signal.\n"
         "FILE \"-\" is standard input, decoded live as the audio arrives (from an SDR\n"
         "program or arecord): a WAV stream (any rate and channel count, 16/24/32-bit or\n"
         "float), or with --raw-rate headerless 16-bit little-endian mono samples. Each\n"
         "picture is written as soon as it ends; the run ends with the input.\n"
         "With --udp the audio arrives as UDP datagrams from an SDR program (gqrx,\n"
         "SDR++: raw 16-bit little-endian mono, port 7355), decoded live the same way;\n"
         "the run ends after --udp-timeout seconds without a datagram, or on a signal.\n"
         "\n"
         "By default the start and stop signals start and stop each picture, heard as\n"
         "black/white swings or plain tones (300, 450 and 675 Hz, the receiver up to\n"
         "100 Hz off), and the robust reception measures drum speed (60, 90, 120 or\n"
         "240 lpm), line start and clock from the phasing lines, the sync bars and the\n"
         "picture itself. The clock comes from the phasing lines (the picture refines it\n"
         "only within their uncertainty), else the sync bars, else the picture where its\n"
         "upright edges agree (hatching and slanted fronts never set it), else the\n"
         "nominal rate stands; it is printed with its uncertainty and source.\n"
         "  --manual              sweep from the start of the recording; a picture ends\n"
         "                        at the right edge of the sweep or the end of the input\n"
         "  --lpm 120|60          drum speed (default 120; the robust reception takes it\n"
         "                        from the phasing lines where there are any)\n"
         "  --sync-ms N           sync bar length: 8 10 15 20 25 30 35 40 45 50 (default 20)\n"
         "  --sync-level N        black/white threshold of the sync search, 10..240 (default 20)\n"
         "  --sync-detect MODE    strict, normal or loose (or 10, 30, 50; default normal)\n"
         "  --lock-count N        detections that lock the sync, 1..50 (default 5)\n"
         "  --release-count N     misses that release a locked sync, 1..50 (default 10)\n"
         "  --capture-range N     sync capture range in line points, 10..200 (default 20)\n"
         "  --tone-time N         start/stop signal detection time in 0.1 s, 0..50 (default 20)\n"
         "  --no-restart          stop at the right edge of the sweep instead of going on\n"
         "                        into a new picture\n"
         "  --standard            the standard reception chain instead of the robust one:\n"
         "                        the line start from the sync bar, swings only\n"
         "  --robust              the robust reception (the default); prints the clock\n"
         "                        offset it measured, its uncertainty and its source\n"
         "  --ppm X               the transmitter's clock offset in ppm (+ for lines too\n"
         "                        short), used instead of any measured one; -1000..1000\n"
         "  --keep-all            keep the phasing lines and what follows the stop signal\n"
         "  --format F            chart (the default above), orv (the received-data file\n"
         "                        of the tarnwell program), or png, jpg or bmp: the export\n"
         "                        pictures of the program, sized by --size, on their side\n"
         "                        unless --turn\n"
         "  --size 1|2|3          export picture size: 1 = 760x500, 2 = 1140x750,\n"
         "                        3 = 2280x1500 for a whole chart, fewer columns for fewer\n"
         "                        lines (default 1); without --format it means png\n"
         "  --turn                turn the export picture a quarter turn clockwise: the\n"
         "                        first line at the top; without --format it means png\n"
         "  -o DIR                existing folder for the pictures\n"
         "  -j, --jobs N          recordings decoded at once, one per thread, 1..256\n"
         "                        (default: the number of processor cores); the lines\n"
         "                        of each recording still come together, in order\n"
         "  --raw-rate HZ         standard input is raw 16-bit little-endian mono at HZ\n"
         "                        (1000..384000) instead of a WAV stream\n"
         "  --names time|number   name pictures by local date and time (YYYYMMDDhhmm) or\n"
         "                        <recording>-NNN (default: number; time for \"-\" and --udp)\n"
         "  --udp [HOST:]PORT     decode UDP audio arriving on PORT (1..65535), on every\n"
         "                        local address or HOST's, instead of recordings\n"
         "  --udp-rate HZ         sample rate of the UDP audio, 1000..384000 (default 48000)\n"
         "  --udp-timeout S       end after S seconds without a datagram, 0..86400 (default\n"
         "                        0: only a signal ends the run)\n"
         "  -h, --help            this text\n"
         "  --version             the version and licence\n"
         "\n"
         "Prints one line per picture (file, lines, start and stop time in the recording)\n"
         "and a summary. Exit status: 0 all decoded, 1 a recording could not be read or a\n"
         "picture could not be saved, 2 bad command line or output folder.\n";
}

}  // namespace tarnwell
