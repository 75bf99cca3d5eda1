// The main window's digit row as plain state: five one-digit fields, the
// exponent field, the minus sign and the decimal point, with every way of
// changing them (steps with carry and borrow, typed digits and their undo
// slots, the keypad's commands, keys inside the fields, the wheel, the
// pictures' auto-repeat and the slider). The window shows what the row holds
// and forwards its controls' events here; the row asks the window, through
// its hooks, to hand a value to the parameter's setter, to start or stop the
// output and to move the keyboard focus.
//
// Wiring in the main window: the row works on the window's digit model; a
// parameter choice calls Choose with MainParameterChoice or
// AdditionalParameterChoice and the stored value (the window sets the labels,
// unit and keypad captions and the slider's visibility from the same choice);
// after every call the window shows Field(1..6), MinusVisible(), the point of
// Decimals() and SliderPosition(). Events: a picture's mouse down calls
// DigitPicture (then timer 1 is started) or ExponentPicture (the timer only
// when it answers true), timer 1 calls RepeatTick; keys in the fields call
// DigitKeyDown or ExponentKeyDown, a field's change FieldEdited (the field is
// written back with the answer); the keyboard hook calls HookKeyDown while the
// main or the keypad window is active and handles the two window keys it
// returns; the wheel calls WheelOverDigit, WheelOverExponent or
// WheelOverSlider; a click on the track bar SliderMoved of
// SliderPositionAtPixel, the limit labels SliderMoved of the bar's ends; the
// keypad window's codes go to KeypadCommand; the window's ApplyDigits(p) is
// the row's, whose `apply` hook calls the parameter's setter.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "apps/generator/logic/SliderScale.h"

namespace generator {

class CNum;
struct ParameterChoice;

// Virtual keys the row knows.
inline constexpr int kKeyBack = 8;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;

// Field numbers: 1..5 the digits from the left, 6 the exponent.
inline constexpr int kDigitFields = 5;
inline constexpr int kExponentField = 6;

struct DigitRowHooks {
  // Hands the row's value to the setter of `parameter`.
  std::function<void(int parameter, double value)> apply;
  // Enter: starts or stops the output.
  std::function<void()> startStop;
  // Field 1..6 is to get the keyboard focus.
  std::function<void(int field)> focus;
};

// What the main window's keyboard hook does with a key, when the main window
// or the keypad window is active.
enum class HookKeyAction {
  kNone,  // not one of the row's keys: the next hook gets it
  kDigit,
  kBackspace,
  kEnter,
  kClear,
  kOpenAdditional,  // numeric pad *
  kSign,
  kPoint,
  kNextParameter,  // numeric pad /
};
struct HookKey {
  HookKeyAction action = HookKeyAction::kNone;
  int digit = 0;
};
HookKey HookKeyOf(int virtualKey);

class DigitRow {
 public:
  DigitRow(CNum& model, DigitRowHooks hooks);

  // ---- What the window shows.
  // The text of field 1..6 ("0".."9" for the digits, a signed number for the
  // exponent).
  const std::string& Field(int k) const { return fields_[Index(k)]; }
  int Exponent() const;
  bool MinusVisible() const { return minusVisible_; }
  // Digits after the point (0..4); the point label follows field 5 - decimals
  // (none for 0).
  int Decimals() const { return decimals_; }
  int FocusedDigit() const { return focusedDigit_; }
  int SliderPosition() const { return sliderPosition_; }

  // ---- The parameter under edit (set by the choices).
  int selectedParameter = 0;
  double parameterMin = 0;
  double parameterMax = 0;
  // The parameter under edit accepts negative values.
  bool negativeAllowed = false;
  // The exponents of the keypad's unit keys 1..3.
  std::array<int, 3> keypadExponents{0, 3, 6};
  SliderScale slider;

  // Makes `choice` the parameter under edit, showing `storedValue`: the
  // decimals for whole numbers or back from them, the row applied to the
  // parameter being left first where the choice asks for it, the limits,
  // keypad exponents and slider scale, then the evaluation; for the main
  // parameters the next typed digit goes to field 1 again.
  void Choose(const ParameterChoice& choice, double storedValue);
  // The block parameters show whole numbers: the decimals are kept aside.
  void UseWholeNumbers();
  // Back from whole numbers to the decimals kept aside.
  void RestoreDecimals();

