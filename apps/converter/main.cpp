// ConverterNX: turns a raw recording and its description into delimited text
// tables.
#include <cstdio>

#include "apps/converter/forms/MainWindow.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinThread.h"

int main(int argc, char** argv) {
  using namespace converter;
  Application->Initialize(argc, argv);
  // The title stays the program's file name.
  Application->SetTitle(kProgramName);
  ConverterServices services;
  services.appData = win32::AppDataFolder();
  services.programPath = [] { return win32::ProgramPath(); };
  services.raisePriority = [] {
    const win32::PriorityResult result = win32::RequestProcessPriority(HIGH_PRIORITY_CLASS);
    if (!result.asGranted) {
      std::fprintf(stderr, "%s: the high priority was not granted, running at %s\n", kProgramName,
                   result.Describe().c_str());
    }
  };
  TForm1* Form1 = nullptr;
  Application->CreateForm(Form1, std::move(services));
  return Application->Run();
}
