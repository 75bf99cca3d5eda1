/*
 * Holds the row as field texts plus a sign in the digit model, and turns keys, wheel, slider and
 * keypad input into edits of that state. Most edits end in DigitsChanged, which reads the fields
 * as a value, sets the slider, writes a limit back if the value lies outside, and goes on to
 * ApplyDigits, which calls the apply hook. Values from outside take the other way: the model
 * splits them and WriteRenderedDigits copies the result into the fields. Choose has to supply
 * limits and slider scale before an evaluation is meaningful.
 */
#include "apps/generator/logic/DigitRow.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "apps/generator/logic/CNum.h"
#include "apps/generator/logic/GeneratorConstants.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/logic/ParameterChoice.h"

namespace generator {

namespace {

std::optional<long long> IntegerOf(const std::string& text) {
  long long v = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  const auto r = std::from_chars(first, last, v);
  // The whole text must be a number: an empty text or "12a" gives no value, while a leading minus
  // is accepted.
  if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
  return v;
}

std::int8_t ModelExponent(long long e) {
  // Clamped before narrowing, because a plain cast would wrap: 200 would become -56 instead of
  // 127.
  return static_cast<std::int8_t>(std::clamp<long long>(e, std::numeric_limits<std::int8_t>::min(),
                                                        std::numeric_limits<std::int8_t>::max()));
}

}  // namespace

HookKey HookKeyOf(int key) {
  if (key >= '0' && key <= '9') return {HookKeyAction::kDigit, key - '0'};
  if (key >= 96 && key <= 105) return {HookKeyAction::kDigit, key - 96};
  switch (key) {
    case kKeyBack: return {HookKeyAction::kBackspace};
    case kKeyEnter: return {HookKeyAction::kEnter};
    case kKeyEscape: return {HookKeyAction::kClear};
    case 106: return {HookKeyAction::kOpenAdditional};
    // Plus and minus keys act alike: either one flips the sign.
    case 107:
    case 109:
    case 187:
    case 189: return {HookKeyAction::kSign};
    case 110:
    case 188:
    case 190:
    case 191: return {HookKeyAction::kPoint};
    case 111: return {HookKeyAction::kNextParameter};
    default: return {};
  }
}

DigitRow::DigitRow(CNum& model, DigitRowHooks hooks) : model_(model), hooks_(std::move(hooks)) {
  // This fills slot 0 too, where Index sends field numbers outside 1 to 6.
  fields_.fill("0");
  decimals_ = model_.Decimals();
  savedDecimals_ = decimals_;
}

int DigitRow::Exponent() const { return static_cast<int>(IntegerOf(fields_[kExponentField]).value_or(0)); }

int DigitRow::DigitAt(int k) const { return static_cast<int>(IntegerOf(fields_[Index(k)]).value_or(0)); }

void DigitRow::WriteDigit(int k, int d) { fields_[Index(k)] = std::to_string(d); }

// Every write of the exponent but a typed digit drops a pending negation.
void DigitRow::WriteExponent(int e) {
  negateExponentPending_ = false;
  fields_[kExponentField] = std::to_string(e);
}

bool DigitRow::FieldsZeroThrough(int k) const {
  for (int i = 1; i <= k; ++i) {
    if (fields_[i] != "0") return false;
  }
  return true;
}

void DigitRow::SetFocus(int k) {
  focusedDigit_ = k;
  if (hooks_.focus) hooks_.focus(k);
}

double DigitRow::RowValue() {
  std::uint8_t digits[kDigitFields];
  for (int k = 1; k <= kDigitFields; ++k) digits[k - 1] = static_cast<std::uint8_t>(DigitAt(k));
  // The sign comes from the model, not from minusVisible_, so code that changes one has to keep
  // the other in step.
  return model_.ValueOf(digits, ModelExponent(Exponent()), model_.IsNegative());
}

// ---- Choices.

void DigitRow::UseWholeNumbers() {
  // Going from one whole-number parameter to another must not overwrite the saved decimals with 0.
  if (decimals_ == 0) return;
  savedDecimals_ = decimals_;
  decimals_ = 0;
  model_.SetFormat(kDigitFields, 0);
}

void DigitRow::RestoreDecimals() {
  if (decimals_ != 0) return;
  decimals_ = savedDecimals_;
  model_.SetFormat(kDigitFields, static_cast<std::uint8_t>(decimals_));
}

void DigitRow::Choose(const ParameterChoice& choice, double storedValue) {
  if (choice.wholeNumbers) {
    UseWholeNumbers();
  } else {
    RestoreDecimals();
    // Runs while selectedParameter and the limits still belong to the parameter being left.
    if (choice.applyRowFirst) ApplyDigits(selectedParameter);
  }
  selectedParameter = choice.parameter;
  ShowParameter(choice.parameter, storedValue);
  keypadExponents = choice.keypadExponents;
  parameterMin = choice.min;
  parameterMax = choice.max;
  negativeAllowed = choice.negativeAllowed;
  slider = choice.slider;
  // Needs the new limits and slider scale set above. It also hands the stored value, held within
  // the limits, to the new parameter's setter.
  DigitsChanged();
  if (choice.parameter < kParamAdditional) focusedDigit_ = 1;
}

// ---- Evaluation.

void DigitRow::DigitsChanged() {
  double v = RowValue();
  if (belowRange_) {
    // Cleared before ShowDigits, which would otherwise write zeros over the minimum. One below the
    // minimum is enough to reach the lower branch.
    belowRange_ = false;
    v = parameterMin - 1;
  }
  if (v > parameterMax) {
    sliderPosition_ = slider.max;
    ShowDigits(parameterMax);
  } else if (v < parameterMin) {
    sliderPosition_ = slider.min;
    ShowDigits(parameterMin);
  } else {
    sliderPosition_ = SliderPositionOf(slider, v);
  }
  ApplyDigits(selectedParameter);
}

void DigitRow::ApplyDigits(int p) {
  if (belowRange_) {
    for (int k = 1; k <= kDigitFields; ++k) WriteDigit(k, 0);
    sliderPosition_ = slider.min;
    belowRange_ = false;
  }
  // Reads and clamps the fields once more because Enter in a field and KeypadPoint come here
  // without passing through DigitsChanged.
  double v = RowValue();
  if (v > parameterMax) {
    v = parameterMax;
    ShowDigits(v);
  }
  if (v < parameterMin) {
    v = parameterMin;
    ShowDigits(v);
  }
  if (hooks_.apply) hooks_.apply(p, v);
}

void DigitRow::WriteRenderedDigits(int p, bool clampExponent) {
  std::uint8_t digits[kDigitFields] = {};
  std::int8_t exponent = 0;
  bool negative = false;
  model_.GetDigits(digits, &exponent, &negative);
  for (int k = 1; k <= kDigitFields; ++k) WriteDigit(k, digits[k - 1]);
  int e = exponent;
  if (clampExponent) {
    if (e > MaxExponent) e = MaxExponent;
    // The block parameters are whole numbers, so no negative exponent is shown. With 0 decimals
    // the model cuts 5 as 50000 with exponent -4, and four shifts bring it to 00005 with exponent
    // 0.
    const int low = p == kParamBlockStart || p == kParamBlockSize ? 0 : MinExponent;
    if (e < low) e = low;
  }
  WriteExponent(e);
}

void DigitRow::ShowDigits(double x) {
  // This sets the model's sign but not minusVisible_, which is why MoveByUnitOf updates the label
  // itself.
  model_.SetValue(x);
  WriteRenderedDigits(selectedParameter, false);
  if (belowRange_) {
    for (int k = 1; k <= kDigitFields; ++k) WriteDigit(k, 0);
    belowRange_ = false;
  }
}

void DigitRow::ShowParameter(int p, double value) {
  model_.SetValue(value);
  minusVisible_ = value < 0;
  WriteRenderedDigits(p, true);
}

// ---- Steps.

// Digit k takes the value d; a value past 9 or below 0 carries into the digit
// before it. Running out of the first digit is reported, the digits then
// being left as the carry made them.
DigitRow::Overflow DigitRow::Step(std::array<int, kDigitFields + 1>& digits, int k, int d) const {
  Overflow result = Overflow::kNone;
  if (d > 9) {
    // Stepping field 3 of 01900 up gives 10 there: field 2 becomes 2, field 3 becomes 0, and the
    // result is 02000. The work is done on a copy, so the fields stay as they were until
    // CommitDigits.
    result = k > 1 ? Step(digits, k - 1, digits[k - 1] + 1) : Overflow::kCarryOut;
    d = 0;
  } else if (d < 0) {
    result = k > 1 ? Step(digits, k - 1, digits[k - 1] - 1) : Overflow::kBorrowOut;
    d = 9;
  }
  digits[k] = d;
  return result;
}

void DigitRow::CommitDigits(const std::array<int, kDigitFields + 1>& digits) {
  for (int k = 1; k <= kDigitFields; ++k) WriteDigit(k, digits[k]);
}

// A step that runs out of the first digit moves the value by one unit of the
// stepped digit and shows it anew; the evaluation then holds it within the
// limits.
void DigitRow::MoveByUnitOf(int k, int direction) {
  // The place weight of field k. With 2 decimals and exponent 0, field 5 is worth 0.01, so 999.99
  // stepped up becomes 1000, shown as 001.00 with exponent 3.
  const double unit = std::pow(10.0, kDigitFields - decimals_ - k + Exponent());
  const double v = RowValue() + direction * unit;
  ShowDigits(v);
  minusVisible_ = v < 0;
  model_.SetNegative(v < 0);
  DigitsChanged();
}

void DigitRow::DigitUp(int k) {
  if (k < 1 || k > kDigitFields) return;
  const bool negative = model_.IsNegative();
  std::array<int, kDigitFields + 1> digits{};
  for (int i = 1; i <= kDigitFields; ++i) digits[i] = DigitAt(i);
  // Up raises the value, so the digits of a negative number count down.
  const Overflow o = Step(digits, k, digits[k] + (negative ? -1 : 1));
  // A negative value can also cross zero here: -001.00 stepped up at field 1 borrows past the
  // first digit and becomes -1 + 100 = 99.
  if (o != Overflow::kNone) {
    MoveByUnitOf(k, +1);
    return;
  }
  CommitDigits(digits);
  // Checked after the commit because it reads the fields. Once fields 1 to k are zero the sign is
  // dropped, so the next step up counts away from zero.
  if (negative && FieldsZeroThrough(k)) {
    minusVisible_ = false;
    model_.SetNegative(false);
  }
  DigitsChanged();
}

void DigitRow::DigitDown(int k) {
  if (k < 1 || k > kDigitFields) return;
  bool negative = model_.IsNegative();
  const bool zero = FieldsZeroThrough(k);
  // Stepping down from zero turns the sign and lets the digit grow: 000.00 at field 3 becomes
  // -001.00. Where negative values are not allowed, the same step borrows past the first digit.
  if (zero && negativeAllowed) {
    negative = true;
    minusVisible_ = true;
  }
  std::array<int, kDigitFields + 1> digits{};
  for (int i = 1; i <= kDigitFields; ++i) digits[i] = DigitAt(i);
  int d = digits[k];
  if (negative) {
    d += 1;
    if (zero) {
      model_.SetNegative(true);
      ApplyDigits(selectedParameter);
    }
  } else {
    d -= 1;
  }
  const Overflow o = Step(digits, k, d);
  if (o == Overflow::kCarryOut) {
    // A negative value growing past the first digit.
    MoveByUnitOf(k, -1);
    return;
  }
  // Borrowing past the first digit of a positive value: the evaluation takes
  // the parameter's minimum.
  if (o == Overflow::kBorrowOut) belowRange_ = true;
  CommitDigits(digits);
  DigitsChanged();
}

// ---- Typed entry and the keypad.

void DigitRow::KeypadDigit(int n) {
  if (n < 0 || n > 9) return;
  const int f = focusedDigit_;
  keyPending_ = false;
  // Kept before the digit is overwritten, for KeypadBackspace.
  digitUndo_[f] = fields_[f];
  if (f == kExponentField) {
    // Read first, since WriteExponent clears the flag.
    const bool negate = negateExponentPending_;
    WriteExponent(negate ? -n : n);
  } else {
    negateExponentPending_ = false;
    WriteDigit(f, n);
  }
  DigitsChanged();
  // Typing runs from field 5 on into the exponent and from there back to field 1.
  SetFocus(f == kExponentField ? 1 : f + 1);
}

void DigitRow::KeypadBackspace() {
  const int f = focusedDigit_;
  keyPending_ = false;
  // Restores what the focused field held before the last digit typed into it, then moves one field
  // left, stopping at field 1. A field without a typed digit keeps its text, and the slot is not
  // emptied afterwards.
  if (digitUndo_[f]) {
    if (f == kExponentField) negateExponentPending_ = false;
    fields_[f] = *digitUndo_[f];
  }
  DigitsChanged();
  SetFocus(f > 1 ? f - 1 : 1);
}

void DigitRow::KeypadClear() {
  for (int k = 1; k <= kDigitFields; ++k) WriteDigit(k, 0);
  WriteExponent(0);
  minusVisible_ = false;
  // The zeros are evaluated like any other entry, so a parameter whose minimum is above 0 ends at
  // that minimum.
  DigitsChanged();
  model_.SetNegative(false);
  focusedDigit_ = 1;
}

void DigitRow::KeypadPoint() {
  const int f = focusedDigit_;
  if (f < 2 || f > kDigitFields) return;
  // The point goes in front of the focused field and the digits stay, so the value changes: with
  // field 3 focused, 123.45 becomes 12.345. Field 1 and the exponent are refused above.
  decimals_ = kExponentField - f;
  model_.SetFormat(kDigitFields, static_cast<std::uint8_t>(decimals_));
  ApplyDigits(selectedParameter);
}

void DigitRow::KeypadSign() {
  const int f = focusedDigit_;
  if (f < kExponentField) {
    if (negativeAllowed) {
      minusVisible_ = !minusVisible_;
      model_.SetNegative(!model_.IsNegative());
      DigitsChanged();
    }
  } else {
    const int negated = -Exponent();
    WriteExponent(negated);
    // Set after WriteExponent, which clears it. The next digit typed into the exponent is entered
    // negated, so sign and then 3 give -3. The flipped exponent itself waits for the next
    // evaluation.
    negateExponentPending_ = true;
    keyPending_ = false;
  }
  SetFocus(f);
}

void DigitRow::KeypadUnit(int u) {
  if (u < 1 || u > 3) return;
  keyPending_ = false;
  // Only the exponent is replaced: with the default exponents 0, 3 and 6, key 2 makes digits
  // reading 004.70 stand for 4700.
  WriteExponent(keypadExponents[u - 1]);
  DigitsChanged();
}

void DigitRow::KeypadEnter() {
  if (hooks_.startStop) hooks_.startStop();
}

void DigitRow::KeypadCommand(int code) {
  if (code >= 1 && code <= 9) return KeypadDigit(code);
  switch (code) {
    case 10: return KeypadDigit(0);
    case 11: return KeypadClear();
    case 12: return KeypadBackspace();
    case 13: return KeypadEnter();
    case 16: return KeypadPoint();
    case 17: return KeypadSign();
    case 18: return KeypadUnit(3);
    case 19: return KeypadUnit(2);
    case 20: return KeypadUnit(1);
    default: return;
  }
}

HookKeyAction DigitRow::HookKeyDown(int virtualKey) {
  const HookKey key = HookKeyOf(virtualKey);
  switch (key.action) {
    case HookKeyAction::kDigit: KeypadDigit(key.digit); break;
    case HookKeyAction::kBackspace: KeypadBackspace(); break;
    case HookKeyAction::kEnter: KeypadEnter(); break;
    case HookKeyAction::kClear: KeypadClear(); break;
    case HookKeyAction::kSign: KeypadSign(); break;
    case HookKeyAction::kPoint: KeypadPoint(); break;
    case HookKeyAction::kOpenAdditional:
    // The row only sends typing back to field 1 here, without calling the focus hook.
    case HookKeyAction::kNextParameter: focusedDigit_ = 1; break;
    case HookKeyAction::kNone: break;
  }
  return key.action;
}

// ---- Events of the fields.

void DigitRow::FieldClicked(int k) {
  if (k >= 1 && k <= kExponentField) focusedDigit_ = k;
}

void DigitRow::DigitKeyDown(int key, int k) {
  if (k < 1 || k > kDigitFields) return;
  keyPending_ = false;
  switch (key) {
    case kKeyEnter: ApplyDigits(selectedParameter); break;
    // Left from field 1 wraps to the exponent, and Right from field 5 reaches it as field 6.
    case kKeyLeft: SetFocus(k == 1 ? kExponentField : k - 1); break;
    case kKeyUp: DigitUp(k); break;
    case kKeyRight: SetFocus(k + 1); break;
    case kKeyDown: DigitDown(k); break;
    // The control may change its own text after such a key; the mark makes FieldEdited answer with
    // the row's text and so undo the change.
    default: keyPending_ = true; break;
  }
}

void DigitRow::ExponentKeyDown(int key) {
  keyPending_ = false;
  switch (key) {
    case kKeyUp:
      WriteExponent(Exponent() + 1);
      DigitsChanged();
      break;
    case kKeyDown:
      WriteExponent(Exponent() - 1);
      DigitsChanged();
      break;
    case kKeyEnter: ApplyDigits(selectedParameter); break;
    case kKeyLeft:
      SetFocus(kDigitFields);
      keyPending_ = true;
      break;
    case kKeyRight:
      SetFocus(1);
      keyPending_ = true;
      break;
    default: keyPending_ = true; break;
  }
}

std::string DigitRow::FieldEdited(int k, const std::string& text) {
  if (k < 1 || k > kExponentField) return {};
  if (keyPending_) {
    keyPending_ = false;
    return fields_[k];
  }
  const std::optional<long long> v = IntegerOf(text);
  // A digit field takes exactly one character, which also rules out a minus. The exponent takes
  // -99 to 99 and is stored in plain form, "007" as "7". Nothing is evaluated here, so the new
  // text counts from the next evaluation on.
  const bool fits = k == kExponentField ? v && *v >= -99 && *v <= 99 : v && text.size() == 1;
  if (fits) fields_[k] = k == kExponentField ? std::to_string(*v) : text;
  return fields_[k];
}

// ---- Pictures and the auto-repeat.

void DigitRow::DigitPicture(int k, bool up) {
  // Direction and field are remembered for RepeatTick, which repeats this same step.
  repeatUp_ = up;
  repeatDigit_ = true;
  repeatPosition_ = k;
  up ? DigitUp(k) : DigitDown(k);
}

bool DigitRow::ExponentPicture(bool up) {
  repeatUp_ = up;
  repeatDigit_ = false;
  keyPending_ = false;
  const int limit = up ? MaxExponent : MinExponent;
  if (Exponent() == limit) {
    // The number stays the same; the write only drops a pending negation.
    WriteExponent(limit);
    return false;
  }
  WriteExponent(Exponent() + (up ? 1 : -1));
  DigitsChanged();
  return true;
}

void DigitRow::RepeatTick() {
  if (repeatDigit_) {
    repeatUp_ ? DigitUp(repeatPosition_) : DigitDown(repeatPosition_);
  } else {
    const int limit = repeatUp_ ? MaxExponent : MinExponent;
    WriteExponent(Exponent() == limit ? limit : Exponent() + (repeatUp_ ? 1 : -1));
  }
  // Needed for the exponent branch. DigitUp and DigitDown have already evaluated the row, so a
  // digit step is evaluated a second time.
  DigitsChanged();
}

// ---- The wheel.

void DigitRow::WheelOverDigit(int k, int delta) {
  keyPending_ = false;
  // Only the sign of delta matters: one call is one step, however large the delta.
  if (delta > 0) DigitUp(k);
  if (delta < 0) DigitDown(k);
}

void DigitRow::WheelOverExponent(int delta) {
  keyPending_ = false;
  if (delta == 0) return;
  WriteExponent(Exponent() + (delta > 0 ? 1 : -1));
  DigitsChanged();
}

// The step is one unit of the last digit, so it grows with the exponent: 0.01 with 2 decimals and
// exponent 0, 10 with exponent 3.
void DigitRow::WheelOverSlider(int delta) { WheelOverDigit(kDigitFields, delta); }

// ---- The slider.

void DigitRow::SliderMoved(int position) {
  // std::clamp needs its lower bound not to exceed the upper one; taking the smaller end keeps
  // that true even for a scale whose min is above its max.
  sliderPosition_ = std::clamp(position, std::min(slider.min, slider.max), slider.max);
  double v = SliderValueAt(slider, sliderPosition_);
  if (v < parameterMin) v = parameterMin;
  if (v > parameterMax) v = parameterMax;
  // Rounds to the nearest whole number with halves going down: 2.5 gives 2 and 2.6 gives 3.
  if (selectedParameter == kParamBlockStart || selectedParameter == kParamBlockSize) v = std::ceil(v - 0.5);
  model_.SetValue(v);
  minusVisible_ = v < 0;
  WriteRenderedDigits(selectedParameter, true);
  // DigitsChanged would compute the slider position anew from the shown digits and could move the
  // slider off the place just chosen.
  ApplyDigits(selectedParameter);
}

void DigitRow::SliderKeyDown(int key) {
  if (key == kKeyLeft) DigitDown(kDigitFields);
  if (key == kKeyRight) DigitUp(kDigitFields);
}

}  // namespace generator
