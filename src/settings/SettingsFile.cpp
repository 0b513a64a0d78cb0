// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsFile.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "files/FileWriter.h"
#include "files/PlainFile.h"
#include "settings/IniText.h"
#include "picture/UiText.h"

namespace tarnwell {
namespace fs = std::filesystem;

namespace {

// A settings file is a few hundred bytes; anything past this is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// Signed decimal, or hexadecimal after "0x"/"0X" when three or more
// characters long. Nothing else, and nothing outside 32 bits, is a number.
std::optional<std::int32_t> ParseInteger(std::string_view text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  int base = 10;
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    first += 2;
    base = 16;
  } else if (!text.empty() && text[0] == '+') {
    ++first;  // from_chars takes '-' but not '+'
  }
  // One sign at most, and none after "0x".
  if (first == last || (first != text.data() && (*first == '-' || *first == '+'))) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value, base);
  if (ec != std::errc{} || end != last) return std::nullopt;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::int32_t ReadInteger(const IniText& ini, std::string_view section, std::string_view key, std::int32_t fallback) {
  const auto text = ini.Value(section, key);
  if (!text) return fallback;
  return ParseInteger(*text).value_or(fallback);
}

bool UsableFolder(std::string_view folder) {
  if (folder.size() > kMaxFolderBytes) return false;
  for (unsigned char c : folder)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// One line of printable text, of a size a settings file holds.
bool UsableText(std::string_view text) { return UsableFolder(text); }

// Source names and UDP addresses are short; a long or broken one is no
// name that the sound server or the network would know.
constexpr std::size_t kMaxNameBytes = 512;
bool UsableName(std::string_view name) { return name.size() <= kMaxNameBytes && UsableFolder(name); }

bool UsableUdpAddress(const std::string& address) {
  std::string host;
  int port = 0;
  std::string error;
  return UsableName(address) && SplitUdpAddress(address, host, port, error);
}

// Out-of-range selections are no item of their combo box; they fall back to
// the defaults ("120 rpm", "20 msec") so the sync window stays positive. The
// other values are held inside the ranges the detail settings offer: a
// capture range of 400 million points would make every line's search take
// seconds, and the largest integers overflow the line assembler.
void RepairSelections(StoredSettings& s) {
  const StoredSettings defaults;
  if (s.RpmIndex < 0 || s.RpmIndex > 1) s.RpmIndex = defaults.RpmIndex;
  if (s.SyncLengthIndex < 0 || s.SyncLengthIndex > 9) s.SyncLengthIndex = defaults.SyncLengthIndex;
  s.SyncLevelThreshold = HeldIn(s.SyncLevelThreshold, kSyncLevelThresholdRange);
  s.SyncDetectLimit = HeldIn(s.SyncDetectLimit, kSyncDetectLimitRange);
  s.LockCount = HeldIn(s.LockCount, kLockCountRange);
  s.FullLockReleaseCount = HeldIn(s.FullLockReleaseCount, kFullLockReleaseCountRange);
  s.SyncCaptureRange = HeldIn(s.SyncCaptureRange, kSyncCaptureRangeRange);
  s.ToneDetectTime = HeldIn(s.ToneDetectTime, kToneDetectTimeRange);
  s.UdpRateHz = HeldIn(s.UdpRateHz, kUdpRateRange);
  // A port outside 1..65535 is no nearby port but a mistake: the usual one.
  if (s.RigPort < 1 || s.RigPort > 65535) s.RigPort = defaults.RigPort;
  if (s.WaveDeviceIndex < 0) s.WaveDeviceIndex = defaults.WaveDeviceIndex;
}

std::string SystemReason(int error) { return std::strerror(error); }

// An installed program (its bin folder beside a share/applications folder
// holding its desktop entry) keeps settings per user: its folder may well be
// writable, as /usr/bin is for root, but a program must not write there.
bool InstalledLayout(const fs::path& exe) {
  const fs::path folder = exe.parent_path();
  if (folder.filename() != "bin") return false;
  std::error_code ec;
  return fs::exists(folder.parent_path() / "share" / "applications" / (exe.stem().string() + ".desktop"), ec);
}

}  // namespace

SettingsEnvironment CurrentSettingsEnvironment() {
  SettingsEnvironment env;
  if (const char* v = std::getenv("XDG_CONFIG_HOME")) env.XdgConfigHome = v;
  if (const char* v = std::getenv("HOME")) env.Home = v;
  return env;
}

std::string SettingsPath(const std::string& exePath, const SettingsEnvironment& env) {
  fs::path beside(exePath.empty() ? std::string("tarnwell") : exePath);
  if (!beside.has_filename()) beside /= "tarnwell";
  beside.replace_extension(".ini");
  std::error_code ec;
  if (!InstalledLayout(fs::path(exePath))) {
    if (fs::exists(beside, ec)) return beside.string();
    const fs::path folder = beside.has_parent_path() ? beside.parent_path() : fs::path(".");
    if (fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK) == 0) return beside.string();
  }

