/*
 * Builds the keypad from a table and turns each click into a code for the host's command. The same
 * table gives 18 of the buttons a focus state, and a keyboard hook on the thread moves the focus
 * between them through `kMoves`. `focusState` ties both ways together: clicks and arrows update
 * it, so an arrow continues from the last button used. The hook finds its window through the
 * global `gKeypad`, which has room for one keypad.
 */
#include "apps/generator/forms/KeypadWindow.h"

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/GeneratorConfig.h"
#include "platform/vcl/FormBuilder.h"

namespace generator {

using languages::GetLanguageString;

namespace {

// The keypad whose hook is installed (there is one).
TForm2* gKeypad = nullptr;

// Has the same value as the -1 that KeypadFocusAfter returns for a refused key, so it is turned
// into the current state before it can get out.
constexpr int kStay = -1;
// Left, Up, Right, Down for each focus state; kStay at an edge.
constexpr int kMoves[18][4] = {
    {kStay, 3, 1, kStay},   {0, 4, 2, kStay},       {1, 5, kStay, kStay}, {kStay, 6, 4, 0},
    {3, 7, 5, 1},           {4, 8, kStay, 2},       {kStay, 10, 7, 3},    {6, 11, 8, 4},
    {7, 12, 9, 5},          {8, 13, kStay, kStay},  {kStay, 14, 11, 6},   {10, 15, 12, 7},
    {11, 16, 13, 8},        {12, 17, kStay, 9},     {kStay, kStay, 15, 10}, {14, kStay, 16, 11},
    {15, kStay, 17, 12},    {16, kStay, kStay, 13},
};

constexpr int kButtonSize = 38;
// Distance between the left edges of neighbouring keys, which leaves a gap of 2 pixels.
constexpr int kPitch = 40;

}  // namespace

int KeypadFocusAfter(int state, WORD arrow) {
  if (state < 0 || state > 17 || arrow < VK_LEFT || arrow > VK_DOWN) return -1;
  // The four arrow codes are consecutive, so the difference is the column. From state 3 (Key0), Up
  // is column 1 and gives 6 (Key1); Left is column 0 and stays at 3.
  const int next = kMoves[state][arrow - VK_LEFT];
  return next == kStay ? state : next;
}

TForm2::TForm2(TComponent* AOwner, KeypadHost host) : TForm(AOwner), host_(std::move(host)) {
  SetName("Form2");
  SetBorderStyle(bsToolWindow);
  SetFormStyle(fsStayOnTop);
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(10);
  Font()->SetStyle(TFontStyles{fsBold});
  SetClientWidth(4 + 4 * kPitch);
  SetClientHeight(4 + 5 * kPitch);
  SetShowHint(true);

  // name, caption, column, row (from 1), focus state (-1: none), code
  struct Key {
    TButton** button;
    const char* name;
    const char* caption;
    int column, row, state, code;
  };
  // States count from the bottom row up: 0 to 2 are the units, 14 to 17 the top row. They must
  // agree with the rows of `kMoves`. The two keys with -1 are disabled and cannot be reached by
  // arrows.
  const Key keys[20] = {
      {&Key7, "Key7", "7", 1, 1, 14, 7},       {&Key8, "Key8", "8", 2, 1, 15, 8},
      {&Key9, "Key9", "9", 3, 1, 16, 9},       {&KeyC, "KeyC", "C", 4, 1, 17, 11},
      {&Key4, "Key4", "4", 1, 2, 10, 4},       {&Key5, "Key5", "5", 2, 2, 11, 5},
      {&Key6, "Key6", "6", 3, 2, 12, 6},       {&KeyBack, "KeyBack", "<--", 4, 2, 13, 12},
      {&Key1, "Key1", "1", 1, 3, 6, 1},        {&Key2, "Key2", "2", 2, 3, 7, 2},
      {&Key3, "Key3", "3", 3, 3, 8, 3},        {&KeyEntr, "KeyEntr", "__|", 4, 3, 9, 13},
      {&Key0, "Key0", "0", 1, 4, 3, 10},       {&KeyPlMi, "KeyPlMi", "+/-", 2, 4, 4, 17},
      {&KeyZpt, "KeyZpt", ",", 3, 4, 5, 16},   {&KeyNum1, "KeyNum1", "", 4, 4, -1, 14},
      {&KeyM, "KeyM", "MHz", 1, 5, 0, 18},     {&KeyK, "KeyK", "KHz", 2, 5, 1, 19},
      {&KeyO, "KeyO", "Hz", 3, 5, 2, 20},      {&KeyNum2, "KeyNum2", "", 4, 5, -1, 15},
  };
  for (const Key& k : keys) {
    TButton* b = vcl::Make<TButton>(this, this, k.name,
                                    {4 + (k.column - 1) * kPitch, 4 + (k.row - 1) * kPitch, kButtonSize, kButtonSize},
                                    k.caption);
    b->SetCursor(crHandPoint);
    b->SetTabStop(false);
    *k.button = b;
    if (k.state >= 0) byState_[static_cast<std::size_t>(k.state)] = b;
    // Copied because `k` refers to a table that is gone when the constructor ends, while the click
    // handler lives on.
    const int state = k.state, code = k.code;
    b->OnClick = [this, state, code](TObject*) { Press(state, code); };
  }
  // The unit keys' captions are longer than a digit.
  for (TButton* b : {KeyM, KeyK, KeyO}) b->Font()->SetSize(8);
  KeyNum1->SetEnabled(false);
  KeyNum2->SetEnabled(false);
  SetActiveControl(Key0);

  LocalizeKeypadWindow();
  if (host_.unitTexts) {
    const std::array<std::string, 3> units = host_.unitTexts();
    KeyO->SetCaption(units[0]);
    KeyK->SetCaption(units[1]);
    KeyM->SetCaption(units[2]);
  }
  if (host_.settings != nullptr) {
    SetBounds(host_.settings->Keyboard_X, host_.settings->Keyboard_Y, Width(), Height());
    BringOntoScreen(this);
  }
  // Matches Key0, made the active control above, so the first arrow starts from the button that
  // has the focus.
  focusState = 3;
  // Set before the hook is installed, since the static hook procedure has no other way to the
  // object.
  gKeypad = this;
  keypadHook_ = SetWindowsHookEx(WH_KEYBOARD, &TForm2::HookProc, nullptr, GetCurrentThreadId());
}

TForm2::~TForm2() {
  if (host_.settings != nullptr) {
    // Stored in the shared settings, from which the next keypad takes its place.
    host_.settings->Keyboard_X = Left();
    host_.settings->Keyboard_Y = Top();
  }
  if (keypadHook_ != nullptr) UnhookWindowsHookEx(keypadHook_);
  keypadHook_ = nullptr;
  if (gKeypad == this) gKeypad = nullptr;
}

void TForm2::ToggleVisible() { SetVisible(!Visible()); }

void TForm2::LocalizeKeypadWindow() {
  SetCaption(GetLanguageString(31));
  KeyC->SetHint(GetLanguageString(121));
  KeyBack->SetHint(GetLanguageString(122));
  KeyEntr->SetHint(GetLanguageString(123));
}

TButton* TForm2::ButtonOf(int state) const {
  return state >= 0 && state < 18 ? byState_[static_cast<std::size_t>(state)] : nullptr;
}

void TForm2::Press(int state, int code) {
  // The disabled keys carry -1 and leave the focus state alone.
  if (state >= 0) focusState = state;
  if (host_.command) host_.command(code);
}

LRESULT CALLBACK TForm2::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (gKeypad == nullptr) return CallNextHookEx(nullptr, code, wParam, lParam);
  return gKeypad->KeypadKeyboardHook(code, wParam, lParam);
}

LRESULT TForm2::KeypadKeyboardHook(int code, WPARAM key, LPARAM flags) {
  // Windows requires a negative code to be passed on untouched. While another window is active the
  // arrows belong to it.
  if (!Active() || code < 0) return CallNextHookEx(keypadHook_, code, key, flags);
  // The message was only peeked at and will come again; acting now would move the focus twice for
  // one press.
  if (code == HC_NOREMOVE) return 0;
  // Bit 31 is set when the key is being released, so a press and its release make one step.
  const bool release = (static_cast<DWORD>(flags) & 0x80000000u) != 0;
  if (release || focusState < 0 || focusState > 17) return CallNextHookEx(keypadHook_, code, key, flags);
  const int next = KeypadFocusAfter(focusState, static_cast<WORD>(key));
  if (next < 0) return CallNextHookEx(keypadHook_, code, key, flags);
  focusState = next;
  ButtonOf(next)->SetFocus();
  // A non-zero result swallows the arrow, so the focused button does not handle it as well. At an
  // edge it is swallowed too, with the focus unchanged.
  return 1;
}

}  // namespace generator
