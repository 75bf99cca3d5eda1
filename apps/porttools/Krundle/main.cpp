// Krundle: reads and writes the registers of the 48-line I/O board by hand.
#include <memory>

#include "apps/porttools/Krundle/forms/MainWindow.h"

int main(int argc, char** argv) {
  using namespace krundle;
  Application->Initialize(argc, argv);
  Application->SetTitle("Krundle");
  TMainFormUI* MainFormUI = nullptr;
  Application->CreateForm(MainFormUI, std::make_unique<BoardSession>(std::make_unique<QorInstalledDrivers>()));
  return Application->Run();
}
