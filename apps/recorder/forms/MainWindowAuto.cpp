// The main window's unattended mode: the settings file named on the command
// line read into the unattended record, and applied in place of the
// recorder's own settings file.
#include <algorithm>
#include <cstdio>

#include "apps/common/languages/NumberTexts.h"
#include "apps/recorder/forms/MainWindow.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "platform/win32/WinFolders.h"

namespace strommel {

std::string RecorderLogFolder(const std::optional<std::string>& stateFolder) {
  const std::string root = stateFolder ? *stateFolder : win32::StateFolder();
  if (root.empty()) return {};
  return root + "/JSC Kelmar-Osten";
}

bool T_MainForm::LoadAutoSettings(const std::string& path) {
  return strommel::LoadAutoSettings(config, path.c_str(), RecorderLogFolder(services_.stateFolder), versionText,
                                    autoSettings);
}

int T_MainForm::LoadAutoConfig() {
  DebugPrint(__LINE__, "LoadConfig consolemode");
  const S_AutoSettings& s = autoSettings;
  if (!SelectDeviceFromConfig(s.driverName, static_cast<std::uint32_t>(s.baseNumber), s.frequency)) return 0;
  // A data file named by the settings file is kept at the first activation;
  // without one the next made name is used.
  fileNameFromAutoSettings = !s.fileName.empty();
  FileNameEdit->SetText(s.fileName);
  PacketFreqBox->SetText(languages::GeneralNumberText(s.packetFrequency, 15));
  TCheckBox* modes[] = {DiffModeCheck, ExternalStartCheck, PacketModeCheck, ExternalFreqModeCheck};
  for (int bit = 0; bit < 4; ++bit) modes[bit]->SetChecked((s.boardMode & (1 << bit)) != 0);
  const int channels = std::clamp(board ? board->channelCount : 0, 0, 32);
  for (int i = 0; i < channels; ++i) {
    const auto entry = std::find(s.channelNumbers.begin(), s.channelNumbers.end(), i);
    channelActive[i] = entry != s.channelNumbers.end() ? 1 : 0;
    channelGains[i] = entry != s.channelNumbers.end()
                          ? s.channelGains[static_cast<std::size_t>(entry - s.channelNumbers.begin())]
                          : 1;
  }
  if (s.cutMode < 2) {
    CutModeCheckBox->SetChecked(false);
  } else {
    CutModeEdit->SetText(std::to_string(s.cutMode));
    CutModeCheckBox->SetChecked(CutModeCheckBox->Enabled());
  }
  if (s.workMode == 1) {
    TimeButton->Click();
    RadioButton1->SetChecked(true);
    StopAfterEdit->SetText(languages::GeneralNumberText(s.timeNeed, 15));
  } else if (s.workMode == 2) {
    SizeButton->Click();
    RadioButton1->SetChecked(true);
    StopAfterEdit->SetText(std::to_string(s.sizeNeed));
  } else {
    ManualButton->Click();
  }
  DebugPrint(__LINE__, "LoadConfig consolemode - Status OK");
  return 1;
}

}  // namespace strommel
