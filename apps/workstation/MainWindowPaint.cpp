// The main window's plot: the paint that draws the processed block through the
// display object and then starts the next one, the hardware trigger's sample,
// and the blocks written to recordings.
#include <algorithm>
#include <cstdint>
#include <string>

#include "apps/workstation/ChannelSelection.h"
#include "apps/workstation/MainWindow.h"
#include "apps/workstation/Recordings.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinString.h"
#include "sdk/QorGetCodes.h"

namespace vandrel {

void TMainWindowForm::FormPaint(TObject*) {
  // The plot area without data: the panel colour.
  TCanvas* c = Canvas();
  c->Brush()->Color = clBtnFace;
  c->FillRect(PlotArea());
  // Painting drives the cycle: each paint, whatever caused it, ends by going on to the next block.
  NextBlockAfterPaint();
}

// Finds the trigger position for the current block. Without a device it is 0; otherwise the
// outcome of the size query goes along with the size, so that TriggerSampleFrom can tell a failed
// read.
void TMainWindowForm::ReadTriggerSample() {
  if (CurrentDevice == nullptr) {
    TriggerSample = 0;
    return;
  }
  QorU32 size;
  const std::uint32_t r = CurrentDevice->Get(QOR_GET_GATHERING_DATA_SIZE, &size);
  // Prehistory is signed: unclamped, -1 would become 4294967295 in the cast.
  TriggerSample = TriggerSampleFrom(r == 0, size.data, BufferSize, static_cast<std::uint32_t>(std::max(0, Prehistory)));
}

// The empty name selects the automatic branch of SaveBlock.
void TMainWindowForm::AutoSaveBlock() { SaveBlock(std::string()); }

// Writes the sample buffer with a description of the device and the start time. A name means a
// single save to that file, with failures shown in a message box; an empty name means automatic
// saving to the file the settings window opens, with failures shown in the status bar.
void TMainWindowForm::SaveBlock(const std::string& name) {
  SaveDataAsReadyStruct target;
  SettingsWindow->GetSaveTarget(target);
  const std::uint32_t channels = ChannelSelection->CountSelected();
  AcquiredSize = BufferSize;
  BlockDescription block;
  block.versionText = VersionText;
  block.year = StartTime.wYear;
  block.month = static_cast<std::uint8_t>(StartTime.wMonth);
  block.day = static_cast<std::uint8_t>(StartTime.wDay);
  block.hour = static_cast<std::uint8_t>(StartTime.wHour);
  block.minute = static_cast<std::uint8_t>(StartTime.wMinute);
  block.second = static_cast<std::uint8_t>(StartTime.wSecond);
  block.deviceName = DeviceInfo.deviceName;
  block.dataBits = DeviceInfo.dataBits;
  block.shownRate = ShownRate;
  block.inputRange = DeviceInfo.inputRange;
  block.channelCount = DeviceInfo.channelCount;
  block.selected = SelectedChannels();
  for (std::size_t i = 0; i < kMaxChannels; ++i) block.gains[i] = static_cast<std::uint32_t>(ChannelGains[i]);
  // Counts single values, not samples per channel: 1024 samples of 4 selected channels give 4096.
  // Widening before the product avoids 32-bit overflow, and the cap keeps the write inside the
  // buffer.
  const std::size_t count = std::min<std::size_t>(std::size_t{AcquiredSize} * channels, SampleBuffer.capacity);
  if (!name.empty()) {
    // The data file name has to be in the block before FillDescription reads the block.
    block.dataFile = DataFileName(name);
    FillDescription(*InfoFile, block);
    const SaveOutcome outcome = SaveBlockAs(block.dataFile, SampleBuffer.data, count, *InfoFile, Config);
    if (!outcome.ok)
      Application->MessageBox(win32::Utf16ToUtf8(SaveFailureText(outcome, Language)), MessageBoxCaption, MB_ICONERROR);
    return;
  }
  SettingsWindow->OpenNextAutoSaveFile(target);
  SaveOutcome outcome;
  if (target.handle == INVALID_HANDLE_VALUE) {
    outcome.ok = false;
    outcome.file = SettingsWindow->Edit1->Text();
    outcome.reason = win32::Utf8ToUtf16(target.failure);
  } else {
    block.dataFile = SettingsWindow->Edit1->Text();
    FillDescription(*InfoFile, block);
    outcome = SaveBlockToFile(target.handle, block.dataFile, SampleBuffer.data, count, *InfoFile, Config);
    // With toOneFile at 1 the handle stays open for the following blocks. Otherwise it is closed
    // after this block, and the settings window must drop its copy so that a closed handle is not
    // used again.
    if (target.toOneFile != 1) {
      CloseHandle(target.handle);
      SettingsWindow->ResetSaveHandle();
    }
  }
  // Automatic saving reports once for each run of failures, in the status bar.
  if (!outcome.ok && !AutoSaveFailing) {
    TStatusPanel* panel = StatusBar1->Panels()->Items(1);
    std::string text = win32::Utf16ToUtf8(SaveFailureText(outcome, Language));
    // The failure text can hold line breaks; the panel gets it as one line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    panel->SetText(text);
    StatusPanels();
  }
  // A successful save clears the flag, so the next failure is reported again.
  AutoSaveFailing = !outcome.ok;
}

}  // namespace vandrel
