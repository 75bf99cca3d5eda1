// The debug window ("Debug"): the receiver that a connected driver reports
// to, the kinds of messages asked of it, and the coloured log of what it
// reported. The queue and the log-writer thread are DebugLog's; the window
// ticks its switches into it and shows the lines the writer hands over.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "apps/workstation/logic/DebugLog.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/IQorDevice.h"

namespace vandrel {

class TDebugWindowForm : public TForm {
 public:
  explicit TDebugWindowForm(TComponent* AOwner);
  // Stops the writer (it never waits for this thread, so the wait is short)
  // and frees what is still queued before the controls go.
  ~TDebugWindowForm() override;

  TPanel* PanelTop;
  TGroupBox* GroupBoxModes;
  TCheckBox* cbDebugDebug;
  TCheckBox* cbDebugInfo;
  TCheckBox* cbDebugAlert;
  TCheckBox* cbDebugPlot;
  TCheckBox* cbWriteFile;
  TCheckBox* cbWindow;
  TEdit* edFileName;
  TLabel* lblQueue;
  TButton* btnClearLog;
  TButton* btnReset;
  TCheckBox* cbVandrel;
  TRichEdit* reLog;

  // The object the driver calls (its kinds are the ticked boxes).
  IQorDebug* Receiver() { return &log_; }
  DebugLog& Log() { return log_; }
  // Registers the receiver with a freshly connected device (nothing for null).
  void RegisterReceiver(IQorDevice* device);
  // Forgets the registered device before its driver is unloaded.
  void DropDevice() { log_.DropDevice(); }
  // Starts the log-writer thread; the main window does it last at start-up.
  void StartWriter();

  void cbDebugDebugClick(TObject* Sender);
  void cbDebugInfoClick(TObject* Sender);
  void cbDebugAlertClick(TObject* Sender);
  void cbDebugPlotClick(TObject* Sender);
  void btnClearLogClick(TObject* Sender);
  void btnResetClick(TObject* Sender);

 private:
  // "Window", "File" and the file's name, read here and given to the writer.
  void OutputChanged(TObject* Sender);
  // What the writer handed over and the main thread has not shown yet: one
  // posted call shows all of it, however fast the lines come.
  struct Handed {
    std::mutex lock;
    std::vector<ShownLine> lines;
    std::optional<std::size_t> queued;
    bool posted = false;
  };
  void Hand(ShownLine* line, std::optional<std::size_t> queued);
  void ShowHanded();
  std::shared_ptr<Handed> handed_ = std::make_shared<Handed>();
  HWND window_ = nullptr;
  DebugLog log_;
};

}  // namespace vandrel
