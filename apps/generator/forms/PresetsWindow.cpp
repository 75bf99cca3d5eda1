/*
 * Keeps a list box and a store of saved signal records in step: list row 0 is record 1, and the
 * handlers add one to get from row to record. The constructor builds the controls, loads the store
 * and drops bad records; FillList then rebuilds the list and shows its first entry through
 * SaveListClick. Saving, renaming and deleting change the store first and call FillList
 * afterwards, while applying copies the store's current record into the shared settings.
 * storeValid gates the display of values, and the destructor saves the store.
 */
#include "apps/generator/forms/PresetsWindow.h"

#include <cmath>
#include <optional>
#include <string>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/common/settings/KeptSettings.h"
#include "apps/generator/logic/GeneratorConfig.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "platform/vcl/FormBuilder.h"
#include "platform/vcl/WinUser.h"

namespace generator {

using languages::GetLanguageString;

namespace {

// Indexed by signalType, 0 to 6. Type 7 is also accepted in a record but has no entry, so ShowType
// tests the index before reading here.
constexpr const char* kTypeNames[7] = {"Постоянный сигнал", "Синус",           "Импульс",       "Меандр",
                                       "Треугольник",       "Возрастающая пила", "Убывающая пила"};
constexpr const char* kPolarityNames[3] = {"положительная", "отрицательная", "биполярная"};

// The finite test matters where HUGE_VAL is the upper limit: infinity would pass the comparison
// there, and this way the limit means any finite number. NaN is refused as well.
bool Within(double x, double low, double high) { return std::isfinite(x) && x >= low && x <= high; }

}  // namespace

TForm5::TForm5(TComponent* AOwner, PresetsHost host) : TForm(AOwner), host_(std::move(host)) {
  SetName("Form5");
  SetBorderStyle(bsToolWindow);
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(8);
  SetClientWidth(348);
  SetClientHeight(235);
  SetShowHint(true);

  SaveList = vcl::Make<TListBox>(this, this, "SaveList", {8, 8, 124, 160});
  SaveName = vcl::Make<TEdit>(this, this, "SaveName", {8, 176, 124, 21});
  Bevel2 = vcl::Make<TBevel>(this, this, "Bevel2", {138, 8, 204, 160});
  // Index i pairs a caption with its value. Row i starts at 14 + 17 * i, so the last, i = 8,
  // starts at 150 and ends at 165, above the bevel's lower edge at 168.
  TLabel** captions[9] = {&Label2, &Label1, &Label4, &Label5, &Label6, &Label11, &Label8, &Label9, &Label13};
  const char* captionNames[9] = {"Label2", "Label1", "Label4", "Label5", "Label6", "Label11", "Label8", "Label9", "Label13"};
  TLabel** values[9] = {&Label3, &AmpMain, &FreqMain, &PerMain, &DurMain, &Label7, &Label10, &Label12, &Label14};
  const char* valueNames[9] = {"Label3", "AmpMain", "FreqMain", "PerMain", "DurMain", "Label7", "Label10", "Label12", "Label14"};
  for (int i = 0; i < 9; ++i) {
    *captions[i] = vcl::Make<TLabel>(this, this, captionNames[i], {144, 14 + 17 * i, 84, 15});
    *values[i] = vcl::Make<TLabel>(this, this, valueNames[i], {230, 14 + 17 * i, 108, 15});
    (*values[i])->SetEnabled(false);
  }
  SaveButton = vcl::Make<TButton>(this, this, "SaveButton", {138, 174, 66, 25});
  ApplyButton = vcl::Make<TButton>(this, this, "ApplyButton", {207, 174, 66, 25});
  DeleteButton = vcl::Make<TButton>(this, this, "DeleteButton", {276, 174, 66, 25});

  SaveList->OnClick = vcl::Handler(this, &TForm5::SaveListClick);
  SaveList->OnDblClick = vcl::Handler(this, &TForm5::SaveListDblClick);
  SaveName->OnKeyDown = vcl::Handler(this, &TForm5::SaveNameKeyDown);
  SaveButton->OnClick = vcl::Handler(this, &TForm5::SaveButtonClick);
  ApplyButton->OnClick = vcl::Handler(this, &TForm5::ApplyButtonClick);
  DeleteButton->OnClick = vcl::Handler(this, &TForm5::DeleteButtonClick);

  if (host_.settings != nullptr) {
    SetBounds(host_.settings->Save_X, host_.settings->Save_Y, Width(), Height());
    BringOntoScreen(this);
  }
  LocalizePresetsWindow();
  if (!host_.presetPath.empty()) {
    storeValid = false;
    store_ = std::make_unique<PresetsStore>(host_.presetPath);
    // Only a positive result counts as loaded presets. Otherwise store_ stays in place all the
    // same, so that SaveButtonClick can add a first record to it.
    storeValid = store_->Load() > 0;
  }
  ClearValues();
  // Every record is checked as it is read: the implausible ones go, the file
  // as it was is kept aside and the good ones are written back at once.
  if (storeValid) {
    bool damaged = false;
    SavedSignalRecord r;
    // Counting down keeps the numbers still to be checked fixed: after record 3 of 5 is deleted,
    // records 1 and 2 keep their places, and those that move up were checked already.
    for (int n = store_->GetCount(); n >= 1; --n) {
      if (store_->GetRecord(n, r) == kPresetOk && !Plausible(r)) {
        store_->Delete(n);
        damaged = true;
      }
    }
    if (damaged) {
      if (store_->GetCount() > 0) store_->Select(1);
      storeValid = store_->GetCount() > 0;
      // The remaining records are written here only once the original has been moved; if the move
      // fails, this step leaves the file as it is.
      if (SetDamagedAside()) store_->Save();
    }
  }
  if (storeValid) FillList();
  // A file with a part of a record is damaged: kept aside, not overwritten.
  if (store_ && store_->Damaged()) DiscardStore();
}

TForm5::~TForm5() {
  if (store_ && store_->Save() == kPresetFailed && !store_->WriteError().empty()) {
    const std::string text =
        GetLanguageString(kTextPresetsNotWritten) + " \"" + store_->Path() + "\":\n" + store_->WriteError();
    MessageBox(host_.owner != nullptr ? host_.owner->Handle() : nullptr, text.c_str(),
               GetLanguageString(kTextError).c_str(), MB_OK | MB_ICONERROR);
  }
  store_.reset();
  if (host_.settings != nullptr) {
    host_.settings->Save_X = Left();
    host_.settings->Save_Y = Top();
  }
}

void TForm5::ToggleVisible() { SetVisible(!Visible()); }

void TForm5::LocalizePresetsWindow() {
  SetCaption(GetLanguageString(78));
  SaveButton->SetCaption(GetLanguageString(79));
  ApplyButton->SetCaption(GetLanguageString(80));
  DeleteButton->SetCaption(GetLanguageString(90));
  TLabel* captions[9] = {Label2, Label1, Label4, Label5, Label6, Label11, Label8, Label9, Label13};
  for (int i = 0; i < 9; ++i) captions[i]->SetCaption(GetLanguageString(81 + i));
  SaveList->SetHint(GetLanguageString(143));
  SaveName->SetHint(GetLanguageString(144));
  SaveButton->SetHint(GetLanguageString(145));
  ApplyButton->SetHint(GetLanguageString(146));
  DeleteButton->SetHint(GetLanguageString(147));
}

// The selection is not kept: a rebuild that finds records ends on the first row. With no records
// left the value labels stay as they were, so a caller that may empty the list has to clear them.
void TForm5::FillList() {
  SaveList->Items()->Clear();
  if (!store_) return;
  SavedSignalRecord r;
  for (int n = 1; n <= store_->GetCount(); ++n) {
    // Stopping at the first unreadable record, rather than skipping it, keeps row n - 1 tied to
    // record n.
    if (store_->GetRecord(n, r) != kPresetOk) break;
    SaveList->Items()->Add(PresetName(r));
  }
  if (SaveList->Items()->Count() > 0) {
    SaveList->SetItemIndex(0);
    SaveListClick(SaveList);
  }
}

// The ranges are repeated in ApplyButtonClick, field by field, so a change to one belongs in both.
// The polarity test also keeps ShowValues within the three entries of kPolarityNames, which it
// indexes without a test.
bool TForm5::Plausible(const SavedSignalRecord& r) const {
  // A frequency above the board's highest is no damage: another board may
  // have saved it, and applying it takes the board's highest.
  return r.signalType >= 0 && r.signalType <= 7 && r.filter <= 1 && Within(r.amplitude, 0, 10) &&
         Within(r.frequency, 0, HUGE_VAL) && Within(r.duration, 0, 40) && Within(r.offset, -20, 20) &&
         r.singleShot <= 1 && r.polarity >= 0 && r.polarity <= 2;
}

void TForm5::SaveListClick(TObject*) {
  SavedSignalRecord r;
  if (!store_ || store_->GetRecord(SaveList->ItemIndex() + 1, r) != kPresetOk) {
    ClearValues();
    return;
  }
  if (!Plausible(r)) {
    storeValid = false;
    ClearValues();
    DiscardStore();
    return;
  }
  // The order counts: ShowValues fills the timing labels and ShowType then blanks those that do
  // not apply to the type. A constant signal saved with 50 Hz would otherwise show that frequency
  // and a period of 0.02 s.
  ShowValues(r);
  ShowType(r);
  SaveName->SetText(PresetName(r));
  SaveName->SetEnabled(true);
}

void TForm5::SaveListDblClick(TObject* Sender) { ApplyButtonClick(Sender); }

void TForm5::ShowValues(const SavedSignalRecord& r) {
  if (!storeValid) return;
  // The units and words are Russian in every language; the prefixes follow
  // the language.
  Label3->SetEnabled(true);
  AmpMain->SetCaption(FormatValue(r.amplitude, "В"));
  FreqMain->SetCaption(FormatValue(r.frequency, "Гц"));
  // No period without a frequency (not the period of the preset shown before).
  PerMain->SetCaption(r.frequency != 0 ? FormatValue(1 / r.frequency, "с") : "");
  DurMain->SetCaption(FormatValue(r.duration, "с"));
  Label7->SetCaption(FormatValue(r.offset, "В"));
  Label10->SetCaption(r.filter == 1 ? "включено" : "выключено");
  Label12->SetCaption(kPolarityNames[r.polarity]);
  Label14->SetCaption(r.singleShot == 1 ? "включено" : "выключено");
}

void TForm5::ShowType(const SavedSignalRecord& r) {
  Label3->SetCaption(r.signalType >= 0 && r.signalType < 7 ? kTypeNames[r.signalType] : "");
  for (TLabel* l : {AmpMain, Label7, Label10, Label12, Label14}) l->SetEnabled(true);
  // The branches differ only in frequency, period and duration: a constant signal (0) shows none
  // of them, a pulse (2) all three, and the default types no duration.
  switch (r.signalType) {
    case 0:
      for (TLabel* l : {FreqMain, PerMain, DurMain}) {
        l->SetCaption("");
        l->SetEnabled(false);
      }
      break;
    case 2:
      for (TLabel* l : {FreqMain, PerMain, DurMain}) l->SetEnabled(true);
      break;
    case 7:
      break;
    default:
      FreqMain->SetEnabled(true);
      PerMain->SetEnabled(true);
      DurMain->SetCaption("");
      DurMain->SetEnabled(false);
      break;
  }
}

void TForm5::ClearValues() {
  for (TLabel* l : {Label3, AmpMain, FreqMain, PerMain, DurMain, Label12, Label7, Label10, Label14}) l->SetCaption("");
  SaveName->SetText("");
  SaveName->SetEnabled(false);
}

bool TForm5::SetDamagedAside() {
  // The damaged file is kept aside rather than deleted, under a name of its
  // own, so that an earlier copy is never overwritten and what it held can
  // still be looked at.
  std::string error;
  const std::optional<std::string> aside = kept::SetFileAside(host_.presetPath, error);
  const std::string text = aside ? GetLanguageString(kTextPresetsSetAside) + " \"" + *aside + "\""
                                 : GetLanguageString(kTextPresetsNotSetAside) + " \"" + host_.presetPath + "\":\n" + error;
  MessageBox(host_.owner != nullptr ? host_.owner->Handle() : nullptr, text.c_str(), GetLanguageString(kTextError).c_str(),
             MB_OK | MB_ICONWARNING);
  return aside.has_value();
}

void TForm5::DiscardStore() {
  SetDamagedAside();
  if (store_) store_->Clear();
  store_.reset();
  // The new store has the same path but is not loaded, so it starts without the refused records
  // and later presets have somewhere to go. Resetting the value labels and storeValid is left to
  // the caller.
  store_ = std::make_unique<PresetsStore>(host_.presetPath);
  SaveList->Items()->Clear();
}

void TForm5::SaveButtonClick(TObject*) {
  GeneratorSettings& s = *host_.settings;
  if (s.SignalType == kSignalFile || !store_) return;
  SavedSignalRecord r = EmptyPresetRecord();
  // The number is the count of rows, so a name can come up twice: with signal0 to signal2 listed,
  // deleting signal0 makes the next one signal2 again. Records are addressed by number, not by
  // name.
  SetPresetName(r, "signal" + std::to_string(SaveList->Items()->Count()));
  r.signalType = s.SignalType;
  r.amplitude = s.Amplitude;
  r.frequency = s.Frequency;
  r.duration = s.Duration;
  r.offset = host_.offset ? host_.offset() : s.Offset;
  r.filter = s.FilterActive ? 1 : 0;
  r.polarity = s.Polarity;
  r.singleShot = s.PlayLoop ? 1 : 0;
  // Has to be set before FillList, because ShowValues shows nothing while it is false, as it is
  // after a start without presets.
  storeValid = true;
  const int selected = SaveList->ItemIndex();
  if (selected < 0) {
    store_->Append(r);
  } else {
    store_->Insert(r, selected + 1);
  }
  FillList();
}

void TForm5::DeleteButtonClick(TObject*) {
  const int selected = SaveList->ItemIndex();
  if (selected < 0 || !store_) {
    ClearValues();
    return;
  }
  store_->Delete(selected + 1);
  FillList();
  if (SaveList->Items()->Count() > 0) {
    SaveList->SetItemIndex(0);
    SaveListClick(SaveList);
  } else {
    ClearValues();
  }
}

void TForm5::SaveNameKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key != VK_RETURN || SaveList->ItemIndex() < 0 || SaveName->Text().empty() || !store_) return;
  // A name of 30 characters or more is refused without a word.
  store_->SetName(SaveName->Text(), SaveList->ItemIndex() + 1);
  // The list and the name box are filled from the store again, so a refused name disappears from
  // the box. The selection moves to the first row.
  FillList();
}