  fs::path config;
  if (!env.XdgConfigHome.empty() && fs::path(env.XdgConfigHome).is_absolute())
    config = env.XdgConfigHome;
  else if (!env.Home.empty())
    config = fs::path(env.Home) / ".config";
  else
    return beside.string();  // nowhere better; saving will report the failure
  return (config / "tarnwell" / beside.filename()).string();
}

std::string SettingsPathForThisProgram() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return SettingsPath(ec ? std::string() : exe.string(), CurrentSettingsEnvironment());
}

StoredSettings ParseSettings(const std::string& text) {
  const IniText ini = IniText::Parse(text);
  const StoredSettings d;
  StoredSettings s;
  if (const auto folder = ini.Value("Dir", "DirName"); folder && UsableFolder(*folder)) s.WorkFolder = *folder;
  s.SyncLevelThreshold = ReadInteger(ini, "Sync", "Sync2Thre", d.SyncLevelThreshold);
  s.FullLockReleaseCount = ReadInteger(ini, "Sync", "LReSycn", d.FullLockReleaseCount);
  s.LockCount = ReadInteger(ini, "Sync", "RReSycn", d.LockCount);
  s.SyncDetectLimit = ReadInteger(ini, "Sync", "SyncThre", d.SyncDetectLimit);
  s.SyncCaptureRange = ReadInteger(ini, "Sync", "SyncWidth", d.SyncCaptureRange);
  s.ToneDetectTime = ReadInteger(ini, "Det", "DetTime", d.ToneDetectTime);
  s.RpmIndex = ReadInteger(ini, "Set", "rpm", d.RpmIndex);
  s.SyncLengthIndex = ReadInteger(ini, "Set", "syn", d.SyncLengthIndex);
  s.WaveDeviceIndex = ReadInteger(ini, "Wave", "WaveDev", d.WaveDeviceIndex);
  s.FormX = ReadInteger(ini, "Form", "FormX", d.FormX);
  s.FormY = ReadInteger(ini, "Form", "FormY", d.FormY);
  s.RestartSweepAtEnd = ReadInteger(ini, "Set", "CycleGet", d.RestartSweepAtEnd ? 1 : 0) != 0;
  // The robust mode is the default: off only where the file says so.
  s.RobustReception = ReadInteger(ini, "Set", "RobustRx", d.RobustReception ? 1 : 0) != 0;
  if (const auto name = ini.Value("Wave", "Source"); name && UsableName(*name)) s.SourceName = *name;
  s.UdpInput = ReadInteger(ini, "Wave", "Udp", 0) == 1;
  if (const auto address = ini.Value("Wave", "UdpAddress"); address && UsableUdpAddress(*address))
    s.UdpAddress = *address;
  s.UdpRateHz = ReadInteger(ini, "Wave", "UdpRate", d.UdpRateHz);
  if (const auto file = ini.Value("Schedule", "File"); file && UsableFolder(*file)) s.ScheduleFile = *file;
  if (const auto stations = ini.Value("Schedule", "Stations"); stations && UsableText(*stations))
    s.ScheduleStations = *stations;
  if (const auto host = ini.Value("Schedule", "RigHost"); host && UsableText(*host)) s.RigHost = *host;
  s.RigPort = ReadInteger(ini, "Schedule", "RigPort", d.RigPort);
  s.FollowSchedule = ReadInteger(ini, "Schedule", "Follow", 0) == 1;
  RepairSelections(s);
  return s;
}

StoredSettings LoadSettings(const std::string& path) {
  // A FIFO or a device in the file's place gives the defaults at once.
  std::string reason;
  std::FILE* in = OpenPlainStream(path, reason);
  if (in == nullptr) return StoredSettings{};
  std::string text(kMaxFileBytes, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), in));
  std::fclose(in);
  return ParseSettings(text);
}

