/*
 * Turns a state number into captions, colours and enabled buttons. Set does this work and passes
 * the negative states it knows to Abort, which logs them and, in auto mode, posts exit code 2.
 * ShowAgain runs Set once more with again_ raised, so that Abort returns at once.
 */
#include "apps/recorder/forms/BoardState.h"

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/RecorderTexts.h"

namespace strommel {

using languages::GetLanguageString;

void BoardStateDisplay::Set(int state) {
  state_ = state;
  // The colour follows the sign alone; a number the switch does not know changes the colour but
  // keeps the old captions.
  labelStart_->Font()->SetColor(state < 0 ? clRed : clGreen);
  switch (state) {
    case kStateWaiting:
      labelStart_->SetCaption(GetLanguageString(kTextStateWaiting));
      errorLabel_->SetCaption(GetLanguageString(kTextReady));
      errorLabel_->Font()->SetColor(clGreen);
      // Waiting is the one state that enables the buttons again after an unplugged board or a
      // missing driver disabled them; the other states leave them alone.
      startButton_->SetEnabled(true);
      stopButton_->SetEnabled(true);
      break;
    case kStateReady:
      labelStart_->SetCaption(GetLanguageString(kTextStateReady));
      break;
    case kStateInit:
      labelStart_->SetCaption(GetLanguageString(kTextStateInit));
      break;
    case kStateGet:
      labelStart_->SetCaption(GetLanguageString(kTextStateGet));
      break;
    case kStateStopping:
      labelStart_->SetCaption(GetLanguageString(kTextStateStopping));
      break;
    case kStateError:
      labelStart_->SetCaption(GetLanguageString(kTextStateError));
      Abort(state, labelStart_->Caption());
      break;
    case kStateUnplugged:
    case kStateDriverMissing: {
      const std::string text = GetLanguageString(state == kStateUnplugged ? kTextUnplug : kTextDriver);
      labelStart_->SetCaption(text);
      errorLabel_->SetCaption(text);
      errorLabel_->Font()->SetColor(clRed);
      startButton_->SetEnabled(false);
      stopButton_->SetEnabled(false);
      Abort(state, errorLabel_->Caption());
      break;
    }
    default:
      break;
  }
}

void BoardStateDisplay::ShowAgain() {
  again_ = true;
  Set(state_);
  again_ = false;
}

void BoardStateDisplay::Abort(int state, const std::string& text) {
  if (again_) return;
  ConsoleLog("Set error code = %d: %s . Program aborted.", state, text.c_str());
  // An unattended run ends with the failure status.
  if (autoMode_ && postQuit_) postQuit_(2);
}

}  // namespace strommel
