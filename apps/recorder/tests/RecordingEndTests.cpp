/*
 * Checks what the recorder plans to do when a recording ends and how it shows progress until then.
 * PlanRecordingEnd turns the exit code and three error flags into a log line, a board state, a
 * text number and a set of actions. The progress functions turn amounts and limits into a
 * percentage, a bar position and a label. They are called with plain values, so no window or board
 * is needed.
 */
#include "apps/recorder/logic/RecordingEnd.h"

#include <gtest/gtest.h>

#include <string>

#include "apps/recorder/logic/GatheringThread.h"

namespace strommel {
namespace {

// The flags count just for kExitBeforeLoop, with the init error ahead of the start error and that
// ahead of the memory error: the first such row sets two flags and reports the init error. Codes 0
// and 42 give an empty plan, even with a flag set.
TEST(RecordingEnd, PlanByExitCode) {
  struct Case {
    std::int32_t code;
    bool initError, startError, memoryError;
    const char* log;
    int state, text;
    bool deviceError, closeNow, nextName, stopButton, limitReached, clearBoardReady;
  } cases[] = {
      {kExitByUser, false, false, false, "Stop - By user", 0, 0, false, false, false, false, false, false},
      {kExitByLimit, false, false, false, "Stop - By stop measuring", 0, 0, false, false, true, false, true, false},
      {kExitByWriteError, false, false, false, "Stop - By error", -1, 498, false, true, true, false, false, false},
      {kExitByUnplug, false, false, false, "Stop - By device unplug", -2, 0, false, true, true, false, false, true},
      {kExitByNoData, false, false, false, "Stop - By non data", -1, 267, true, true, true, false, false, false},
      {kExitByAnalyseError, false, false, false, "Stop - By analyze error", -1, 391, false, true, true, false, false,
       false},
      {kExitByGetError, false, false, false, "Stop - By get error", -1, 392, false, true, true, false, false, false},
      {kExitBeforeLoop, true, true, false, "Stop - By init error", -1, 123, true, false, false, true, false, false},
      {kExitBeforeLoop, false, true, true, "Stop - By start error", -1, 410, false, false, false, true, false, false},
      {kExitBeforeLoop, false, false, true, "Stop - By memory error", -1, 124, false, false, false, true, false, false},
      {kExitBeforeLoop, false, false, false, "Stop - By unknown error", -1, 411, false, false, false, true, false,
       false},
      {0, false, false, false, "", 0, 0, false, false, false, false, false, false},
      {42, true, false, false, "", 0, 0, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // The log text names the failing row; the last two rows have none.
    SCOPED_TRACE(c.log);
    const RecordingEndPlan p = PlanRecordingEnd(c.code, c.initError, c.startError, c.memoryError);
    EXPECT_EQ(p.log, c.log);
    EXPECT_EQ(p.boardState, c.state);
    EXPECT_EQ(p.text, c.text);
    EXPECT_EQ(p.withDeviceError, c.deviceError);
    EXPECT_EQ(p.closeNow, c.closeNow);
    EXPECT_EQ(p.nextName, c.nextName);
    EXPECT_EQ(p.stopButton, c.stopButton);
    EXPECT_EQ(p.limitReached, c.limitReached);
    EXPECT_EQ(p.clearBoardReady, c.clearBoardReady);
    // A write failure tells its reason on the attention line and in the logs.
    EXPECT_EQ(p.withWriteReason, c.code == kExitByWriteError);
  }
}

TEST(RecordingEnd, Progress) {
  // 500 of 2000 gives 25 percent, although 3 of 5 would give 60. With a size limit of 0 the second
  // pair decides.
  EXPECT_EQ(RecordingProgress(500, 2000, true, 3, 5), 25.0);  // the size limit first
  EXPECT_EQ(RecordingProgress(500, 0, true, 3, 5), 60.0);
  // A total of 0 gives no value instead of a division by zero.
  EXPECT_EQ(RecordingProgress(500, 0, true, 3, 0), std::nullopt);
  EXPECT_EQ(RecordingProgress(500, 0, false, 3, 5), std::nullopt);

  // The position is cut, not rounded, and held within 0 to 100: 12.9 becomes 12 and 100.4 becomes
  // 100.
  const std::pair<double, int> bar[] = {{0, 0}, {12.9, 12}, {99.99, 99}, {100, 100}, {100.4, 100}, {-1, 0}};
  for (const auto& [percent, position] : bar) EXPECT_EQ(ProgressBarPosition(percent), position) << percent;
  // The label rounds where the bar cuts, and a whole number gets no decimals.
  EXPECT_EQ(ProgressText(12.3456), "12.35%");
  EXPECT_EQ(ProgressText(100), "100%");
}

}  // namespace
}  // namespace strommel
