/*
 * Lays out the debug window and carries log lines from the log's writer thread to the coloured
 * text control. The check boxes and the file name go into log_ through the click handlers and
 * OutputChanged. In the other direction the writer calls Hand, which stores lines and the queue
 * count in the mutex-guarded handed_ record and keeps at most one call posted; ShowHanded then
 * runs on the window's thread and takes all that is stored. Building the form does not start the
 * writer: StartWriter has to be called afterwards.
 */
#include "apps/workstation/forms/DebugWindow.h"

#include "platform/vcl/FormBuilder.h"
#include "platform/vcl/MainThread.h"
#include "platform/win32/WinString.h"
#include "platform/win32/WinTime.h"

namespace vandrel {

TDebugWindowForm::TDebugWindowForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("DebugWindowForm");
  SetCaption("Debug");
  SetBorderStyle(bsSizeToolWin);
  SetClientWidth(640);
  SetClientHeight(260);

  PanelTop = vcl::Make<TPanel>(this, this, "PanelTop", {0, 0, 640, 52});
  PanelTop->SetAlign(alTop);
  PanelTop->SetBevelOuter(bvNone);
  GroupBoxModes = vcl::Make<TGroupBox>(this, PanelTop, "GroupBoxModes", {4, 2, 270, 44}, "Modes");
  cbDebugDebug = vcl::Make<TCheckBox>(this, GroupBoxModes, "cbDebugDebug", {10, 18, 62, 17}, "Debug");
  cbDebugInfo = vcl::Make<TCheckBox>(this, GroupBoxModes, "cbDebugInfo", {76, 18, 56, 17}, "Info");
  cbDebugAlert = vcl::Make<TCheckBox>(this, GroupBoxModes, "cbDebugAlert", {136, 18, 62, 17}, "Alert");
  cbDebugPlot = vcl::Make<TCheckBox>(this, GroupBoxModes, "cbDebugPlot", {202, 18, 60, 17}, "Plot");
  cbWriteFile = vcl::Make<TCheckBox>(this, PanelTop, "cbWriteFile", {284, 8, 64, 17}, "File");
  cbWindow = vcl::Make<TCheckBox>(this, PanelTop, "cbWindow", {284, 28, 72, 17}, "Window");
  edFileName = vcl::Make<TEdit>(this, PanelTop, "edFileName", {360, 6, 170, 21}, "LogVandrel.txt");
  lblQueue = vcl::Make<TLabel>(this, PanelTop, "lblQueue", {362, 31}, "Queue: ");
  btnClearLog = vcl::Make<TButton>(this, PanelTop, "btnClearLog", {536, 4, 98, 22}, "Clear");
  btnReset = vcl::Make<TButton>(this, PanelTop, "btnReset", {536, 27, 98, 22}, "Reset Device");
  cbVandrel = vcl::Make<TCheckBox>(this, PanelTop, "cbVandrel", {446, 30, 80, 17}, "Vandrel");
  reLog = vcl::Make<TRichEdit>(this, this, "reLog", {0, 52, 640, 208});
  reLog->SetAlign(alClient);
  reLog->SetReadOnly(true);
  reLog->SetWordWrap(false);
  reLog->Clear();
  reLog->SetScrollBars(ssVertical);
  cbWindow->SetChecked(true);

  // The name of today's file.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  edFileName->SetText(LogFileName(now.wYear, now.wMonth, now.wDay));

  cbDebugDebug->OnClick = vcl::Handler(this, &TDebugWindowForm::cbDebugDebugClick);
  cbDebugInfo->OnClick = vcl::Handler(this, &TDebugWindowForm::cbDebugInfoClick);
  cbDebugAlert->OnClick = vcl::Handler(this, &TDebugWindowForm::cbDebugAlertClick);
  cbDebugPlot->OnClick = vcl::Handler(this, &TDebugWindowForm::cbDebugPlotClick);
  btnClearLog->OnClick = vcl::Handler(this, &TDebugWindowForm::btnClearLogClick);
  btnReset->OnClick = vcl::Handler(this, &TDebugWindowForm::btnResetClick);
  cbWindow->OnClick = vcl::Handler(this, &TDebugWindowForm::OutputChanged);
  cbWriteFile->OnClick = vcl::Handler(this, &TDebugWindowForm::OutputChanged);
  edFileName->OnChange = vcl::Handler(this, &TDebugWindowForm::OutputChanged);
  // The handlers are attached after the starting values are set, so this one call gives the log
  // the whole starting state.
  OutputChanged(nullptr);

