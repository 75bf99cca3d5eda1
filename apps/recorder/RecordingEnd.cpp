/*
 * Turns the way a recording ended into a plan of what is to be done, and its progress into a
 * percentage, a bar position and a text. The functions keep no state and carry nothing out
 * themselves; the caller acts on the returned plan. The percentage may be absent and is not
 * limited to 100, so the bar position does its own clamping.
 */
#include "apps/recorder/RecordingEnd.h"

#include <cmath>

#include "apps/common/languages/NumberTexts.h"
#include "apps/recorder/GatheringThread.h"
#include "apps/recorder/RecorderTexts.h"

namespace strommel {

// The three flags matter only for kExitBeforeLoop; with any other exit code they are ignored.
RecordingEndPlan PlanRecordingEnd(std::int32_t exitCode, bool initError, bool startError, bool memoryError) {
  RecordingEndPlan plan;
  switch (exitCode) {
    case kExitByUser:
      plan.log = "Stop - By user";
      break;
    case kExitByLimit:
      plan.log = "Stop - By stop measuring";
      plan.unlockSettings = plan.killStopTimer = plan.nextName = plan.limitReached = true;
      break;
    case kExitByWriteError:
      plan.log = "Stop - By error";
      plan.killStopTimer = plan.unlockSettings = plan.nextName = true;
      plan.boardState = -1;
      plan.text = kTextFileWriteError;
      plan.withWriteReason = plan.attentionLog = plan.closeNow = true;
      break;
    case kExitByUnplug:
      plan.log = "Stop - By device unplug";
      plan.unlockSettings = plan.nextName = plan.clearBoardReady = plan.closeNow = true;
      // An unplugged board gets -2, which keeps it apart from the -1 of the other failures.
      plan.boardState = -2;
      break;
    case kExitByNoData:
      plan.log = "Stop - By non data";
      plan.nextName = plan.withDeviceError = plan.attentionLog = plan.closeNow = true;
      plan.boardState = -1;
      plan.text = 267;
      break;
    case kExitByAnalyseError:
      plan.log = "Stop - By analyze error";
      plan.nextName = plan.attentionLog = plan.closeNow = true;
      plan.boardState = -1;
      plan.text = 391;
      break;
    case kExitByGetError:
      plan.log = "Stop - By get error";
      plan.nextName = plan.attentionLog = plan.closeNow = true;
      plan.boardState = -1;
      plan.text = 392;
      break;
    case kExitBeforeLoop:
      plan.stopButton = plan.killStopTimer = true;
      plan.boardState = -1;
      // The first flag set wins, in the order init, start, memory, so one failure gives one log
      // line and one text even when several flags are set.
      if (initError) {
        plan.log = "Stop - By init error";
        plan.text = 123;
        plan.withDeviceError = true;
      } else if (startError) {
        plan.log = "Stop - By start error";
        plan.text = 410;
      } else if (memoryError) {
        plan.log = "Stop - By memory error";
        plan.text = 124;
      } else {
        plan.log = "Stop - By unknown error";
        plan.text = 411;
      }
      break;
    // An unlisted code returns the plan with its member defaults, without a log line.
    default:
      break;
  }
  return plan;
}

std::optional<double> RecordingProgress(std::uint64_t written, std::uint64_t sizeLimit, bool stopByTimer,
                                        std::uint32_t ticks, std::uint32_t tickLimit) {
  // A size limit takes precedence over the timer, and 0 means there is none. 512 of 2048 bytes
  // give 25.0; the casts come before the division, which would otherwise drop the fraction.
  if (sizeLimit != 0) return static_cast<double>(written) / static_cast<double>(sizeLimit) * 100.0;
  if (stopByTimer && tickLimit != 0) return static_cast<double>(ticks) / tickLimit * 100.0;
  return std::nullopt;
}

int ProgressBarPosition(double percent) {
  // Written as a negated comparison so that NaN gives 0 too. The test for 100 comes before the
  // cast, which keeps the converted value within int; 99.9 is cut to 99.
  if (!(percent > 0.0)) return 0;
  return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

std::string ProgressText(double percent) { return languages::GeneralNumberText(percent, 4) + "%"; }

}  // namespace strommel
