// The presets window: lists the saved signal settings by name, shows the
// values of the chosen one, saves the current settings as a new preset,
// renames, deletes and applies presets.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "apps/generator/logic/PresetsStore.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace generator {

struct GeneratorSettings;

// What the window takes from the rest of the program.
struct PresetsHost {
  GeneratorSettings* settings = nullptr;
  // The presets file ("generator.sav" beside the configuration); empty: no
  // presets at all.
  std::string presetPath;
  // The connected board's highest frequency.
  std::function<double()> maxFrequency;
  // The additional window's offset (its parameter 6): read and set.
  std::function<double()> offset;
  std::function<void(double)> setOffset;
  // Brings the main window and the additional window up to date.
  std::function<void()> showAllParameters;
  // The owner of the window's message box (none: no owner).
  TForm* owner = nullptr;
};

class TForm5 : public TForm {
 public:
  TForm5(TComponent* AOwner, PresetsHost host);
  ~TForm5() override;

  TListBox* SaveList;
  TEdit* SaveName;
  TButton *SaveButton, *ApplyButton, *DeleteButton;
  TLabel *Label2, *Label1, *Label4, *Label5, *Label6, *Label11, *Label8, *Label9, *Label13;
  TLabel *Label3, *AmpMain, *FreqMain, *PerMain, *DurMain, *Label7, *Label10, *Label12, *Label14;
  TBevel* Bevel2;

  void ToggleVisible();
  void LocalizePresetsWindow();
  void SaveButtonClick(TObject* Sender);
  void DeleteButtonClick(TObject* Sender);
  void SaveListClick(TObject* Sender);
  void SaveListDblClick(TObject* Sender);
  void SaveNameKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ApplyButtonClick(TObject* Sender);

  PresetsStore* Store() const { return store_.get(); }
  // The store holds presets that came from the file or were saved in this run.
  bool storeValid = false;

 private:
  void FillList();
  bool Plausible(const SavedSignalRecord& r) const;
  void ShowValues(const SavedSignalRecord& r);
  void ShowType(const SavedSignalRecord& r);
  void ClearValues();
  void DiscardStore();
  // Moves the damaged file aside and tells the user where; whether it moved.
  bool SetDamagedAside();

  PresetsHost host_;
  std::unique_ptr<PresetsStore> store_;
};

}  // namespace generator
