// Vandrel, the acquisition workstation: acquires, shows, measures and records
// the channels of a measurement board.
#include <exception>
#include <memory>

#include "apps/workstation/forms/HorSlider.h"
#include "apps/workstation/forms/HotPlug.h"
#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/forms/VerSlider.h"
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
