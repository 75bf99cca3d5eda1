// The unattended mode's settings file: driver, board, channels, rate, cut
// value and stop condition of the one recording that a run started with
// "/c <file>" makes, read with the settings library's object. What is read
// and every failure go to the unattended-mode log "AutoLog.txt".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IQorSimpleConfig;

namespace strommel {

// The most channel entries a settings file may ask for.
inline constexpr std::int32_t kMaxAutoChannels = 1024;

struct S_AutoSettings {
  std::string driverName;
  std::int32_t baseNumber = 1;
  std::string fileName;
  std::int32_t channelCount = 1;
  std::vector<std::int32_t> channelNumbers;  // channelCount entries
  std::vector<std::int32_t> channelGains;
  double frequency = 1000.0;
  std::int32_t cutMode = 0;
  std::int32_t workMode = 0;  // 0 manual, 1 time, 2 size
  double timeNeed = 10.0;     // seconds
  std::uint64_t sizeNeed = 0;  // bytes
  std::int32_t boardMode = 0;  // bits: 0 differential, 1 external start, 2 packet mode, 3 external clock
  double packetFrequency = 0.0;
  bool fileNameGiven = false;
};

// The unattended-mode log's name in `folder` ("AutoLog.txt"); the debug log
// is the same name ending in "dbg".
std::string AutoLogPath(const std::string& folder);
std::string AutoDebugLogPath(const std::string& logPath);

// Opens the unattended-mode log in `logFolder` (created when missing; a log
// held by another run stays closed and the reading goes on), writes the start
// lines and reads the file at `path` (null: no path given) into `settings`.
// "DebugMode" opens and enables the debug log beside it with the version
// text. False, with the reason in the log, when the file cannot be used;
// false without a log when there is no log folder.
bool LoadAutoSettings(IQorSimpleConfig* config, const char* path, const std::string& logFolder,
                      const std::string& versionText, S_AutoSettings& settings);

// The local time as the logs show it: "hh:mm:ss" and "dd.mm.yyyy" parted by
// `between`.
std::string LogClock(const char* between);

}  // namespace strommel
