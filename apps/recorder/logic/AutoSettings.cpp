/*
 * Reads the settings of an unattended recording from an INI file into an S_AutoSettings and logs
 * what it took or why it gave up. LoadAutoSettings opens the console log first, so that later
 * refusals can be written there, then probes the file, loads it, and reads and checks the keys one
 * after another. Values that would make the run impossible end it with false, while some
 * out-of-range mode values are logged and replaced by 0. The path and clock helpers supply the log
 * names and the start line.
 */
#include "apps/recorder/logic/AutoSettings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/StopLimits.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinReplace.h"
#include "sdk/IQorSimpleConfig.h"

namespace strommel {

namespace {

constexpr const char* kSection = "Strommel";
constexpr const char* kChannels = "Channels";

}  // namespace

std::string AutoLogPath(const std::string& folder) { return folder + "/AutoLog.txt"; }

// Replaces the last three characters, whatever they are, so "/logs/AutoLog.txt" becomes
// "/logs/AutoLog.dbg". A path shorter than three characters has nothing to cut and gets "dbg"
// appended.
std::string AutoDebugLogPath(const std::string& logPath) {
  if (logPath.size() < 3) return logPath + "dbg";
  return logPath.substr(0, logPath.size() - 3) + "dbg";
}

std::string LogClock(const char* between) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  // The result goes into the local `t`, not into the static buffer that localtime shares between
  // threads.
  localtime_r(&now, &t);
  char text[64];
  // tm_mon counts from 0 and tm_year from 1900, hence the two additions. snprintf cuts the text to
  // 63 characters, so a long `between` shortens the result but cannot overrun the buffer.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d%s%02d.%02d.%04d", t.tm_hour, t.tm_min, t.tm_sec, between,
                t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  return text;
}

