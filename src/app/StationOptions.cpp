// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StationOptions.h"

#include <charconv>

#include "app/DecodeOptions.h"

namespace tarnwell {

namespace {

// Succeeds only when the number uses up the whole text: "48000" passes, while "48k" stops at the k
// and fails, as do an empty text, a leading space or plus sign, and a number too large for int. A
// false return can still have changed `value` ("48k" leaves 48 there), so callers must give up on
// false.
bool ParseInt(const std::string& text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Same whole-text rule as ParseInt, with a point as the decimal sign whatever the locale. Zero is
// refused because a Khz of 0 means that no frequency was given; the two comparisons also refuse
// "nan" and "inf", which from_chars accepts.
bool ParseKhz(const std::string& text, double& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && value > 0 && value < 1e7;
}

}  // namespace

// Works in two stages: the loop takes the arguments one by one and checks each value alone, then
// the code after it checks how the options fit together, so their order on the command line does
// not matter. The first problem ends parsing with one sentence in `error`, and `o` is then partly
// filled and not to be used.
bool ParseStationOptions(const std::vector<std::string>& args, StationOptions& o, std::string& error) {
  std::vector<std::string> inputs;
  bool udpRateGiven = false;
  bool formatGiven = false;
  std::string exportOption;  // the last option that only the export pictures take
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" names standard input and so is not an option. An empty argument also lands here,
    // which keeps arg[0] below from being reached without a character; the check of the inputs
    // after the loop refuses it.
    if (arg == "-" || arg.empty() || arg[0] != '-') {
      inputs.push_back(arg);
      continue;
    }
    // Does not end the loop: the remaining arguments are still parsed, so "--help --bogus" reports
    // the unknown option instead of printing the help.
    if (arg == "-h" || arg == "--help") {
      o.Help = true;
      continue;
    }
    if (arg == "--version") {
      o.Version = true;
      continue;
    }
    if (arg == "--list") {
      o.List = true;
      continue;
    }
    if (arg == "--orv") {
      o.DataFile = true;
      continue;
    }
    if (arg == "--turn") {
      o.Turned = true;
      // Remembered for SettlePictureKind, which runs after the loop, when it is known whether
      // --format was given as well.
      exportOption = arg;
      continue;
    }
    if (arg == "--keep-all") {
      o.KeepAll = true;
      continue;
    }
    if (arg == "--robust" || arg == "--standard") {
      // Both spellings set the same field, so the last one on the command line wins.
      o.Robust = arg == "--robust";
      continue;
    }
    std::string name = arg, value;
    bool haveValue = false;
    // Splits "--name=value" at the first '=', so "--station=a=b" gives the value "a=b".
    // Single-dash options are not split: "-o=charts" stays whole and is reported as unknown, while
    // "-o charts" works.
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      haveValue = true;
    }
    // The options that take a value. Each name needs a branch in the chain below as well; a name
    // found only here would be accepted and its value dropped without a word. Flags are matched
    // whole further up, so "--list=1" finds no entry here and is an unknown option.
    static const char* const kValued[] = {"--schedule", "--at",   "--next",  "--station",  "--khz",
                                          "--rig",      "-o",     "--raw-rate", "--size",   "--lpm",
                                          "--device",   "--udp",  "--udp-rate", "--format"};
    bool known = false;
    for (const char* v : kValued) known = known || name == v;
    if (!known) {
      error = "Unknown option \"" + arg + "\".";
      return false;
    }
    if (!haveValue) {
      // The next argument is taken as the value whatever it looks like: "--station --list" looks
      // for stations with "--list" in their name. Only the end of the command line counts as a
      // missing value; an empty one is left to the branches and the later checks.
      if (i + 1 >= args.size()) {
        error = "Option " + name + " needs a value.";
        return false;
      }
      // Moving `i` on keeps the loop from reading the value again as an option or input.
      value = args[++i];
    }
    if (name == "--schedule") {
      o.SchedulePath = value;
    } else if (name == "--at") {
      const auto at = ParseUtc(value);
      if (!at) {
        error = "--at wants a UTC time as \"YYYY-MM-DD HH:MM\" or \"YYYY-MM-DD HH:MM:SS\", not \"" + value + "\".";
        return false;
      }
      // A separate flag, because At is 0 by default and its value alone does not tell whether a
      // time was given.
      o.HaveAt = true;
      o.At = *at;
    } else if (name == "--next") {
      // The lower bound also matters to the listing, which converts Next to an unsigned size: a
      // negative count would become a huge one.
      if (!ParseInt(value, o.Next) || o.Next < 1 || o.Next > 10000) {
        error = "--next wants a whole number from 1 to 10000, not \"" + value + "\".";
        return false;
      }
    } else if (name == "--station") {
      // An empty text is let through here: --list then shows every station, and following a
      // schedule refuses it after the loop.
      o.StationText = value;
    } else if (name == "--khz") {
      if (!ParseKhz(value, o.Khz)) {
        error = "--khz wants a frequency in kHz, as 7880 or 13882.5, not \"" + value + "\".";
        return false;
      }
    } else if (name == "--rig") {
      std::string why;
      if (!ParseRigAddress(value, o.Rig, why)) {
        error = "--rig: " + why;
        return false;
      }
      o.HaveRig = true;
    } else if (name == "-o") {
      o.OutputFolder = value;
    } else if (name == "--raw-rate") {
      // The range keeps out 0, which stands for "not given" in the check of --raw-rate against the
      // input below.
      if (!ParseInt(value, o.RawRateHz) || o.RawRateHz < 1000 || o.RawRateHz > 384000) {
        error = "--raw-rate wants a whole number from 1000 to 384000, not \"" + value + "\".";
        return false;
      }
    } else if (name == "--device") {
      // An empty Device means the default source, so an empty name would quietly select that one.
      if (value.empty()) {
        error = "--device wants the name of a sound-server source (tarnwell --list-devices lists them).";
        return false;
      }
      o.Device = value;
    } else if (name == "--udp") {
      std::string host, reason;
      int port = 0;
      // Splitting serves only to check the address now and to get the reason for a refusal. The
      // host and port found are dropped, and the text is kept as typed for the UDP receiver.
      if (value.empty() || !SplitUdpAddress(value, host, port, reason)) {
        error = "--udp wants [HOST:]PORT: " + (value.empty() ? std::string("the port is missing.") : reason);
        return false;
      }
      o.Udp = true;
      o.UdpAddress = value;
    } else if (name == "--udp-rate") {
      if (!ParseInt(value, o.UdpRateHz) || o.UdpRateHz < kMinUdpRateHz || o.UdpRateHz > kMaxUdpRateHz) {
        error = "--udp-rate wants a whole number from " + std::to_string(kMinUdpRateHz) + " to " +
                std::to_string(kMaxUdpRateHz) + ", not \"" + value + "\".";
        return false;
      }
      // UdpRateHz starts with a usable default, so its value cannot show whether the option was
      // given; the check after the loop needs this flag.
      udpRateGiven = true;
    } else if (name == "--size") {
      if (!ParseInt(value, o.PictureSize) || o.PictureSize < 1 || o.PictureSize > 3) {
        error = "--size wants 1, 2 or 3, not \"" + value + "\".";
        return false;
      }
      exportOption = name;
    } else if (name == "--format") {
      formatGiven = true;
      if (!ParsePictureKind(value, false, o.Format, error)) return false;
    } else if (name == "--lpm") {
      // Compared as text, so "0120" or "120.0" is refused although the number would fit.
      if (value != "120" && value != "60") {
        error = "--lpm wants 120 or 60, not \"" + value + "\".";
        return false;
      }
      o.LinesPerMinute = value == "120" ? 120 : 60;
    }
  }
  // Comes before the checks of the whole command line, so that --help or --version works without a
  // schedule, station or folder.
  if (o.Help || o.Version) return true;
  // May change Format: --size or --turn without --format selects png. It therefore has to run once
  // the loop has seen all the options, and it fills `error` itself when they do not go together.
  if (!SettlePictureKind(formatGiven, exportOption, o.KeepAll, o.Format, error)) return false;
  if (o.SchedulePath.empty()) {
    error = "No schedule: give the schedule file with --schedule FILE.";
    return false;
  }
  // Returns before the station and folder are asked for, since a listing needs neither. Options
  // that only matter for following a schedule are refused here when they name an input, a folder
  // or a receiver.
  if (o.List) {
    if (!inputs.empty() || !o.OutputFolder.empty() || o.HaveRig || !o.Device.empty() || o.Udp) {
      error = "--list only prints the schedule: it takes no input, -o or --rig.";
      return false;
    }
    return true;
  }
  if (o.StationText.empty()) {
    error = "No station to follow: give part of its name with --station TEXT (--list shows the schedule).";
    return false;
  }
  if (o.OutputFolder.empty()) {
    error = "No output folder: give one with -o DIR.";
    return false;
  }
  if (inputs.size() > 1) {
    error = "One input only: \"-\" for standard input, or none for the sound server or --udp.";
    return false;
  }
  // An input that gets past this point is "-", so Input is either "-" or empty, and main tells
  // standard input from live audio by that.
  if (inputs.size() == 1) {
    if (inputs[0] != "-") {
      error = "The input is \"-\" (standard input), not \"" + inputs[0] +
              "\"; to decode recordings use tarnwell-decode, or pipe them in.";
      return false;
    }
    o.Input = "-";
  }
  // Counts the chosen inputs: "- --udp 7355" gives 1 + 0 + 1 = 2 and is refused. A sum of 0 is
  // fine and means the sound server's default source.
  if (static_cast<int>(!o.Input.empty()) + static_cast<int>(!o.Device.empty()) + static_cast<int>(o.Udp) > 1) {
    error = "\"-\", --device and --udp each choose the input; give one of them.";
    return false;
  }
  // Only standard input can be headerless; the other sources do not read RawRateHz, so the option
  // would have no effect there.
  if (o.RawRateHz > 0 && o.Input != "-") {
    error = "--raw-rate describes standard input, but the input is not \"-\".";
    return false;
  }
  if (udpRateGiven && !o.Udp) {
    error = "--udp-rate describes UDP audio: add --udp [HOST:]PORT.";
    return false;
  }
  return true;
}

