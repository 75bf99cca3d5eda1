// A small program for the walker's own tests: a main window with a menu whose
// "Окно..." item opens a second window, a button that does the same, a button
// that asks a question, a counter that a button, a label and a pop-up menu of
// a panel move on, a button that opens a level window (a pop-up window with a
// slider), a mode box of six modes, a second panel that holds the same pop-up
// menu, and a speed button with a drop-down menu (its arrow) and a pop-up menu
// (the right button). The second window's check box and the
// level, and the mode, are kept in walk_fixture.cfg of the configuration folder.
// QOR_WALK_FIXTURE_BREAK breaks one control, as a fault would leave it:
//   window   the menu item's window is made but never shown
//   setting  the kept check box is read but never shown
//   opener   the level button opens nothing
//   effect   the counter's button is connected to nothing
//   popup    the panels no longer hold their pop-up menu
//   reach    the last mode shows an error box
//   key      a key is written that nothing reads (Second/Optoin)
//   kept     the check box, the level and the mode are written as unchecked, 0 and the first
//            whatever they show (settings that store nothing)
//   tick     the counter's button counts nothing; it starts a clock that ticks each second
//   holder   the second panel no longer holds the pop-up menu
//   tool     the item of the speed button's pop-up menu shows an error box
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/vcl/Vcl.h"