  // The writer hands its work over by posted calls that run only while this
  // window exists; it never waits for them.
  window_ = Handle();
  log_.show = [this](const ShownLine& line) {
    // The log passes a const line and Hand moves from the line it gets, so a copy is made first.
    ShownLine copy = line;
    Hand(&copy, std::nullopt);
  };
  log_.showCount = [this](std::size_t queued) { Hand(nullptr, queued); };
  // Captures the shared record instead of the window, unlike the two callbacks above, and tells
  // the log how many lines still wait to be shown.
  log_.unshown = [handed = handed_] {
    std::lock_guard<std::mutex> hold(handed->lock);
    return handed->lines.size();
  };
}

// The show and showCount callbacks use this object, so the writer has to stop while the members
// still exist.
TDebugWindowForm::~TDebugWindowForm() { log_.Stop(); }

void TDebugWindowForm::RegisterReceiver(IQorDevice* device) { log_.RegisterReceiver(device); }

void TDebugWindowForm::StartWriter() { log_.Start(); }

void TDebugWindowForm::OutputChanged(TObject*) {
  DebugLog::Output output;
  output.window = cbWindow->Checked();
  output.file = cbWriteFile->Checked();
  // The folder of a relative name is made only when a file is wanted.
  if (output.file) output.path = LogFilePath(edFileName->Text());
  log_.SetOutput(output);
}

void TDebugWindowForm::cbDebugDebugClick(TObject*) { log_.SetKind(QOR_DEBUG_DEBUG, cbDebugDebug->Checked()); }
void TDebugWindowForm::cbDebugInfoClick(TObject*) { log_.SetKind(QOR_DEBUG_INFO, cbDebugInfo->Checked()); }
void TDebugWindowForm::cbDebugAlertClick(TObject*) { log_.SetKind(QOR_DEBUG_ALERT, cbDebugAlert->Checked()); }
void TDebugWindowForm::cbDebugPlotClick(TObject*) { log_.SetKind(QOR_DEBUG_PLOT, cbDebugPlot->Checked()); }

void TDebugWindowForm::btnClearLogClick(TObject*) {
  log_.Clear();
  {
    std::lock_guard<std::mutex> hold(handed_->lock);
    // The posted flag is left as it is: a call already on its way still comes, finds no lines and
    // resets it.
    handed_->lines.clear();
  }
  reLog->Clear();
}

void TDebugWindowForm::btnResetClick(TObject*) { log_.ResetDevice(); }

// Runs on the writer's thread. Either argument may be absent: a null line brings only a count, and
// a newer count replaces one not yet shown.
void TDebugWindowForm::Hand(ShownLine* line, std::optional<std::size_t> queued) {
  bool post = false;
  {
    std::lock_guard<std::mutex> hold(handed_->lock);
    if (line != nullptr) handed_->lines.push_back(std::move(*line));
    if (queued) handed_->queued = queued;
    // Only the call that finds the flag down posts: of 100 lines arriving before ShowHanded runs,
    // the first posts and the other 99 are just stored.
    post = !handed_->posted;
    handed_->posted = true;
  }
  // Posting happens outside the lock. If it fails, the flag is put back so that the next line or
  // count tries again; what is stored waits for that.
  if (post && !PostWindowCall(window_, [this] { ShowHanded(); })) {
    std::lock_guard<std::mutex> hold(handed_->lock);
    handed_->posted = false;
  }
}

void TDebugWindowForm::ShowHanded() {
  std::vector<ShownLine> lines;
  std::optional<std::size_t> queued;
  {
    std::lock_guard<std::mutex> hold(handed_->lock);
    // The swap keeps the lock short, and the slower drawing below runs without it. The flag is
    // cleared under the same lock, so a line stored afterwards posts a new call and is not left
    // behind.
    lines.swap(handed_->lines);
    queued = handed_->queued;
    handed_->queued.reset();
    handed_->posted = false;
  }
  // Driver text is shown as it stands, never read as markup.
  for (const ShownLine& line : lines)
    reLog->AddRunsLine({TTextRun{win32::Utf16ToUtf8(line.prefix), clBlack, true},
                        TTextRun{win32::Utf16ToUtf8(line.text), static_cast<TColor>(line.colour), false}});
  // A new count alone leaves the reader's scroll position where it is.
  if (!lines.empty()) reLog->ScrollToEnd();
  if (queued) lblQueue->SetCaption("Queue: " + std::to_string(*queued));
}

}  // namespace vandrel