void TForm5::ApplyButtonClick(TObject*) {
  if (!store_ || store_->GetCount() == 0) return;
  GeneratorSettings& s = *host_.settings;
  SavedSignalRecord r;
  // The record comes from the store's own current position, not from the list's index.
  store_->GetCurrent(r);
  const auto fail = [this] {
    storeValid = false;
    ClearValues();
    DiscardStore();
  };
  if (r.signalType < 0 || r.signalType > 7 || r.filter > 1) return fail();
  s.FilterActive = r.filter == 1;
  s.SignalType = r.signalType;
  if (!Within(r.amplitude, 0, 10)) return fail();
  s.Amplitude = r.amplitude;
  if (!Within(r.frequency, 0, HUGE_VAL)) return fail();
  // Without a host limit the preset's own frequency serves as the limit, so the minimum changes
  // nothing. With a limit of 1 MHz, a preset of 2 MHz is applied as 1 MHz.
  const double max = host_.maxFrequency ? host_.maxFrequency() : r.frequency;
  s.Frequency = std::min(r.frequency, max);
  if (!Within(r.duration, 0, 40)) return fail();
  s.Duration = r.duration;
  if (!Within(r.offset, -20, 20)) return fail();
  if (host_.setOffset) {
    host_.setOffset(r.offset);
  } else {
    s.Offset = r.offset;
  }
  if (r.singleShot > 1) return fail();
  s.PlayLoop = r.singleShot == 1;
  if (r.polarity < 0 || r.polarity > 2) return fail();
  s.Polarity = r.polarity;
  // Called last, once all the settings are assigned, so that the windows it updates show the
  // complete preset.
  if (host_.showAllParameters) host_.showAllParameters();
}

}  // namespace generator
