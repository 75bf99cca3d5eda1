// The main window's output: the Start button, the start of a synthesised
// signal or a file block, the transfer thread that hands the block to the
// board, the stop, and the window timers that restart the output after a
// change, end a single shot and end the transfer.
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <system_error>

#include "apps/generator/forms/AdditionalWindow.h"
#include "apps/generator/forms/MainWindow.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "apps/generator/logic/OutputRequest.h"
#include "platform/vcl/WinUser.h"
#include "sdk/QorErrors.h"
#include "platform/win32/WinString.h"

namespace generator {

namespace {

// Starts and stops the board's output and reports what fails. StartOutput ends what is under way,
// prepares a synthesised or converted block and gives it to a worker thread, which sends it and
// starts the board. Both threads share transferBusy, the cancel flag and the block in
// synthesis.output, so FinishTransfer has to join the old thread before a new block is written.
// Timer messages on the main thread drive delayed restarts, the end of a single shot and the
// tidying after a transfer.
constexpr UINT kRepeatPeriodMs = 160;
constexpr UINT kRestartPeriodMs = 160;
constexpr UINT kSingleShotPeriodMs = 10;
constexpr UINT kTransferPeriodMs = 160;
constexpr std::uint32_t kThreadNotCreated = 0x02020000;
constexpr int kExternalStart = 4;

// What the transfer thread needs, taken on the main thread before it starts.
struct TransferJob {
  // The thread works on its own copy of the job and its texts. The pointers still lead to objects
  // of the form, which have to live until the thread is joined.
  IQorDevice* device = nullptr;
  QorBufferTypeS16* block = nullptr;
  std::uint32_t mode = 0;
  bool armSingleShot = false;
  HWND window = nullptr;
  CErrorRoutine* errors = nullptr;
  std::string transferFailed, startFailed, errorCaption;
  std::atomic<bool>* busy = nullptr;
  // Set by a stop: the thread sends nothing more and starts nothing.
  std::shared_ptr<std::atomic<bool>> cancelled;
};

void RunTransfer(const TransferJob& job) {
  struct Done {
    std::atomic<bool>* busy;
    // Clears the busy flag on every way out of the function. If one way missed it, FinishTransfer
    // would wait for ever.
    ~Done() { busy->store(false); }
  } done{job.busy};
  if (job.device == nullptr || *job.cancelled) return;
  std::uint32_t r = job.device->GetData(job.block, job.mode);
  // A Stop meanwhile ends the transfer quietly.
  if (r == QOR_API_DEVICE_ADCSTOPPEDBYPROGRAM) return;
  if (r != 0) {
    GEN_REPORT(*job.errors, r).Show(job.transferFailed, job.errorCaption);
    return;
  }
  // A stop that came while the block was sent keeps the board stopped.
  if (*job.cancelled) return;
  r = job.device->Start();
  if (r != 0) {
    GEN_REPORT(*job.errors, r).Show(job.startFailed, job.errorCaption);
    return;
  }
  // A window's timer has to be set by the thread that owns the window, so the main thread is asked
  // by message. It is posted only after a successful start.
  if (job.armSingleShot) PostMessage(job.window, kArmSingleShotMessage, 0, 0);
}

}  // namespace

void TForm1::WireOutput() {
  SetMessageHandler(WM_TIMER, [this](TMessage& m) { TimerMessage(m); });
  SetMessageHandler(kArmSingleShotMessage, [this](TMessage&) {
    SetTimer(Handle(), kSingleShotTimer, kSingleShotPeriodMs, nullptr);
  });
}

void TForm1::TimerMessage(TMessage& m) {
  switch (m.WParam) {
    case kRepeatTimer: RepeatTimerProc(); break;
    case kRestartTimer:
      // Not while a stop or start waits for the transfer: the timer comes
      // again.
      if (finishingTransfer_) return;
      // Window timers repeat until killed, so killing it here gives one restart for each schedule.
      KillTimer(Handle(), kRestartTimer);
      restartPending_ = false;
      // StopOutput marks the parameters as changed, so the start that follows builds a new block
      // instead of replaying the one on the board.
      StopOutput();
      StartOutput();
      break;
    case kSingleShotTimer:
      // Only the window goes back to its stopped look; no stop is sent to the board.
      KillTimer(Handle(), kSingleShotTimer);
      outputRunning = false;
      SetStartGlyph(8);
      StartButton->SetCaption(Text(159));
      N16->SetEnabled(true);
      break;
    case kTransferTimer:
      // Acts only once the thread has cleared the busy flag, so the call does not wait for the
      // transfer. A wait already under way does the tidying itself.
      if (!transferBusy && !finishingTransfer_) FinishTransfer();
      break;
    default: break;
  }
}

void TForm1::StartButtonClick(TObject*) {
  startAfterLoad = false;
  if (!outputRunning && settings.SignalType == kSignalFile && !fileLoaded) {
    if (Application->MessageBox(Text(kTextFileNotLoaded), Text(kTextAttention), MB_YESNO) != IDYES) return;
    LoadFileCommand();
    if (!fileLoaded) return;
    // The file's settings are still to be accepted. The button already turns to running below, but
    // the output is started by FinishFileSettings.
    startAfterLoad = true;
  }
  {
    TBitmap probe;
    // The picture needed next is fetched before anything changes, 8 to stop and 9 to start, so a
    // failure leaves button and output as they were.
    if (!ImageList1->GetBitmap(outputRunning ? 8 : 9, &probe)) {
      GEN_REPORT(*errorRoutine, 0).Show(Text(kTextNoMemory), Text(kTextError));
      return;
    }
  }
  if (outputRunning) {
    SetStartGlyph(8);
    outputRunning = false;
    StartButton->SetCaption(Text(159));
    // StopOutput may handle messages while it waits; the flag and caption are set first so that
    // handlers running meanwhile find the output stopped.
    if (deviceInfo.ready) StopOutput();
    N16->SetEnabled(true);
    return;
  }
  UpdateDeviceState();
  // UpdateDeviceState has just refreshed the board's state. A button that is disabled now ends the
  // click with nothing started.
  if (!StartButton->Enabled()) return;
  SetStartGlyph(9);
  outputRunning = true;
  StartButton->SetCaption(Text(160));
  N16->SetEnabled(false);
  if (!startAfterLoad) StartOutput();
}

// Each call starts the delay again, so a run of changes gives one restart: changes at 0, 100 and
// 200 ms restart the output at about 360 ms.
void TForm1::ScheduleRestart() {
  KillTimer(Handle(), kRestartTimer);
  SetTimer(Handle(), kRestartTimer, kRestartPeriodMs, nullptr);
  restartPending_ = true;
}

void TForm1::CancelTransfer() {
  if (transferCancel_) *transferCancel_ = true;
}

void TForm1::StopOutput() {
  // The cancel flag goes up before the stop. In the other order the thread could come back from
  // sending, find no cancel and start the board again.
  CancelTransfer();
  if (device != nullptr) device->Stop();
  FinishTransfer();
  if (!outputStopped) {
    // The thread is joined by now and can no longer start the board, so this stop is the last
    // word.
    if (device != nullptr) device->Stop();
    outputStopped = true;
  }
  parametersChanged = true;
}

void TForm1::FinishTransfer() {
  KillTimer(Handle(), kTransferTimer);
  if (transferThread_.joinable()) {
    // A timer or a click that comes while this waits finds the wait under
    // way and leaves the thread to it.
    if (finishingTransfer_) return;
    finishingTransfer_ = true;
    // Messages are handled during the wait, so the window stays alive. Every 50 ms without an end
    // the loop body runs and repeats the stop if one was asked for.
    while (!Application->ProcessMessagesUntil([this] { return !transferBusy.load(); }, 50)) {
      // A stop made just before the thread reached the board is made again
      // until the transfer has ended.
      if (transferCancel_ && *transferCancel_ && device != nullptr) device->Stop();
    }
    transferThread_.join();
    transferCancel_.reset();
    finishingTransfer_ = false;
  }
  // Gives back the 30 pixels StartTransfer took from the signal list, 245 against 215, for the
  // loading picture. This part runs even when there was no thread.
  SignalButton->SetWidth(245);
  ImgLoadingIndicator->SetVisible(false);
  StatusBar1->Panels()->Items(1)->SetText("");
}

void TForm1::ShowStartError(std::uint32_t code) {
  char16_t description[512] = {};
  GetErrorDescriptionUTF16(code, description, 512, 1);
  char text[1400];
  std::snprintf(text, sizeof text, "Start error: [%08X]\n%s", code, win32::Utf16ToUtf8(description).c_str());
  ::MessageBox(Handle(), text, "Error", MB_OK);
}

void TForm1::StartOutput() {
  try {
    if (finishingTransfer_) {
      // Started while a stop waits for the transfer: try again shortly.
      ScheduleRestart();
      return;
    }
    FinishTransfer();
    if (!parametersInRange) {
      // With the output marked as running this click acts as a stop and puts the button back
      // before the message waits for the user.
      StartButtonClick(StartButton);
      KillTimer(Handle(), kRestartTimer);
      restartPending_ = false;
      ::MessageBox(Handle(), Text(kTextOverflow).c_str(), "", MB_OK);
      return;
    }
    KillTimer(Handle(), kRestartTimer);
    restartPending_ = false;
    // Replay needs an unchanged block, so StartSynthesised clears parametersChanged once a block
    // is made and each change sets it again.
    if (settings.PlayLoop && !parametersChanged && device != nullptr) {
      // The block the board holds is played once more.
      const std::uint32_t r = device->Start();
      outputStopped = false;
      // This runs on the main thread, so the timer is set directly. With an external start the
      // moment of output is not known here and no timer runs.
      if (settings.DACUseExt != kExternalStart) SetTimer(Handle(), kSingleShotTimer, kSingleShotPeriodMs, nullptr);
      if (r != 0) ShowStartError(r);
      return;
    }
    if (!outputStopped && device != nullptr) {
      device->Stop();
      outputStopped = true;
    }
    if (!deviceInfo.connected || device == nullptr) {
      GEN_REPORT(*errorRoutine, 0).Show(Text(kTextUnknownError), Text(kTextError));
      return;
    }
    if (!deviceInfo.ready) {
      Application->MessageBox(Text(kTextBoardNotReady), Text(kTextError), MB_ICONWARNING);
      return;
    }
    if (settings.SignalType == kSignalFile && !fileLoaded) return;
    if (SynthesisTypeOf(settings.SignalType) == QorKPXDataWavesmithBase::kConstant && settings.Frequency == 0) {
      // A constant signal may be entered with frequency 0; the synthesis gets the lowest allowed
      // one instead.
      settings.Frequency = limits.current.FreqMin;
    }
    const double offset = Form4 != nullptr ? Form4->GetValue(kParamAdditional) : settings.Offset;
    attenuatorIndex = ChooseAttenuator(PeakOutput(offset, settings.Amplitude), deviceInfo);
    // The module and the board's control bit agree on the synthesizer.
    generationMode = EffectiveGenerationMode(generationMode, deviceInfo);
    if (settings.SignalType == kSignalFile) {
      StartPlayback();
    } else {
      StartSynthesised(offset);
    }
  } catch (const std::exception&) {
    // An exception would otherwise leave through the window's message handling; here it ends the
    // start with a report.
    GEN_REPORT(*errorRoutine, 0).Show(Text(kTextException), Text(kTextError));
  }
}

// Fills the request, has kpx compute the block and passes it to the transfer. The output's length
// is set back to the full memory on each run. Each step that fails reports and returns, so the
// thread starts only with a complete block.
void TForm1::StartSynthesised(double offset) {
  settings.NonSigned = false;
  settings.NullBits = true;
  getDataMode = 0;
  const auto memory = static_cast<std::uint32_t>(deviceInfo.memorySize);
  std::uint32_t r = synthesis.output.Allocate(memory);
  if (r != 0) {
    GEN_REPORT(*errorRoutine, r).Show(Text(kTextNoMemory), Text(kTextError));
    return;
  }
  synthesis.output.SetLength(memory);
  const SynthesisCodes codes =
      FillSynthesisRequest(synthesis, settings, Period, offset, attenuatorIndex, generationMode, deviceInfo);
  // The offset the board will produce; the entered one stays as typed.
  if (Form4 != nullptr) Form4->SetRealValue(kParamAdditional, codes.realOffset);
  realAmplitude = codes.realAmplitude;
  FillKvonInit(kvonInit, settings, generationMode, settings.FrequencyD, attenuatorIndex);
  r = device->Init(&kvonInit, 1);
  if (r != 0) {
    GEN_REPORT(*errorRoutine, r).Show(Text(kTextUnknownError), Text(kTextError));
    return;
  }
  r = kpx->Execute(&synthesis);
  if (r != 0) {
    GEN_REPORT(*errorRoutine, r).Show(Text(kTextUnknownError), Text(kTextError));
    return;
  }
  if (!ModuleAnswerSendable(synthesis.output)) {
    GEN_REPORT(*errorRoutine, 0).Show(Text(kTextTransferFailed), Text(kTextError));
    return;
  }
  // From here the block matches the settings. An earlier failure leaves the flag alone, so the
  // next start computes again.
  parametersChanged = false;
  realFrequency = synthesis.frequency;
  realDuration = synthesis.duration;
  FreqRez->SetCaption(FormatValue(realFrequency, Text(kTextHertz)));
  // A frequency of 0 shows a period of 0 instead of dividing by it; 50 Hz shows 0.02 s.
  PerRez->SetCaption(FormatValue(realFrequency != 0 ? 1 / realFrequency : 0, Text(kTextSecond)));
  DurRez->SetCaption(FormatValue(realDuration, Text(kTextSecond)));
  ShowRealAmplitude(realAmplitude);
  if (Form4 != nullptr) Form4->ShowRealValue(kParamAdditional);
  // The sampling frequency is known only after Execute, so the board is set up a second time with
  // it before the block is sent.
  kvonInit.frequency = synthesis.samplingFrequency;
  r = device->Init(&kvonInit, 1);
  if (r != 0) {
    GEN_REPORT(*errorRoutine, r).Show(Text(kTextTransferFailed), Text(kTextError));
    return;
  }
  StartTransfer();
}

void TForm1::StartPlayback() {
  getDataMode = settings.NullBits ? 0 : 0x10000;
  // A file goes through its own attenuator index, not the one StartOutput has just chosen.
  FillKvonInit(kvonInit, settings, generationMode, settings.FrequencyD, fileAttenuatorIndex);
  std::uint32_t r = device->Init(&kvonInit, 1);
  if (r != 0) {
    GEN_REPORT(*errorRoutine, r).Show(Text(kTextUnknownError), Text(kTextError));
    return;
  }
  const double offset = Form4 != nullptr ? Form4->GetValue(kParamAdditional) : settings.Offset;
  // The converted block lands in the same buffer a synthesised one uses, so StartTransfer sends
  // either without knowing which.
  r = ConvertPlaybackBlock(signalFile, settings.BlockStart, settings.BlockSize,
                           FileConversionOf(settings, offset, deviceInfo), synthesis.output);
  if (r != 0) {
    GEN_REPORT(*errorRoutine, r).Show(Text(kTextNoMemory), Text(kTextError));
    return;
  }
  // The board's presence is not polled again in this run.
  presencePollAllowed = false;
  StartTransfer();
}

void TForm1::StartTransfer() {
  KillTimer(Handle(), kTransferTimer);
  // Raised before the thread exists. Set any later, it could overwrite the thread's own clearing
  // and leave the transfer busy for good.
  transferBusy = true;
  ImgLoadingIndicator->SetVisible(true);
  SignalButton->SetWidth(215);
  StatusBar1->Panels()->Items(1)->SetText(Text(kTextTransferring));
  SetTimer(Handle(), kTransferTimer, kTransferPeriodMs, nullptr);
  TransferJob job;
  job.device = device;
  job.block = &synthesis.output;
  job.mode = getDataMode;
  job.armSingleShot = settings.PlayLoop && settings.DACUseExt != kExternalStart;
  job.window = Handle();
  job.errors = errorRoutine.get();
  job.transferFailed = Text(kTextTransferFailed);
  job.startFailed = Text(kTextStartError);
  job.errorCaption = Text(kTextError);
  job.busy = &transferBusy;
  // Each transfer gets a new flag, so an old cancel cannot touch it. The job shares ownership, so
  // the flag lives on for the thread after the form resets its pointer.
  transferCancel_ = std::make_shared<std::atomic<bool>>(false);
  job.cancelled = transferCancel_;
  try {
    transferThread_ = std::thread([job] { RunTransfer(job); });
  } catch (const std::system_error&) {
    // No thread will clear the flag, so it is done here. The transfer timer is already set and its
    // next tick hides the loading picture.
    transferBusy = false;
    GEN_REPORT(*errorRoutine, kThreadNotCreated).Show(Text(kTextTransferFailed), Text(kTextError));
  }
}

void TForm1::StartRepeatTimer() {
  SetTimer(Handle(), kRepeatTimer, kRepeatPeriodMs, nullptr);
  repeatTimerRunning_ = true;
}

void TForm1::StopRepeatTimer() {
  // MouseMessage calls this at every release of the left button, so the flag spares a KillTimer
  // when nothing repeats.
  if (!repeatTimerRunning_) return;
  KillTimer(Handle(), kRepeatTimer);
  repeatTimerRunning_ = false;
}

}  // namespace generator
