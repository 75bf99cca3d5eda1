// What the main window does when the gathering thread reports the end of a
// recording, by the thread's exit code, and the progress of a running
// recording that the one-second timer shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace strommel {

struct RecordingEndPlan {
  std::string log;               // for the debug and command-line logs; empty: none
  int boardState = 0;            // SetBoardState
  int text = 0;                  // attention text by number; 0: none
  bool withDeviceError = false;  // the text is followed by the driver's error when the init code is not 0
  bool withWriteReason = false;  // the text (498) is filled with the system's reason of the failed write
  bool attentionLog = false;     // "Attention: %s" with the text goes to the logs too
  bool closeNow = false;         // close the writer (final flush, description) and end the thread object at once
  bool nextName = false;         // advance the file name once per recording
  bool unlockSettings = false;   // unlock the panels even when a restart is pending
  bool killStopTimer = false;
  bool clearBoardReady = false;
  bool stopButton = false;       // run StopButtonClick (after reading the error fields)
  bool limitReached = false;     // progress 100 %, then close in unattended mode, then Start when cyclic, else Stop
};

// The plan for `exitCode`; the error fields of the thread object choose the
// row of code -1. Codes 0 and unknown ones do nothing.
RecordingEndPlan PlanRecordingEnd(std::int32_t exitCode, bool initError, bool startError, bool memoryError);

// The progress of a running recording in percent: bytes written of the size
// limit, else timer ticks of the tick limit when the stop timer ends it;
// nothing without a limit.
std::optional<double> RecordingProgress(std::uint64_t written, std::uint64_t sizeLimit, bool stopByTimer,
                                        std::uint32_t ticks, std::uint32_t tickLimit);
// The progress bar's position: the whole percent, at most 100.
int ProgressBarPosition(double percent);
// "12.35%": 4 significant digits; the caption puts the program's name and a
// space before it.
std::string ProgressText(double percent);

}  // namespace strommel
