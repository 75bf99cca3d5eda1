// The one window of Krundle, TMainFormUI: the base address and the
// connection, the eight registers of the board's two groups, read or write,
// the value in hexadecimal or decimal, and a status line. It works through
// the board session it is given: main.cpp passes one over the installed
// drivers, tests one over the simulated board or fake ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "apps/porttools/Krundle/logic/BoardSession.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace krundle {

class TMainFormUI : public TForm {
 public:
  TMainFormUI(TComponent* AOwner, std::unique_ptr<BoardSession> session);
  ~TMainFormUI() override;

  TPanel* Panel1;  // the title strip
  // Base address and connection.
  TPanel* panelBase;
  TLabel* labelBase;
  TComboBox* comboBaseAddress;
  TButton* btnConnect;
  // Registers and operation.
  TPanel* panelSettings;
  TLabel* labelGroup1;
  TLabel* ctrlPortA;
  TLabel* ctrlPortB;
  TLabel* ctrlPortC;
  TLabel* ctrlControl;
  TLabel* labelGroup2;
  TLabel* ctrlPortA1;
  TLabel* ctrlPortB1;
  TLabel* ctrlPortC1;
  TLabel* ctrlControl1;
  TLabel* ctrlRead;
  TLabel* ctrlWrite;
  TPanel* panelInfo;
  // Value and execution.
  TPanel* panelOp;
  TLabel* labelValue;
  TEdit* textValue;
  TRadioButton* radioHex;
  TRadioButton* radioDec;
  TSpeedButton* SpeedButton1;
  TStatusBar* statusBar;

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void btnConnectClick(TObject* Sender);
  void PortLabelClick(TObject* Sender);
  void OperationLabelClick(TObject* Sender);
  void SpeedButton1Click(TObject* Sender);
  void RadioClick(TObject* Sender);

  // The program's state, for the tests.
  bool Connected() const { return connected; }
  int PortIndex() const { return portIndex; }
  int OperationIndex() const { return operation; }
  const BoardSession& Session() const { return *session; }

 private:
  TLabel* PortLabel(int port) const;
  void LoadDriver();
  void ShowError(const Failure& failure);
  void Choose(TLabel* chosen, TLabel* const* group, int count);
  void ShowInfo();
  void SetPanels(bool enabled);

  std::unique_ptr<BoardSession> session;
  int portIndex = 0;
  int operation = 0;
  bool connected = false;
  bool shown = false;
};

}  // namespace krundle
