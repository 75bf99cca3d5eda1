/*
 * Builds the dialog for the channel count, sampling rate, sample format and range of raw data, and
 * turns the texts into fileChannelCount and fileSamplingRate. Typing and arrow clicks both go
 * through AdjustChannelCount, which keeps the edit, the arrows and the stored count in step. The
 * rate is read only when the dialog closes, and FormClose can refuse the close. A changed range is
 * handed to onRangeChanged, which may reject it.
 */
#include "apps/workstation/forms/OpenDataWindow.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "apps/common/languages/NumberTexts.h"
#include "platform/vcl/FormBuilder.h"

namespace vandrel {

namespace {

// A whole number as the forms layer converts it: the whole text, optional
// sign; otherwise the conversion error the application reports.
int WholeNumber(const std::string& text) {
  int value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over: "+8" gives
  // 8.
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, ec] = std::from_chars(begin, end, value);
  // Empty text, a number too big for int and leftover characters, as in "8 " or "8x", end in the
  // exception, so no partly read number reaches the caller.
  if (text.empty() || ec != std::errc() || stop != end) throw Exception("'" + text + "' is not a valid integer value");
  return value;
}

}  // namespace

TOpenDataWindowForm::TOpenDataWindowForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("OpenDataWindowForm");
  SetBorderStyle(bsDialog);
  SetBorderIcons({});
  SetPosition(poMainFormCenter);
  SetClientWidth(265);
  SetClientHeight(232);

  Label1 = vcl::Make<TLabel>(this, this, "Label1", {12, 14});
  Edit1 = vcl::Make<TEdit>(this, this, "Edit1", {160, 10, 72, 21}, "1");
  // These arrows have no associated edit, unlike the two pairs below; AdjustChannelCount carries
  // the number between them and Edit1.
  UpDown1 = vcl::Make<TUpDown>(this, this, "UpDown1", {232, 10, 17, 21});
  UpDown1->SetMin(1);
  UpDown1->SetMax(32);
  UpDown1->SetPosition(1);
  Label2 = vcl::Make<TLabel>(this, this, "Label2", {12, 42});
  Edit2 = vcl::Make<TEdit>(this, this, "Edit2", {160, 38, 89, 21}, "1000");
  Label3 = vcl::Make<TLabel>(this, this, "Label3", {12, 70});
  EditBitNumber = vcl::Make<TEdit>(this, this, "EditBitNumber", {160, 66, 72, 21}, "8");
  // Read-only, so the bit number changes through the arrows and stays within 4 to 16.
  EditBitNumber->SetReadOnly(true);
  UpDownBitNumber = vcl::Make<TUpDown>(this, this, "UpDownBitNumber", {232, 66, 17, 21});
  UpDownBitNumber->SetMin(4);
  UpDownBitNumber->SetMax(16);
  UpDownBitNumber->SetPosition(8);
  UpDownBitNumber->SetAssociate(EditBitNumber);
  Label4 = vcl::Make<TLabel>(this, this, "Label4", {12, 98});
  EditShift = vcl::Make<TEdit>(this, this, "EditShift", {160, 94, 72, 21}, "0");
  EditShift->SetReadOnly(true);
  UpDownShift = vcl::Make<TUpDown>(this, this, "UpDownShift", {232, 94, 17, 21});
  UpDownShift->SetMin(-16);
  UpDownShift->SetMax(16);
  UpDownShift->SetPosition(0);
  UpDownShift->SetAssociate(EditShift);
  Label5 = vcl::Make<TLabel>(this, this, "Label5", {12, 126});
  ComboBoxRange = vcl::Make<TComboBox>(this, this, "ComboBoxRange", {160, 122, 89, 21});
  for (const char* range : {"1", "2", "2,048", "2,5", "5", "10"}) ComboBoxRange->Items()->Add(range);
  ComboBoxRange->SetItemIndex(0);
  IsSignedBox = vcl::Make<TCheckBox>(this, this, "IsSignedBox", {12, 156, 237, 17}, "Signed");
  IsSignedBox->SetChecked(true);
  BitBtn2 = vcl::Make<TBitBtn>(this, this, "BitBtn2", {92, 190, 81, 27});
  BitBtn2->SetKind(bkOK);

  // The handlers are attached after the starting values are in place, so filling the controls does
  // not run them.
  Edit1->OnChange = vcl::Handler(this, &TOpenDataWindowForm::Edit1Change);
  UpDown1->OnClick = vcl::Handler(this, &TOpenDataWindowForm::UpDown1Click);
  ComboBoxRange->OnChange = vcl::Handler(this, &TOpenDataWindowForm::OnChangeRange);
  OnClose = vcl::Handler(this, &TOpenDataWindowForm::FormClose);
  SetLanguage(0);
}