std::string StationUsage() {
  // Printed as it stands, not as a format string, so a percent sign would need no doubling. The
  // ranges and defaults are typed out by hand here: a change to a limit in the parser, to the UDP
  // rate constants or to a default in StationOptions has to be made in this text too.
  return "Usage: tarnwell-station --schedule FILE --list [--at TIME] [--next N] [--station TEXT]\n"
         "       tarnwell-station --schedule FILE --station TEXT [--khz F] [--rig HOST:PORT]\n"
         "                        -o DIR [options] [- | --device NAME | --udp [HOST:]PORT]\n"
         "A weather-chart station: follows a weather-fax broadcast schedule, tunes the\n"
         "receiver through the rigctl protocol a minute before each transmission of the\n"
         "chosen stations, receives the charts from audio and writes each as a PNG named\n"
         "YYYYMMDD_HHMMZ_<station>_<contents> (UTC; the time only outside any slot), with\n"
         "a page of the received charts, DIR/index.html. The audio comes from the sound\n"
         "server's default source unless one of the inputs below is given.\n"
         "\n"
         "  --schedule FILE       the schedule (XML, root element OCPNWeatherFaxSchedules)\n"
         "  --list                print the next transmissions, one a line: UTC start\n"
         "                        (YYYY-MM-DD HH:MM), station, contents, frequencies in\n"
         "                        kHz, separated by a TAB\n"
         "  --next N              how many --list prints (default 10)\n"
         "  --station TEXT        the stations whose name holds TEXT (any letter case)\n"
         "  --at TIME             the clock starts at TIME, \"YYYY-MM-DD HH:MM[:SS]\" UTC, and\n"
         "                        runs with the audio (a recording plays as if live);\n"
         "                        default: the system clock\n"
         "  --khz F               receive on F kHz, taking only the transmissions sent on it\n"
         "                        (default: each on the first frequency of its group)\n"
         "  --rig HOST:PORT       the receiver's rigctl server (rigctld, an SDR program):\n"
         "                        set to USB, dial F - 1.9 kHz, one minute before each\n"
         "                        transmission; failures are reported, never fatal\n"
         "  -o DIR                existing folder for the pictures and index.html\n"
         "  -                     read standard input (a WAV stream, or with --raw-rate\n"
         "                        headerless 16-bit little-endian mono)\n"
         "  --raw-rate HZ         standard input is raw samples at HZ (1000..384000)\n"
         "  --device NAME         record from the sound-server source NAME (tarnwell\n"
         "                        --list-devices names them; SDR program audio: the\n"
         "                        monitor of the device it plays to); while it is missing\n"
         "                        the default source is used and standard error says so\n"
         "  --udp [HOST:]PORT     receive UDP audio as SDR programs send it (raw 16-bit\n"
         "                        little-endian mono) on PORT (gqrx, SDR++: 7355), on\n"
         "                        every local address or HOST's; while none arrives the\n"
         "                        station waits\n"
         "  --udp-rate HZ         sample rate of the UDP audio, 1000..384000 (default 48000)\n"
         "  --orv                 also write the received-data file (.orv) of each picture\n"
         "  --keep-all            keep the phasing lines and what follows the stop signal\n"
         "  --format F            chart (the default: each chart whole, upright, one row\n"
         "                        per line, 1809 wide for IOC 576 and 905 for IOC 288,\n"
         "                        8-bit grey PNG, without phasing lines and what follows\n"
         "                        the stop), or png, jpg or bmp: the export pictures of\n"
         "                        the tarnwell program, sized by --size, on their side\n"
         "                        unless --turn\n"
         "  --size 1|2|3          export picture size: 1 = 760x500, 2 = 1140x750,\n"
         "                        3 = 2280x1500; without --format it means png\n"
         "  --turn                export pictures upright, the first line at the top;\n"
         "                        without --format it means png\n"
         "  --lpm 120|60          drum speed (default 120)\n"
         "  --standard            the standard reception chain instead of the robust one\n"
         "  --robust              the robust reception (the default): line period\n"
         "                        measured, start and stop tones found under fading\n"
         "  -h, --help            this text\n"
         "  --version             the version and licence\n"
         "\n"
         "Ends at the end of standard input, or on SIGTERM, SIGINT or SIGHUP after\n"
         "writing the picture being received. Exit status: 0 done, 1 the input could not\n"
         "be read or a picture not saved, 2 bad command line, schedule or output folder.\n";
}

}  // namespace tarnwell
