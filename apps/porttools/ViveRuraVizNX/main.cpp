// ViveRuraVizNX: reads and writes the digital port and sets the DAC outputs
// of a chosen board, with a loopback test of the port.
#include <memory>

#include "apps/porttools/ViveRuraVizNX/forms/Form1.h"

int main(int argc, char** argv) {
  using namespace viveruraviznx;
  Application->Initialize(argc, argv);
  Application->SetTitle("ViveRuraVizNX");
  TForm1* Form1 = nullptr;
  Application->CreateForm(Form1, std::make_unique<PortSession>(std::make_unique<QorInstalledDrivers>()));
  return Application->Run();
}
