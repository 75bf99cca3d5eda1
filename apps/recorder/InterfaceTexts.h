// The captions and hints of the main window by control name, set again from
// the loaded texts whenever the interface language changes.
#pragma once

#include <span>

#include "platform/vcl/Controls.h"

namespace strommel {

// A control's caption and hint text numbers (kNoText: the control gets none).
constexpr int kNoText = -1;
struct InterfaceText {
  const char* control;
  int caption;
  int hint;
};

// The main window's fixed captions and hints, in the order they are set.
std::span<const InterfaceText> MainWindowTexts();

// Sets the captions and hints of the listed controls and menu items of `form`
// that exist (found by name).
void ApplyTextTable(TComponent* form, std::span<const InterfaceText> table);

// The texts that follow the window's state: ErrorLabel (ready after a board
// setup, "unplugged" for a USB board, else "error"), the three stop-value unit
// radios for the pressed stop mode, the packet-mode label, the channel view
// button, and the X and Y axis buttons.
void ApplyStateTexts(TComponent* form, bool setupDone, bool usbBoard);

}  // namespace strommel
