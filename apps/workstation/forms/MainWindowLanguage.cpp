// The interface language: the main window's and the settings window's texts
// from the language table, then every other window's own switch.
#include "apps/workstation/forms/Gains.h"
#include "apps/workstation/forms/HotPlug.h"
#include "apps/workstation/logic/LanguageTable.h"
#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/forms/MarkersWindow.h"
#include "apps/workstation/forms/OpenDataWindow.h"
#include "apps/workstation/forms/ParamWindow.h"
#include "platform/vcl/Dialogs.h"

namespace vandrel {

namespace {

std::string RowKey(const LanguageRow& row) {
  return std::to_string(static_cast<int>(row.window)) + "." + (row.control != nullptr ? row.control : "");
}

}  // namespace

TComponent* TMainWindowForm::LanguageTarget(const LanguageRow& row) const {
  TForm* form = nullptr;
  switch (row.window) {
    case TextWindow::Main:
      form = const_cast<TMainWindowForm*>(this);
      break;
    case TextWindow::Settings:
      form = SettingsWindow;
      break;
    case TextWindow::Markers:
      form = FormMarkersWindow;
      break;
    case TextWindow::HotPlug:
      form = FormHotPlug;
      break;
  }
  if (form == nullptr || row.control == nullptr) return form;
  return form->FindComponent(row.control);
}

void TMainWindowForm::RememberDesignedTexts() {
  for (const LanguageRow& row : LanguageRows()) {
    if (row.english != kDesignedText) continue;
    if (auto* control = dynamic_cast<TControl*>(LanguageTarget(row))) DesignedTexts[RowKey(row)] = control->Caption();
  }
}

void TMainWindowForm::ApplyLanguageColumn(int language) {
  for (const LanguageRow& row : LanguageRows()) {
    const char* text = language == 1 ? row.russian : row.english;
    if (text == nullptr || row.property == TextProperty::AddedItem) continue;
    TComponent* target = LanguageTarget(row);
    if (target == nullptr) continue;
    std::string value = text;
    if (text == kDesignedText) {
      const auto designed = DesignedTexts.find(RowKey(row));
      if (designed == DesignedTexts.end()) continue;
      value = designed->second;
    }
    switch (row.property) {
      case TextProperty::Caption:
        if (auto* control = dynamic_cast<TControl*>(target))
          control->SetCaption(value);
        else if (auto* item = dynamic_cast<TMenuItem*>(target))
          item->SetCaption(value);
        break;
      case TextProperty::Hint:
        if (auto* control = dynamic_cast<TControl*>(target)) control->SetHint(value);
        break;
      case TextProperty::Filter:
        if (auto* dialog = dynamic_cast<TOpenDialog*>(target)) dialog->SetFilter(value);
        break;
      case TextProperty::DefaultExt:
        if (auto* dialog = dynamic_cast<TOpenDialog*>(target)) dialog->SetDefaultExt(value);
        break;
      case TextProperty::RadioItem:
        // The button's text in its place; the group's choice stays.
        if (auto* group = dynamic_cast<TRadioGroup*>(target); group != nullptr && row.index < group->Items()->Count())
          group->Items()->SetString(row.index, value);
        break;
      case TextProperty::ListItem:
        if (auto* box = dynamic_cast<TComboBox*>(target); box != nullptr && row.index < box->Items()->Count())
          ReplaceComboItem(box, row.index, value);
        break;
      case TextProperty::AddedItem:
        break;
    }
  }
  // The timer tab's three labels centred over their frame.
  TSettingsWindowForm* s = SettingsWindow;
  for (TLabel* label : {s->LabelTimerTimer, s->LabelTimerMode, s->LabelTimerDevider})
    label->SetLeft(s->Bevel1->Left() + (s->Bevel1->Width() - label->Width()) / 2);
  // The trigger input's list rebuilt in the language, its choice kept.
  const int chosen = s->SyncroInputBox->ItemIndex();
  s->SyncroInputBox->Items()->Clear();
  for (const LanguageRow& row : LanguageRows())
    if (row.property == TextProperty::AddedItem && LanguageTarget(row) == s->SyncroInputBox)
      s->SyncroInputBox->Items()->Add(language == 1 ? row.russian : row.english);
  s->SyncroInputBox->SetItemIndex(chosen);
}

void TMainWindowForm::RadioLanguage(TObject*) {
  TSettingsWindowForm* s = SettingsWindow;
  if (s->RadioEnglish->Checked()) {
    Language = 0;
    ApplyLanguageColumn(0);
  } else if (s->RadioRussian->Checked()) {
    Language = 1;
    ApplyLanguageColumn(1);
  }
  ButtonRun->SetCaption(RunButtonCaption(Running(), Language));
  SetDialogLanguage(Language == 1 ? "ru" : "en");
  // The pair's settings, then every other window's own switch, whatever the buttons showed.
  // The trigger-source boxes keep their texts in both languages: re-applying the source would
  // run the parameters-changed path, emptying a stopped view and restarting a running board.
  ChannelPairChange(nullptr);
  s->SetLanguage(Language);
  if (ParamWindow != nullptr) ParamWindow->SetLanguage(Language);
  if (OpenDataWindow != nullptr) OpenDataWindow->SetLanguage(Language);
  if (GainsWindow != nullptr) GainsWindow->SetLabels(Language, DeviceInfo.hasGainsPerChannel != 0);
  if (Connected()) ShowDeviceTitle();  // without a connected board the title stays as it is
  ShowSizeAndRate(BufferSize, ShownRate);
  if (onLanguage) onLanguage(this);
}

}  // namespace vandrel
