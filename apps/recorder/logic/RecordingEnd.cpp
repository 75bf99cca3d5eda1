/*
 * Turns the way a recording ended into a plan of what to log, show and shut down, and works out
 * its progress figures. PlanRecordingEnd takes codes 1 to 7 from a table and builds the plan for
 * an end before the loop from the three error flags. Nothing here acts on a plan or keeps state.
 */
#include "apps/recorder/logic/RecordingEnd.h"

#include <cmath>

#include "apps/common/languages/NumberTexts.h"
#include "apps/recorder/logic/GatheringThread.h"
#include "apps/recorder/logic/RecorderTexts.h"

namespace strommel {

namespace {

// Codes 1 to 7 in order.
RecordingEndPlan EndPlanOfCode(std::int32_t exitCode) {
  // log, state, text, device error, write reason, attention log, close now, next name, unlock, kill the stop
  // timer, clear board ready, Stop button, limit reached
  static const RecordingEndPlan kPlans[] = {
      {"Stop - By user", 0, 0, false, false, false, false, false, false, false, false, false, false},
      {"Stop - By stop measuring", 0, 0, false, false, false, false, true, true, true, false, false, true},
      {"Stop - By error", -1, kTextFileWriteError, false, true, true, true, true, true, true, false, false, false},
      {"Stop - By device unplug", -2, 0, false, false, false, true, true, true, false, true, false, false},
      {"Stop - By non data", -1, 267, true, false, true, true, true, false, false, false, false, false},
      {"Stop - By analyze error", -1, 391, false, false, true, true, true, false, false, false, false, false},
      {"Stop - By get error", -1, 392, false, false, true, true, true, false, false, false, false, false},
  };
  // Rows are found by position, so they must stay in code order: code 3 reads row 2. The caller
  // has already checked the range.
  return kPlans[exitCode - kExitByUser];
}

}  // namespace

RecordingEndPlan PlanRecordingEnd(std::int32_t exitCode, bool initError, bool startError, bool memoryError) {
  if (exitCode >= kExitByUser && exitCode <= kExitByGetError) return EndPlanOfCode(exitCode);
  RecordingEndPlan plan;
  // Any other code gets the plan with its default members.
  if (exitCode != kExitBeforeLoop) return plan;
  plan.stopButton = plan.killStopTimer = true;
  plan.boardState = -1;
  // The first flag set wins: with both an init and a memory error, only the init error is
  // reported.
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
  return plan;
}

std::optional<double> RecordingProgress(std::uint64_t written, std::uint64_t sizeLimit, bool stopByTimer,
                                        std::uint32_t ticks, std::uint32_t tickLimit) {
  // A size limit takes precedence over the timer: 50 of 200 bytes gives 25. The result may pass
  // 100.
  if (sizeLimit != 0) return static_cast<double>(written) / static_cast<double>(sizeLimit) * 100.0;
  if (stopByTimer && tickLimit != 0) return static_cast<double>(ticks) / tickLimit * 100.0;
  return std::nullopt;
}

int ProgressBarPosition(double percent) {
  // Written as a negation so that NaN also gives 0, since casting it to int is undefined.
  if (!(percent > 0.0)) return 0;
  // Fractions are dropped, so 99.9 shows as 99.
  return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

std::string ProgressText(double percent) { return languages::GeneralNumberText(percent, 4) + "%"; }

}  // namespace strommel