namespace {

bool Broken(const char* what) {
  const char* broken = std::getenv("QOR_WALK_FIXTURE_BREAK");
  return broken && std::string(broken) == what;
}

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

class TLevelForm : public TForm {
 public:
  explicit TLevelForm(TComponent* owner) : TForm(owner) {
    SetName("LevelForm");
    SetCaption("Уровень");
    SetBounds(80, 80, 200, 80);
    level = vcl::Make<TTrackBar>(this, this, "Level", {8, 8, 180, 30});
    level->SetMin(0);
    level->SetMax(10);
  }
  TTrackBar* level = nullptr;
};

// The configuration file: "[Second]" with "Option=true" or "Option=false", and "Level=<n>".
std::string ConfigPath() {
  const char* home = std::getenv("XDG_CONFIG_HOME");
  return std::string(home && *home ? home : ".") + "/JSC Kelmar-Osten/walk_fixture.cfg";
}

class TFixtureForm : public TForm {
 public:
  explicit TFixtureForm(TComponent* owner) : TForm(owner) {
    SetName("FixtureForm");
    SetCaption("Проба");
    SetBounds(20, 20, 420, 220);
    second_ = new TSecondForm(this);
    levelForm_ = new TLevelForm(this);
    std::ifstream in(ConfigPath());
    int mode = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Mode=", 0) == 0) mode = std::atoi(line.c_str() + 5);
      if (line == "Option=true" && !Broken("setting")) second_->option->SetChecked(true);
      if (line.rfind("Level=", 0) == 0) levelForm_->level->SetPosition(std::atoi(line.c_str() + 6));
    }
    OnClose = [this](TObject*, TCloseAction&) {
      std::filesystem::create_directories(std::filesystem::path(ConfigPath()).parent_path());
      std::ofstream out(ConfigPath());
      const bool option = second_->option->Checked() && !Broken("kept");
      out << "[Second]\nOption=" << (option ? "true" : "false") << "\n"
          << "Level=" << (Broken("kept") ? 0 : levelForm_->level->Position()) << "\n"
          << "Mode=" << (Broken("kept") ? 0 : mode_->ItemIndex()) << "\n";
      if (Broken("key")) out << "Optoin=true\n";
    };
    auto* menu = new TMainMenu(this);
    menu->SetName("MainMenu1");
    auto* file = Item(menu->Items(), "FileMenu", "&Файл");
    auto* open = Item(file, "OpenWindowItem", "&Окно...");
    open->OnClick = [this](TObject*) {
      if (!Broken("window")) second_->Show();
    };
    SetMenu(menu);
    auto* button = vcl::Make<TButton>(this, this, "OpenButton", {8, 8, 100, 26}, "Окно...");
    button->OnClick = [this](TObject*) { second_->Show(); };
    auto* ask = vcl::Make<TButton>(this, this, "AskButton", {116, 8, 100, 26}, "Спросить");
    ask->OnClick = [this](TObject*) { MessageBox(Handle(), "Продолжить?", "Вопрос", MB_YESNO); };
    auto* level = vcl::Make<TButton>(this, this, "LevelButton", {224, 8, 100, 26}, "Уровень");
    level->OnClick = [this](TObject*) {
      if (!Broken("opener")) levelForm_->Show();
    };
    count_ = vcl::Make<TLabel>(this, this, "CountLabel", {8, 44, 100, 20}, "0");
    count_->OnClick = [this](TObject*) { Count(); };
    auto* counter = vcl::Make<TButton>(this, this, "CountButton", {116, 40, 100, 26}, "Счёт");
    if (!Broken("effect") && !Broken("tick")) counter->OnClick = [this](TObject*) { Count(); };
    if (Broken("tick")) {
      clock_ = vcl::Make<TLabel>(this, this, "ClockLabel", {224, 44, 100, 20}, "0");
      auto* timer = new TTimer(this);
      timer->SetEnabled(false);
      timer->SetInterval(1000);
      timer->SetOnTimer(
          [this](TObject*) { clock_->SetCaption(std::to_string(std::atoi(clock_->Caption().c_str()) + 1)); });
      counter->OnClick = [timer](TObject*) { timer->SetEnabled(true); };
    }
    mode_ = vcl::Make<TComboBox>(this, this, "ModeBox", {8, 76, 160, 24});
    mode_->SetStyle(csDropDownList);
    for (const char* m : {"Первый", "Второй", "Третий", "Четвёртый", "Пятый", "Шестой"}) mode_->Items()->Add(m);
    mode_->SetItemIndex(std::clamp(mode, 0, 5));
    mode_->OnChange = [this](TObject*) {
      if (Broken("reach") && mode_->ItemIndex() == 5) MessageBox(Handle(), "Режим недоступен", "Ошибка", MB_OK);
    };
    auto* area = vcl::Make<TPanel>(this, this, "Area", {8, 110, 200, 60}, "Область");
    auto* popup = new TPopupMenu(this);
    popup->SetName("AreaMenu");
    auto* mark = Item(popup->Items(), "MarkItem", "Отметка");
    mark->OnClick = [mark](TObject*) { mark->SetChecked(!mark->Checked()); };
    Item(popup->Items(), "CountItem", "Счёт")->OnClick = [this](TObject*) { Count(); };
    if (!Broken("popup")) area->SetPopupMenu(popup);
    auto* area2 = vcl::Make<TPanel>(this, this, "Area2", {216, 110, 100, 60}, "Ещё");
    if (!Broken("popup") && !Broken("holder")) area2->SetPopupMenu(popup);
    // A speed button whose arrow drops the views down and whose right button shows its setting.
    auto* tool = vcl::Make<TSpeedButton>(this, this, "ToolButton", {330, 40, 80, 26}, "Вид А");
    auto* drop = new TPopupMenu(this);
    drop->SetName("ToolDrop");
    auto* viewA = Item(drop->Items(), "ViewA", "Вид А");
    auto* viewB = Item(drop->Items(), "ViewB", "Вид Б");
    viewA->SetChecked(true);
    // The view chosen is checked in the menu and named on the button; a click on the button turns
    // to the other one.
    const auto choose = [tool, viewA, viewB](TMenuItem* view) {
      viewA->SetChecked(view == viewA);
      viewB->SetChecked(view == viewB);
      tool->SetCaption(view->Caption());
    };
    viewA->OnClick = [choose, viewA](TObject*) { choose(viewA); };
    viewB->OnClick = [choose, viewB](TObject*) { choose(viewB); };
    tool->SetDropdownMenu(drop);
    tool->OnClick = [choose, viewA, viewB](TObject*) { choose(viewA->Checked() ? viewB : viewA); };
    auto* toolPopup = new TPopupMenu(this);
    toolPopup->SetName("ToolPopup");
    Item(toolPopup->Items(), "ToolSetting", "Настройка")->OnClick = [this](TObject*) {
      if (Broken("tool")) MessageBox(Handle(), "Настройка недоступна", "Ошибка", MB_OK);
      Count();
    };
    tool->SetPopupMenu(toolPopup);
  }

 private:
  void Count() { count_->SetCaption(std::to_string(std::atoi(count_->Caption().c_str()) + 1)); }
  TMenuItem* Item(TMenuItem* parent, const std::string& name, const std::string& caption) {
    auto* item = new TMenuItem(this);
    item->SetName(name);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  }
  TSecondForm* second_ = nullptr;
  TLevelForm* levelForm_ = nullptr;
  TLabel* count_ = nullptr;
  TLabel* clock_ = nullptr;
  TComboBox* mode_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  Application->Initialize(argc, argv);
  Application->SetTitle("walk_fixture");
  TFixtureForm* form = nullptr;
  Application->CreateForm(form);
  return Application->Run();
}
