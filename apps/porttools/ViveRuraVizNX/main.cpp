// ViveRuraVizNX: reads and writes the digital port and sets the DAC outputs
// of a chosen board, with a loopback test of the port.
#include "apps/porttools/ViveRuraVizNX/MainWindow.h"

int main() {
  Application->Initialize();
  Application->SetTitle("ViveRuraVizNX");
  TForm1* Form1 = nullptr;
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
