// The board's and the recording's state in the status group of the main
// window: the state text, the board text and the start and stop buttons.
#pragma once

#include <functional>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

namespace strommel {

// States (other values are only recorded).
enum BoardStateValue : int {
  kStateDriverMissing = -3,
  kStateUnplugged = -2,
  kStateError = -1,
  kStateWaiting = 0,
  kStateReady = 1,
  kStateInit = 2,
  kStateGet = 3,
  kStateStopping = 4,
};

class BoardStateDisplay {
 public:
  // postQuit ends the program with an exit code (the unattended mode ends on
  // any negative state).
  BoardStateDisplay(TLabel* labelStart, TLabel* errorLabel, TControl* startButton, TControl* stopButton,
                    std::function<void(int)> postQuit)
      : labelStart_(labelStart),
        errorLabel_(errorLabel),
        startButton_(startButton),
        stopButton_(stopButton),
        postQuit_(std::move(postQuit)) {}

  void SetAutoMode(bool autoMode) { autoMode_ = autoMode; }
  // Records and shows the state in the loaded interface language.
  void Set(int state);
  // Shows the current state again in the current language, without logging
  // it or ending an unattended run a second time.
  void ShowAgain();
  int State() const { return state_; }

 private:
  void Abort(int state, const std::string& text);

  TLabel* labelStart_;
  TLabel* errorLabel_;
  TControl* startButton_;
  TControl* stopButton_;
  std::function<void(int)> postQuit_;
  bool autoMode_ = false;
  int state_ = kStateWaiting;
  bool again_ = false;
};

}  // namespace strommel
