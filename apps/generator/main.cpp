// generator: drives a generator or DAC board with seven waveforms or a
// recorded file.
#include "apps/generator/forms/GeneratorWindows.h"
#include "apps/generator/forms/MainWindow.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "platform/win32/WinFolders.h"

namespace {

generator::MainWindowServices RealServices() {
  generator::MainWindowServices services;
  services.drivers = std::make_unique<QorInstalledDrivers>();
  services.appData = win32::AppDataFolder();
  services.errorBoxes = generator::ApplicationErrorBoxes();
  return services;
}

class MainForm final : public generator::TForm1 {
 public:
  explicit MainForm(TComponent* owner) : TForm1(owner, RealServices()) {}
};

}  // namespace

int main(int argc, char** argv) {
  languages::SetLanguageTable(generator::GeneratorTextTable());
  Application->Initialize(argc, argv);
  Application->SetTitle("Signal generator");
  MainForm* form = nullptr;
  Application->CreateForm(form);
  generator::CreateGeneratorWindows(Application, *form);
  if (generator::startupFailed) {
    // A fatal start-up step has told the user: no message loop; the forms
    // are freed, the main window last (it saves the settings), and the
    // program ends.
    generator::DestroyGeneratorWindows(*form);
    delete form;
    return 0;
  }
  return Application->Run();
}
