// ViveRuraVizNX: reads and writes the digital port and sets the DAC outputs
// of a chosen board, with a loopback test of the port.
#include "apps/porttools/ViveRuraVizNX/MainWindow.h"

int main(int argc, char** argv) {
  Application->Initialize(argc, argv);
  Application->SetTitle("ViveRuraVizNX");
  TForm1* Form1 = nullptr;
  Application->CreateForm(Form1);
  return Application->Run();
}
