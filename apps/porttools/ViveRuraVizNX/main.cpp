// ViveRuraVizNX: reads and writes the digital port and sets the DAC outputs
// of a chosen board, with a loopback test of the port.
#include <memory>

#include "apps/porttools/ViveRuraVizNX/Form1.h"

int main() {
  using namespace viveruraviznx;
  Application->Initialize();
  Application->SetTitle("ViveRuraVizNX");
  TForm1* Form1 = nullptr;
  Application->CreateForm(Form1, std::make_unique<PortSession>(std::make_unique<QorInstalledDrivers>()));
  Application->Run();
  return 0;
}