void TOpenDataWindowForm::SetInputsEnabled(bool enabled, int mask) {
  // The mask picks the groups to change and leaves the others as they are: 6 covers both the count
  // and the rate, 4 the rate alone.
  if (mask & 2) {
    Edit1->SetEnabled(enabled);
    UpDown1->SetEnabled(enabled);
  }
  if (mask & 4) Edit2->SetEnabled(enabled);
}

void TOpenDataWindowForm::SetLanguage(int language) {
  const bool ru = language == 1;
  SetCaption(ru ? "Открыть Данные" : "Open Data");
  Label1->SetCaption(ru ? "Количество каналов:" : "Channels number:");
  Label2->SetCaption(ru ? "Частота дискр.(Гц):" : "Sampling rate ( Hz ):");
  Label3->SetCaption(ru ? "Разрядность" : "Bit number");
  Label4->SetCaption(ru ? "Сдвиг данных <<" : "Data shift <<");
  Label5->SetCaption(ru ? "Диапазон, В" : "Range, V");
  BitBtn2->SetCaption(ru ? "Ок" : "Ok");
}

void TOpenDataWindowForm::AdjustChannelCount(int delta) {
  // With "32" in the edit and delta 1, the sum 33 is cut back to 32. Text that is no whole number
  // throws here, before the stored count or the arrows change.
  const int count = std::clamp(WholeNumber(Edit1->Text()) + delta, 1, 32);
  fileChannelCount = count;
  UpDown1->SetPosition(count);
  // Showing the number again changes the text only when it was out of range.
  if (Edit1->Text() != std::to_string(count)) Edit1->SetText(std::to_string(count));
}

void TOpenDataWindowForm::Edit1Change(TObject* Sender) { AdjustChannelCount(0); }

void TOpenDataWindowForm::UpDown1Click(TObject* Sender, TUDBtnType Button) {
  // The arrow has stepped the position already; the count follows the text.
  AdjustChannelCount(Button == btNext ? 1 : -1);
}

void TOpenDataWindowForm::FormClose(TObject* Sender, TCloseAction& Action) {
  // A disabled rate edit is not read, so the rate already stored in fileSamplingRate is the one
  // checked below.
  if (Edit2->Enabled()) {
    const std::optional<double> rate = languages::TryTextToFloat(Edit2->Text());
    fileSamplingRate = rate ? static_cast<float>(*rate) : 0.0f;
  }
  // Written as a negated comparison so that NaN is refused along with zero and negative rates. The
  // default of 1000 is put back and caNone keeps the dialog open for the user to see it.
  if (!(fileSamplingRate > 0.0f)) {
    fileSamplingRate = 1000.0f;
    Edit2->SetText("1000");
    Action = caNone;
  }
}

void TOpenDataWindowForm::OnChangeRange(TObject* Sender) {
  // Without a callback, or when it returns false, the box falls back to showing "1,0".
  if (onRangeChanged && onRangeChanged(ComboBoxRange->Text())) return;
  ComboBoxRange->SetText("1,0");
}

}  // namespace vandrel
