// The generator's settings window: six pages for the generation mode of each
// signal kind, the interface, the output's voltage limits and load, the
// program and its libraries, the board with its base address and external
// start, and the board's serial number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace generator {

class TForm1;

// What the window reaches beside the main window's state.
struct SettingsHost {
  // The restart rule: a running output with "AutoStart" restarts with the
  // new values.
  std::function<void()> restart;
  // The generation mode of the signal being played.
  std::function<std::uint32_t()> generationMode;
  std::function<void(std::uint32_t mode)> setGenerationMode;
  // Re-caption the other windows after a language change (each may be
  // missing).
  std::function<void()> localizeKeypad, localizeAdditional, localizePresets, localizeFileSettings;
  // The maker's web address that the about page shows and opens.
  std::string makerAddress;
};

class TForm3 : public TForm {
 public:
  TForm3(TComponent* AOwner, TForm1& main, SettingsHost host);
  ~TForm3() override;

  TPageControl* PageControl1;
  TTabSheet *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet5, *TabSheet4, *TabSheet6;
  // Signals.
  TLabel* Label1;
  TListBox* ListBox1;
  TGroupBox* GroupBox1;
  TRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
  // Interface.
  TLabel* Label6;
  TListBox* ListBox2;
  TGroupBox* GroupBox8;
  TCheckBox *CheckBox4, *AutoStartBox, *AutoViewBox;
  // Output.
  TGroupBox *GroupBox2, *GroupBox3;
  TLabel *Label7, *Label8;
  TEdit *Edit1, *Edit2;
  TComboBox* Edit3;
  TButton* Button1;
  // About.
  TPanel* Panel3;
  TLabel *Label10, *Label9, *Label13;
  TImage* Image2;
  TMemo* Memo1;
  // Board.
  TGroupBox *GroupBox4, *GroupBox7, *GroupBox6;
  TComboBox *CBDeviceSelect, *ComboBox4, *ComboBox3;
  TCheckBox* CheckBox3;
  // Board information.
  TLabel *Label2, *Label5;

  void ToggleVisible();
  // Shows the window (when hidden) on page `page`.
  void ShowPage(int page);
  void LocalizeSettingsWindow();
  void FillLibraryList();
  void ShowSerialNumber();
  void FillBoardPage();
  // After a board was read: "Использовать синтезатор" enabled and chosen
  // with the synthesizer, else disabled and "По близкой частоте" chosen (the
  // choice's click rule runs).
  void ShowSynthesizerChoice(bool hasSynthesizer);

  void ListBox1Click(TObject* Sender);
  void RadioButtonClick(std::uint32_t mode);
  void ListBox2Click(TObject* Sender);
  void CheckBox4Click(TObject* Sender);
  void AutoStartBoxClick(TObject* Sender);
  void AutoViewBoxClick(TObject* Sender);
  void Edit1KeyPress(TObject* Sender, WCHAR& Key);
  void Edit2KeyPress(TObject* Sender, WCHAR& Key);
  void Edit3KeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void Edit3Click(TObject* Sender);
  void Button1Click(TObject* Sender);
  void TabSheet5MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void Label13MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void Label13Click(TObject* Sender);
  void CBDeviceSelectChange(TObject* Sender);
  void ComboBox4Change(TObject* Sender);
  void CheckBox3Click(TObject* Sender);
  void ComboBox3Change(TObject* Sender);

  // The signal kind whose generation mode the first page shows (0..4).
  int selectedKind = 0;

 private:
  void BuildControls();
  void VoltageKeyPress(TEdit* edit, WCHAR& Key, double& target);
  void ApplyLoad();
  void FillLoadList();
  void NotANumber();
  int& ModeSetting(int kind);
  void Restart();

  TForm1& main_;
  SettingsHost host_;
};

}  // namespace generator