std::string FormatSettings(const StoredSettings& v) {
  IniText ini;
  ini.Set("Dir", "DirName", UsableFolder(v.WorkFolder) ? v.WorkFolder : std::string());
  ini.Set("Sync", "Sync2Thre", std::to_string(v.SyncLevelThreshold));
  ini.Set("Sync", "LReSycn", std::to_string(v.FullLockReleaseCount));
  ini.Set("Sync", "RReSycn", std::to_string(v.LockCount));
  ini.Set("Sync", "SyncThre", std::to_string(v.SyncDetectLimit));
  ini.Set("Sync", "SyncWidth", std::to_string(v.SyncCaptureRange));
  ini.Set("Det", "DetTime", std::to_string(v.ToneDetectTime));
  ini.Set("Set", "rpm", std::to_string(v.RpmIndex));
  ini.Set("Set", "syn", std::to_string(v.SyncLengthIndex));
  ini.Set("Wave", "WaveDev", std::to_string(v.WaveDeviceIndex));
  ini.Set("Form", "FormX", std::to_string(v.FormX));
  ini.Set("Form", "FormY", std::to_string(v.FormY));
  ini.Set("Set", "CycleGet", v.RestartSweepAtEnd ? "1" : "0");
  ini.Set("Set", "RobustRx", v.RobustReception ? "1" : "0");
  ini.Set("Wave", "Source", UsableName(v.SourceName) ? v.SourceName : std::string());
  ini.Set("Wave", "Udp", v.UdpInput ? "1" : "0");
  ini.Set("Wave", "UdpAddress", UsableUdpAddress(v.UdpAddress) ? v.UdpAddress : std::string());
  ini.Set("Wave", "UdpRate", std::to_string(v.UdpRateHz));
  ini.Set("Schedule", "File", UsableFolder(v.ScheduleFile) ? v.ScheduleFile : std::string());
  ini.Set("Schedule", "Stations", UsableText(v.ScheduleStations) ? v.ScheduleStations : std::string());
  ini.Set("Schedule", "RigHost", UsableText(v.RigHost) ? v.RigHost : std::string());
  ini.Set("Schedule", "RigPort", std::to_string(v.RigPort));
  ini.Set("Schedule", "Follow", v.FollowSchedule ? "1" : "0");
  return ini.Format();
}

SettingsSaveResult SaveSettings(const std::string& path, const StoredSettings& values) {
  SettingsSaveResult result;
  result.Path = path;
  auto fail = [&](const std::string& reason) {
    result.Ok = false;
    result.Reason = reason;
    return result;
  };

  std::error_code ec;
  fs::path target(path);
  // Replace the file a link points at, not the link.
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::create_directories(folder, ec);
  if (ec) return fail(SystemReason(ec.value()));

  FileWriter writer;
  const std::string text = FormatSettings(values);
  if (!writer.Open(target.string())) return fail(writer.Reason());
  std::fwrite(text.data(), 1, text.size(), writer.Stream());
  if (!writer.Commit()) return fail(writer.Reason());
  return result;
}

std::string SaveErrorText(const SettingsSaveResult& result) {
  return UiText::tr("設定ファイルを保存できませんでした。") + "\n" + result.Path + "\n(" + result.Reason + ")";
}

void ApplySettings(const StoredSettings& values, ReceptionSettings& settings, std::string& workFolder) {
  StoredSettings v = values;
  RepairSelections(v);
  workFolder = v.WorkFolder;
  settings.SyncLevelThreshold = v.SyncLevelThreshold;
  settings.FullLockReleaseCount = v.FullLockReleaseCount;
  settings.LockCount = v.LockCount;
  settings.SyncDetectLimit = v.SyncDetectLimit;
  settings.SyncCaptureRange = v.SyncCaptureRange;
  settings.ToneDetectTime = v.ToneDetectTime;
  settings.RpmIndex = v.RpmIndex;
  settings.SyncLengthIndex = v.SyncLengthIndex;
  settings.WaveDeviceIndex = v.WaveDeviceIndex;
  settings.RestartSweepAtEnd = v.RestartSweepAtEnd;
  settings.RobustReception = v.RobustReception;
  // UDP wins over a source name: it was chosen last when both are stored.
  settings.Input = InputChoice{};
  settings.Input.Kind = v.UdpInput ? InputKind::Udp : v.SourceName.empty() ? InputKind::Standard : InputKind::Source;
  settings.Input.SourceName = v.SourceName;
  settings.Input.UdpAddress = v.UdpAddress;
  settings.Input.UdpRateHz = v.UdpRateHz;
  HoldInOfferedRanges(settings);
}

StoredSettings CollectSettings(const ReceptionSettings& settings, const std::string& workFolder,
                               std::int32_t formX, std::int32_t formY) {
  StoredSettings v;
  v.WorkFolder = workFolder;
  v.SyncLevelThreshold = settings.SyncLevelThreshold;
  v.FullLockReleaseCount = settings.FullLockReleaseCount;
  v.LockCount = settings.LockCount;
  v.SyncDetectLimit = settings.SyncDetectLimit;
  v.SyncCaptureRange = settings.SyncCaptureRange;
  v.ToneDetectTime = settings.ToneDetectTime;
  v.RpmIndex = settings.RpmIndex;
  v.SyncLengthIndex = settings.SyncLengthIndex;
  v.WaveDeviceIndex = settings.WaveDeviceIndex;
  v.FormX = formX;
  v.FormY = formY;
  v.RestartSweepAtEnd = settings.RestartSweepAtEnd;
  v.RobustReception = settings.RobustReception;
  v.SourceName = settings.Input.Kind == InputKind::Source ? settings.Input.SourceName : std::string();
  v.UdpInput = settings.Input.Kind == InputKind::Udp;
  v.UdpAddress = settings.Input.UdpAddress;
  v.UdpRateHz = settings.Input.UdpRateHz;
  return v;
}

}  // namespace tarnwell