// Fills `s` as it goes, so after false it can hold a mixture of new and earlier values.
// fileNameGiven is set only at the very end and marks a complete read. Exceptions thrown by the
// steps below end in the handler at the bottom, which reports how far the reading came.
bool LoadAutoSettings(IQorSimpleConfig* config, const char* path, const std::string& logFolder,
                      const std::string& versionText, S_AutoSettings& s) {
  // Number of the step being run, raised ahead of each one. It serves only the message in the
  // catch handler, so a new step needs its own value to be told apart there.
  int block = 1;
  try {
    // The log.
    if (logFolder.empty()) return false;
    // A failure here does not end the run. The result is kept because a missing folder explains a
    // failed Open better than the error code of Open does.
    const bool folderMade = win32::EnsureFolder(logFolder);
    const std::string logPath = AutoLogPath(logFolder);
    if (!ProcessConsoleLog().Open(logPath)) {
      // The run goes on without its log; the user is told once.
      const int error = errno;
      // Tested from cause to symptom: the folder first, then the lock held by another run, and the
      // system's own text for the rest. The error code was copied beforehand because building
      // strings may change errno.
      const std::string reason = !folderMade ? "its folder cannot be made"
                                 : error == EWOULDBLOCK ? "another run of the program keeps it open"
                                                        : std::strerror(error);
      // The log itself is closed at this point, so stderr is the place left for the message.
      std::fprintf(stderr, "Strommel2: no log is kept: %s cannot be opened: %s\n", logPath.c_str(), reason.c_str());
    }
    block = 2;
    ConsoleLog("*****************************************************************");
    ConsoleLog("Console start at: %s", LogClock("  ").c_str());
    // The path.
    block = 3;
    // A null path and an empty one are told apart in the log, and both must be ruled out before
    // the path is opened or printed with %s.
    if (path == nullptr) {
      ConsoleLog("Invalid file name for autosettings: Path = NULL... Program aborted");
      return false;
    }
    if (path[0] == '\0') {
      ConsoleLog("Invalid file name for autosettings: Path[0] = 0... Program aborted");
      return false;
    }
    {
      // The probe never waits: a named pipe or a socket is refused at once.
      const int probe = win32::OpenSmallFile(path);
      // Opened only to learn whether the file can be read; the descriptor is closed again and the
      // settings object later opens the path by itself. That is why Load can still fail after a
      // good probe.
      if (probe < 0) {
        if (errno == ESPIPE) {
          ConsoleLog("Config file \"%s\" refused: %s... Program aborted", path, win32::ReadProblemText(ESPIPE).c_str());
        } else {
          ConsoleLog("Config file \"%s\" not founded... Program aborted", path);
        }
        return false;
      }
      ::close(probe);
      block = 4;
    }
    block = 5;
    // Thrown rather than returned, so that a null settings object is reported by the catch handler
    // with block number 5.
    if (config == nullptr) throw std::runtime_error("no settings object");
    // Drops keys of an earlier load, which could otherwise stand in for keys this file lacks.
    // errno is then zeroed so that a leftover EFBIG or ESPIPE is not taken for the reason of a
    // failing Load.
    config->Clear();
    // A file that the settings library refuses (no INI text) is said to be
    // refused: its keys would otherwise all read as absent.
    errno = 0;
    if (const std::uint32_t loaded = config->Load(path); loaded != 0) {
      // A file that cannot be read whole within the bound, or what turned
      // into a named pipe since the probe, says so.
      if (errno == EFBIG || errno == ESPIPE) {
        ConsoleLog("Config file \"%s\" refused: %s... Program aborted", path, win32::ReadProblemText(errno).c_str());
        return false;
      }
      ConsoleLog("Config file \"%s\" refused: it cannot be read as a settings file (error 0x%08X)... Program aborted",
                 path, static_cast<unsigned>(loaded));
      return false;
    }
    // The debug log.
    ProcessDebugLog().enabled = config->GetBool(kSection, "DebugMode", false);
    // The setting comes from the file just loaded, so nothing before this point reaches the debug
    // log through it.
    if (ProcessDebugLog().enabled) {
      ProcessDebugLog().file.Open(AutoDebugLogPath(logPath));
      DebugPrint(__LINE__, "***********************************");
      DebugPrint(__LINE__, "Debug start Strommel2 version = %s", versionText.c_str());
    }
    block = 7;
    const char* driver = config->GetString(kSection, "DriverName", "");
    block = 8;
    // A null answer is turned into an empty text, since a std::string must not be built from a
    // null pointer. The check below then treats null and empty alike.
    s.driverName = driver != nullptr ? driver : "";
    if (s.driverName.empty()) {
      ConsoleLog("Required parameters \"%s\" is absent... Program aborted", "DriverName");
      return false;
    }
    block = 9;
    s.baseNumber = config->GetInt(kSection, "BaseNumber", 1);
    block = 10;
    const char* file = config->GetString(kSection, "FileName", "");
    s.fileName = file != nullptr ? file : "";
    block = 11;
    s.channelCount = config->GetInt(kSection, "ChannelCount", 1);
    // Must come before the count is cast to size_t: -1 would turn into a huge element count in the
    // assign calls below.
    if (s.channelCount <= 0) {
      ConsoleLog("Parameters \"%s\" <= 0 (ChannelCount = %d)... Program aborted", "ChannelCount", s.channelCount);
      return false;
    }
    // Each entry is a key read; a count beyond any board is refused before
    // anything is allocated for it.
    if (s.channelCount > kMaxAutoChannels) {
      ConsoleLog("Parameters \"%s\" > %d (ChannelCount = %d)... Program aborted", "ChannelCount", kMaxAutoChannels,
                 s.channelCount);
      return false;
    }
    block = 12;
    // Sized to channelCount before the loop, which writes by index and does not grow the vector.
    s.channelNumbers.assign(static_cast<std::size_t>(s.channelCount), 0);
    block = 13;
    for (std::int32_t j = 0; j < s.channelCount; ++j) {
      s.channelNumbers[static_cast<std::size_t>(j)] = config->GetInt(kChannels, "Number", j);
    }
    block = 14;
    s.channelGains.assign(static_cast<std::size_t>(s.channelCount), 0);
    for (std::int32_t j = 0; j < s.channelCount; ++j) {
      s.channelGains[static_cast<std::size_t>(j)] = config->GetInt(kChannels, "Gain", j);
    }
    block = 16;
    s.frequency = config->GetDouble(kSection, "Frequency", 1000.0);
    block = 17;
    s.cutMode = config->GetInt(kSection, "CutMode", 0);
    // A negative cut value is not fatal: it is logged and replaced by 0, and the reading goes on.
    if (s.cutMode < 0) {
      ConsoleLog("Cut mode <0... Cut mode disable");
      s.cutMode = 0;
    }
    block = 18;
    s.workMode = config->GetInt(kSection, "WorkMode", 0);
    if (s.workMode < 0 || s.workMode > 2) {
      ConsoleLog("Invalid value for \"MeasureFileMode\" ... MeasureFileMode = 0(Manual mode)");
      s.workMode = 0;
    }
    block = 19;
    // Only the chosen stop condition is read. In mode 0 neither branch runs, and timeNeed and
    // sizeNeed keep the values the caller passed in.
    if (s.workMode == 1) {
      block = 20;
      s.timeNeed = config->GetDouble(kSection, "TimeNeed", 10.0);
      std::int32_t timeMode = config->GetInt(kSection, "TimeMode", 0);
      if (timeMode < 0 || timeMode > 2) {
        ConsoleLog("Value %s invalid... Use 0(Second)", "TimeMode");
        timeMode = 0;
      }
      // One factor of 60 per step of the unit turns the value into seconds: TimeNeed 10 stays 10
      // in mode 0, becomes 600 in mode 1 and 36000 in mode 2.
      for (std::int32_t i = 0; i < timeMode; ++i) s.timeNeed *= 60.0;
    } else if (s.workMode == 2) {
      block = 21;
      // The halves are cast to unsigned 32 bits before they are joined. A low half stored as -1
      // thus counts as 0xFFFFFFFF and does not spread its sign into the upper half. High 1 and low
      // 0 give 4294967296.
      const auto high = static_cast<std::uint32_t>(config->GetInt(kSection, "SizeNeedHi", 0));
      const auto low = static_cast<std::uint32_t>(config->GetInt(kSection, "SizeNeedLow", 0));
      s.sizeNeed = (static_cast<std::uint64_t>(high) << 32) | low;
      block = 22;
      std::int32_t sizeMode = config->GetInt(kSection, "SizeMode", 0);
      if (sizeMode > 2) {
        ConsoleLog("Value %s invalid... Use 0(Byte)", "SizeMode");
        sizeMode = 0;
      }
      block = 23;
      // One factor of 1024 per step of the unit: 3 with SizeMode 2 becomes 3072, then 3145728
      // bytes.
      for (std::int32_t i = 0; i < sizeMode; ++i) {
        // A size beyond 64 bits is refused, as the window refuses it.
        if (s.sizeNeed > UINT64_MAX / 1024) {
          ConsoleLog("Attention: %s", languages::GetLanguageString(kTextUndefinedFormat).c_str());
          ConsoleLog("Parameters \"%s\" too large (SizeNeedHi = %u, SizeNeedLow = %u, SizeMode = %d)... Program aborted",
                     "SizeNeed", high, low, sizeMode);
          return false;
        }
        s.sizeNeed *= 1024;
      }
    }
    block = 24;
    s.boardMode = config->GetInt(kSection, "BoardMode", 0);
    // The packet frequency has a meaning only with bit 2 of the board mode. Without that bit the
    // key is not read and the field keeps its earlier value; the log line further down follows the
    // same test.
    if ((s.boardMode & 4) != 0) s.packetFrequency = config->GetDouble(kSection, "PacketFreq", 0.0);
    block = 25;
    ConsoleLog("Config read OK...");
    ConsoleLog("Driver = \"%s\"", s.driverName.c_str());
    ConsoleLog("Base number = 0x%x", static_cast<unsigned>(s.baseNumber));
    ConsoleLog("Channel count = %d", s.channelCount);
    ConsoleLog("Frequency = %lf", s.frequency);
    ConsoleLog("Board mode = 0x%x", static_cast<unsigned>(s.boardMode));
    if ((s.boardMode & 4) != 0) ConsoleLog("Packet frequency = %lf", s.packetFrequency);
    block = 26;
    s.fileNameGiven = true;
    return true;
  } catch (...) {
    // The number names the last step begun, for example 17 when reading "CutMode" threw. Fields
    // stored before that step stay in `s`.
    ConsoleLog("Load catching..... Block number %d ... Program aborted", block);
    return false;
  }
}

}  // namespace strommel
