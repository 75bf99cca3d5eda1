// Vandrel, the acquisition workstation: acquires, shows, measures and records
// the channels of a measurement board.
#include <exception>
#include <memory>

#include "apps/workstation/HorSlider.h"
#include "apps/workstation/HotPlug.h"
#include "apps/workstation/MainWindow.h"
#include "apps/workstation/VerSlider.h"
#include "platform/vcl/Dialogs.h"

int main(int argc, char** argv) {
  using namespace vandrel;
  int status = 0;
  try {
    Application->Initialize(argc, argv);
    Application->SetTitle("Vandrel NX");
    MainWindowServices services;
    services.drivers = std::make_unique<QorInstalledDrivers>();
    TMainWindowForm* main = nullptr;
    Application->CreateForm(main, std::move(services));
    Application->CreateForm(FormVerSlider);
    Application->CreateForm(HorSliderForm);
    Application->CreateForm(FormHotPlug);
    status = Application->Run();
  } catch (...) {
    MessageBox(nullptr, "Unhandled exception in WinMain", "Error", MB_ICONERROR);
  }
  // The acquisition thread outlives the main window; the process ends it here.
  EndAcquisitionThreads();
  return status;
}
