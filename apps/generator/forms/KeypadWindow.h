// The on-screen keypad: digits, sign, decimal point, units, clear, backspace
// and start/stop, each sending its code to the main window's digit entry;
// the arrow keys move the focus along its grid.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinUser.h"

namespace generator {

struct GeneratorSettings;

struct KeypadHost {
  GeneratorSettings* settings = nullptr;
  // The main window's keypad command (digits 1..10, clear 11, backspace 12,
  // start/stop 13, the disabled keys 14 and 15, decimal point 16, sign 17,
  // units 18..20).
  std::function<void(int code)> command;
  // The unit captions of the selected parameter: first, second, third.
  std::function<std::array<std::string, 3>()> unitTexts;
};

// The focus state after an arrow key (VK_LEFT .. VK_DOWN) in `state`; the
// same state at an edge of the grid; -1 for a state outside 0..17.
int KeypadFocusAfter(int state, WORD arrow);

class TForm2 : public TForm {
 public:
  TForm2(TComponent* AOwner, KeypadHost host);
  ~TForm2() override;

  TButton *Key0, *Key1, *Key2, *Key3, *Key4, *Key5, *Key6, *Key7, *Key8, *Key9;
  TButton *KeyC, *KeyBack, *KeyEntr, *KeyPlMi, *KeyZpt, *KeyNum1, *KeyNum2, *KeyM, *KeyK, *KeyO;

  void ToggleVisible();
  void LocalizeKeypadWindow();
  // The thread keyboard hook: the arrows move the focus while the keypad is
  // the active window; every other key goes on to the main window's hook.
  LRESULT KeypadKeyboardHook(int code, WPARAM key, LPARAM flags);
  // The button of a focus state (none outside 0..17).
  TButton* ButtonOf(int state) const;

  // The button that has, or last had, the focus.
  int focusState = 3;

 private:
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
  void Press(int state, int code);

  KeypadHost host_;
  HHOOK keypadHook_ = nullptr;
  std::array<TButton*, 18> byState_{};
};

}  // namespace generator
