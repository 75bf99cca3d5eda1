// generator: drives a generator or DAC board with seven waveforms or a
// recorded file.
#include <QCoreApplication>
#include <QMetaObject>

#include "apps/generator/MainWindow.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "platform/win32/WinFolders.h"

namespace {

generator::MainWindowServices RealServices() {
  generator::MainWindowServices services;
  services.drivers = std::make_unique<QorInstalledDrivers>();
  services.appData = win32::AppDataFolder();
  services.errorBoxes.show = [](const std::string& text, const std::string& caption, UINT flags) {
    Application->MessageBox(text, caption, flags);
  };
  // A box of another thread is shown by the main thread; the reporter goes on.
  services.errorBoxes.post = [](const std::string& text, const std::string& caption, UINT flags) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [text, caption, flags] { Application->MessageBox(text, caption, flags); },
        Qt::QueuedConnection);
  };
  return services;
}

class MainForm final : public generator::TForm1 {
 public:
  explicit MainForm(TComponent* owner) : TForm1(owner, RealServices()) {}
};

}  // namespace

int main() {
  languages::SetLanguageTable(generator::GeneratorTextTable());
  Application->Initialize();
  Application->SetTitle("Signal generator");
  MainForm* form = nullptr;
  Application->CreateForm(form);
  if (!generator::startupFailed) Application->Run();
  return 0;
}
