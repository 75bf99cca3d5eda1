// Krundle: reads and writes the registers of the 48-line I/O board by hand.
#include <memory>

#include "apps/porttools/Krundle/MainWindow.h"

int main() {
  using namespace krundle;
  Application->Initialize();
  TMainFormUI* MainFormUI = nullptr;
  Application->CreateForm(MainFormUI, std::make_unique<BoardSession>(std::make_unique<QorInstalledDrivers>()));
  Application->Run();
  return 0;
}
