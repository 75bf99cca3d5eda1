// A small program for the walker's own tests: a main window with a menu whose
// "Окно..." item opens a second window, a button that does the same, and a
// button that asks a question. The second window's check box is kept in
// walk_fixture.cfg of the configuration folder. QOR_WALK_FIXTURE_BREAK=window
// breaks the menu item: its window is made but never shown, as a fault would
// leave it; QOR_WALK_FIXTURE_BREAK=setting reads the kept check box but never
// shows it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/vcl/Vcl.h"

namespace {

class TSecondForm : public TForm {
 public:
  explicit TSecondForm(TComponent* owner) : TForm(owner) {
    SetName("SecondForm");
    SetCaption("Второе окно");
    SetBounds(60, 60, 240, 120);
    option = vcl::Make<TCheckBox>(this, this, "Option", {8, 8, 160, 20}, "Параметр");
  }
  TCheckBox* option = nullptr;
};

// The configuration file: "[Second]" with "Option=true" or "Option=false".
std::string ConfigPath() {
  const char* home = std::getenv("XDG_CONFIG_HOME");
  return std::string(home && *home ? home : ".") + "/JSC Kelmar-Osten/walk_fixture.cfg";
}

class TFixtureForm : public TForm {
 public:
  explicit TFixtureForm(TComponent* owner) : TForm(owner) {
    SetName("FixtureForm");
    SetCaption("Проба");
    SetBounds(20, 20, 320, 160);
    second_ = new TSecondForm(this);
    const char* broken = std::getenv("QOR_WALK_FIXTURE_BREAK");
    const bool windowBroken = broken && std::string(broken) == "window";
    const bool settingBroken = broken && std::string(broken) == "setting";
    std::ifstream in(ConfigPath());
    for (std::string line; std::getline(in, line);) {
      if (line == "Option=true" && !settingBroken) second_->option->SetChecked(true);
    }
    OnClose = [this](TObject*, TCloseAction&) {
      std::filesystem::create_directories(std::filesystem::path(ConfigPath()).parent_path());
      std::ofstream(ConfigPath()) << "[Second]\nOption=" << (second_->option->Checked() ? "true" : "false") << "\n";
    };
    auto* menu = new TMainMenu(this);
    menu->SetName("MainMenu1");
    auto* file = Item(menu->Items(), "FileMenu", "&Файл");
    auto* open = Item(file, "OpenWindowItem", "&Окно...");
    open->OnClick = [this, windowBroken](TObject*) {
      if (!windowBroken) second_->Show();
    };
    SetMenu(menu);
    auto* button = vcl::Make<TButton>(this, this, "OpenButton", {8, 8, 100, 26}, "Окно...");
    button->OnClick = [this](TObject*) { second_->Show(); };
    auto* ask = vcl::Make<TButton>(this, this, "AskButton", {116, 8, 100, 26}, "Спросить");
    ask->OnClick = [this](TObject*) { MessageBox(Handle(), "Продолжить?", "Вопрос", MB_YESNO); };
  }

 private:
  TMenuItem* Item(TMenuItem* parent, const std::string& name, const std::string& caption) {
    auto* item = new TMenuItem(this);
    item->SetName(name);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  }
  TSecondForm* second_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  Application->Initialize(argc, argv);
  Application->SetTitle("walk_fixture");
  TFixtureForm* form = nullptr;
  Application->CreateForm(form);
  return Application->Run();
}
