// The one window of the port and DAC tester. It works through the session it
// is given: main.cpp passes one over the installed drivers, tests one over
// simulated or fake boards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "apps/porttools/ViveRuraVizNX/logic/PortSession.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace viveruraviznx {

class TForm1 : public TForm {
 public:
  TForm1(TComponent* AOwner, std::unique_ptr<PortSession> session);
  ~TForm1() override;

  // Board settings.
  TGroupBox* GroupBoxBoard;
  TLabel* LabelDriver;
  TComboBox* uiDriverName;
  TLabel* LabelBase;
  TComboBox* uiBase;
  TButton* bStart;
  // Digital port.
  TGroupBox* GroupBoxPort;
  TLabel* LabelOut;
  TEdit* Edit_Out_Hex;
  TEdit* Edit_Out_Bin;
  TLabel* LabelIn;
  TEdit* Edit_In_Hex;
  TEdit* Edit_In_Bin;
  TGroupBox* GroupBoxBits;
  TSpeedButton* b7;
  TSpeedButton* b6;
  TSpeedButton* b5;
  TSpeedButton* b4;
  TSpeedButton* b3;
  TSpeedButton* b2;
  TSpeedButton* b1;
  TSpeedButton* b0;
  TBitBtn* BitBtn1;
  // DAC outputs.
  TGroupBox* GroupBoxDAC;
  TLabel* LabelDac0;
  TTrackBar* TrackBar1;
  TLabel* LabelOUT0;
  TLabel* LabelUnit0;
  TLabel* LabelDac1;
  TTrackBar* TrackBar2;
  TLabel* LabelOUT1;
  TLabel* LabelUnit1;

  TLabel* TextError;
  TTimer* Timer;

  void FormCreate(TObject* Sender);
  void uiDriverNameChange(TObject* Sender);
  void uiBaseChange(TObject* Sender);
  void bStartClick(TObject* Sender);
  void TimerTimer(TObject* Sender);
  void BitButtonClick(TObject* Sender);
  void Edit_Out_HexKeyPress(TObject* Sender, WCHAR& Key);
  void Edit_Out_BinKeyPress(TObject* Sender, WCHAR& Key);
  void TrackBarChange(TObject* Sender);
  void BitBtn1Click(TObject* Sender);

  // The program's state, for the tests.
  bool Connected() const { return connected; }
  std::uint8_t OutValue() const { return outValue; }
  std::uint8_t InValue() const { return inValue; }
  const PortSession& Session() const { return *session; }

 private:
  TSpeedButton* BitButton(int bit) const;
  void ProbeDriver();
  void Warning(const std::string& text);
  void ShowConnectError(ConnectStatus status);
  void WritePort();
  void TakeTypedValue(std::uint8_t value);
  void SetDacOutputs();

  std::unique_ptr<PortSession> session;
  std::uint8_t outValue = 0;
  std::uint8_t inValue = 0;
  bool connected = false;
};

}  // namespace viveruraviznx
