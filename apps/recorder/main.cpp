// Strommel2: records the ADC data of a chosen board continuously to disk.
#include <string>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/forms/MainWindow.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "platform/win32/WinFolders.h"

int main(int argc, char** argv) {
  using namespace strommel;
  languages::SetLanguageTable(RecorderTextTable());
  Application->Initialize(argc, argv);
  Application->SetTitle("StrommelNX");
  RecorderServices services;
  services.drivers = QorInstalledDrivers::Factory();
  // ParamStr(0) is the program name, so arguments start at 1. They are joined by single spaces,
  // which loses quoting: an argument "a b" looks like two.
  for (int i = 1; i <= ParamCount(); ++i) {
    if (i > 1) services.commandLine += ' ';
    services.commandLine += ParamStr(i);
  }
  services.appData = win32::AppDataFolder();
  services.systemVersion = UnameSystemVersion;
  T_MainForm* form = nullptr;
  // The services are moved into the form, so they must be complete before this call and not used
  // after it.
  Application->CreateForm(form, std::move(services));
  return Application->Run();
}