  // ---- Evaluation.
  // The row's value, clamped to the limits, moves the slider and is applied.
  void DigitsChanged();
  // The row's value, clamped to the limits, is handed to the setter of p.
  void ApplyDigits(int p);
  // Writes the digit model's rendering of x (the sign label stays).
  void ShowDigits(double x);
  // Writes `value` of parameter p, the exponent held within what the row
  // shows for p.
  void ShowParameter(int p, double value);
  // The value the fields and the sign stand for.
  double RowValue();

  // ---- Steps of one digit (1..5) by one unit, with carry and borrow.
  void DigitUp(int k);
  void DigitDown(int k);

  // ---- Typed entry and the keypad.
  void KeypadDigit(int n);
  void KeypadBackspace();
  void KeypadClear();
  void KeypadPoint();
  void KeypadSign();
  void KeypadUnit(int u);
  void KeypadEnter();
  // Codes of the keypad window: 1..9 digits, 10 zero, 11 clear,
  // 12 backspace, 13 enter, 16 point, 17 sign, 18..20 unit keys 3..1.
  void KeypadCommand(int code);
  // The keyboard hook's row keys; the window keys (numeric pad * and /) are
  // returned for the window to handle.
  HookKeyAction HookKeyDown(int virtualKey);

  // ---- Events of the fields.
  void FieldClicked(int k);
  void DigitKeyDown(int key, int k);
  void ExponentKeyDown(int key);
  // The control of field k now holds `text` after an edit of its own; returns
  // the text the field keeps (an edit after a non-entry key, or one that is
  // not a number for the field, is undone).
  std::string FieldEdited(int k, const std::string& text);
  bool KeyPending() const { return keyPending_; }
  bool NegateExponentPending() const { return negateExponentPending_; }

  // ---- Pictures and their auto-repeat (window timer 1, 160 ms).
  // Steps digit k; the caller starts the repeat timer.
  void DigitPicture(int k, bool up);
  // Steps the exponent; false when it stood at its limit (nothing to repeat).
  bool ExponentPicture(bool up);
  void RepeatTick();

  // ---- The wheel (delta > 0 up).
  void WheelOverDigit(int k, int delta);
  void WheelOverExponent(int delta);
  void WheelOverSlider(int delta);

  // ---- The slider.
  // The track bar moved to `position` (by the mouse or a limit label): its
  // value, within the limits (whole for the block parameters), is shown and
  // applied.
  void SliderMoved(int position);
  // Keys on the track bar: Left steps the last digit down, Right up.
  void SliderKeyDown(int key);

 private:
  enum class Overflow { kNone, kCarryOut, kBorrowOut };
  static int Index(int k) { return k >= 1 && k <= kExponentField ? k : 0; }
  int DigitAt(int k) const;
  void WriteDigit(int k, int d);
  void WriteExponent(int e);
  bool FieldsZeroThrough(int k) const;
  Overflow Step(std::array<int, kDigitFields + 1>& digits, int k, int d) const;
  void CommitDigits(const std::array<int, kDigitFields + 1>& digits);
  void MoveByUnitOf(int k, int direction);
  void WriteRenderedDigits(int displayParameter, bool clampExponent);
  void SetFocus(int k);

  CNum& model_;
  DigitRowHooks hooks_;
  std::array<std::string, kExponentField + 1> fields_;
  std::array<std::optional<std::string>, kExponentField + 1> digitUndo_;
  bool minusVisible_ = false;
  int decimals_ = 2;
  int savedDecimals_ = 2;
  int focusedDigit_ = 1;
  int sliderPosition_ = 0;
  bool keyPending_ = false;
  bool negateExponentPending_ = false;
  bool belowRange_ = false;
  bool repeatUp_ = true;
  bool repeatDigit_ = true;
  int repeatPosition_ = 1;
};

}  // namespace generator
