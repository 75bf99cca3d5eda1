// A small program for the tests on a real display server: one window with the controls whose
// keyboard and mouse rules those tests hold, each writing what it hears into the label Log:
//   a main menu "&Файл" with a hidden item of Ctrl+F2 ("hidden"), the menu's opening ("file");
//   an edit (Edit1) that logs its key-downs ("down K[+alt]") and key presses ("press C");
//   a panel (Pad) whose pop-up menu has an item of F6 ("pad"), with an edit in it (Edit2);
//   a pop-up menu that nothing holds with an item of F7 ("lone");
//   a list box of several choices (List) with a pop-up menu (invert the selection) and a
//   double-click counter ("dbl"); an editable combo box (Rate) with a double-click counter;
//   a string grid with a fixed row and column (Grid) that logs the cells it selects ("cell C,R");
//   a speed button, a tool button, an up-down, three radio buttons (RadioA checked), a radio group;
//   an OK and a Cancel bit button ("ok", "cancel") and a button (Retry) that makes the Cancel
//   button a Retry button.
#include <string>

#include "platform/vcl/Vcl.h"

namespace {

class TDeskForm : public TForm {
 public:
  explicit TDeskForm(TComponent* owner) : TForm(owner) {
    SetName("Desk");
    SetCaption("Клавиатура");
    SetBounds(20, 20, 640, 500);
    // A tool bar along the top, the other controls on a panel below it.
    auto* bar = vcl::Make<TToolBar>(this, this, "Bar", {0, 0, 640, 30});
    auto* tool = vcl::Make<TToolButton>(this, bar, "Tool", {0, 0, 40, 22}, "Инстр");
    tool->OnClick = [this](TObject*) { Log("tool"); };
    auto* body = vcl::Make<TPanel>(this, this, "Body", {0, 30, 640, 450});
    body->SetAlign(alClient);
    log_ = vcl::Make<TLabel>(this, body, "Log", {8, 430, 600, 20}, "-");

    auto* menu = new TMainMenu(this);
    menu->SetName("MainMenu1");
    auto* file = Item(menu->Items(), "FileMenu", "&Файл", "file");
    Item(file, "OpenItem", "&Открыть", "open");
    auto* hidden = Item(menu->Items(), "HiddenKey", "Скрытый", "hidden");
    hidden->SetVisible(false);
    hidden->SetShortCut(ShortCut(VK_F1 + 1, {ssCtrl}));
    SetMenu(menu);

    auto* edit1 = vcl::Make<TEdit>(this, body, "Edit1", {8, 8, 150, 24});
    edit1->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
      if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return;
      Log("down " + std::to_string(key) + (shift.Contains(ssAlt) ? "+alt" : ""));
    };
    edit1->OnKeyPress = [this](TObject*, WCHAR& ch) {
      if (ch >= 0x20 && ch < 0x7F) Log(std::string("press ") + static_cast<char>(ch));
    };

    auto* pad = vcl::Make<TPanel>(this, body, "Pad", {170, 4, 170, 34}, "");
    vcl::Make<TEdit>(this, pad, "Edit2", {4, 4, 100, 24});
    auto* padMenu = new TPopupMenu(this);
    padMenu->SetName("PadMenu");
    Item(padMenu->Items(), "PadKey", "Клавиша", "pad")->SetShortCut(ShortCut(VK_F1 + 5, {}));
    pad->SetPopupMenu(padMenu);
    auto* lone = new TPopupMenu(this);
    lone->SetName("LoneMenu");
    Item(lone->Items(), "LoneKey", "Ничья", "lone")->SetShortCut(ShortCut(VK_F1 + 6, {}));

    list_ = vcl::Make<TListBox>(this, body, "List", {8, 44, 150, 200});
    list_->SetMultiSelect(true);
    for (const char* s : {"Канал 0", "Канал 1", "Канал 2", "Канал 3", "Канал 4"}) list_->Items()->Add(s);
    auto* listMenu = new TPopupMenu(this);
    listMenu->SetName("ListMenu");
    Item(listMenu->Items(), "InvertItem", "Обратить", "")->OnClick = [this](TObject*) {
      for (int i = 0; i < list_->Items()->Count(); ++i) list_->SetSelected(i, !list_->Selected(i));
    };
    list_->SetPopupMenu(listMenu);
    list_->OnDblClick = [this](TObject*) { Log("dbl list"); };

    auto* rate = vcl::Make<TComboBox>(this, body, "Rate", {170, 44, 120, 24});
    rate->SetStyle(csDropDown);
    rate->Items()->Add("1000");
    rate->Items()->Add("2000");
    rate->SetText("1500");
    rate->OnDblClick = [this](TObject*) { Log("dbl rate"); };

    auto* grid = vcl::Make<TStringGrid>(this, body, "Grid", {170, 80, 200, 100});
    grid->SetColCount(3);
    grid->SetRowCount(3);
    grid->SetFixedCols(1);
    grid->SetFixedRows(1);
    grid->OnSelectCell = [this](TObject*, int col, int row, bool&) {
      Log("cell " + std::to_string(col) + "," + std::to_string(row));
    };

    auto* speed = vcl::Make<TSpeedButton>(this, body, "Speed", {380, 8, 60, 24}, "Скорость");
    speed->OnClick = [this](TObject*) { Log("speed"); };
    auto* spin = vcl::Make<TEdit>(this, body, "Count", {380, 80, 60, 24}, "");
    spin->SetText("0");
    auto* updown = vcl::Make<TUpDown>(this, body, "Updown", {442, 80, 17, 24});
    updown->SetMax(10);

    auto* radios = vcl::Make<TGroupBox>(this, body, "Radios", {380, 110, 150, 90}, "Источник");
    auto* a = vcl::Make<TRadioButton>(this, radios, "RadioA", {8, 18, 120, 20}, "Первый");
    vcl::Make<TRadioButton>(this, radios, "RadioB", {8, 40, 120, 20}, "Второй");
    vcl::Make<TRadioButton>(this, radios, "RadioC", {8, 62, 120, 20}, "Третий");
    a->SetChecked(true);
    auto* choice = vcl::Make<TRadioGroup>(this, body, "Choice", {380, 210, 150, 90}, "Режим");
    for (const char* s : {"Один", "Два", "Три"}) choice->Items()->Add(s);
    choice->SetItemIndex(1);

    auto* ok = vcl::Make<TBitBtn>(this, body, "OkButton", {170, 380, 90, 28});
    ok->SetKind(bkOK);
    ok->OnClick = [this](TObject*) { Log("ok"); };
    cancel_ = vcl::Make<TBitBtn>(this, body, "CancelButton", {270, 380, 90, 28});
    cancel_->SetKind(bkCancel);
    cancel_->OnClick = [this](TObject*) { Log("cancel"); };
    auto* retry = vcl::Make<TButton>(this, body, "Retry", {370, 380, 90, 28}, "Повтор");
    retry->OnClick = [this](TObject*) { cancel_->SetKind(bkRetry); };
  }

 private:
  TMenuItem* Item(TMenuItem* parent, const std::string& name, const std::string& caption, const std::string& word) {
    auto* item = new TMenuItem(this);
    item->SetName(name);
    item->SetCaption(caption);
    parent->Add(item);
    if (!word.empty()) item->OnClick = [this, word](TObject*) { Log(word); };
    return item;
  }
  void Log(const std::string& word) {
    log_->SetCaption(log_->Caption() == "-" ? word : log_->Caption() + " " + word);
  }
  TLabel* log_ = nullptr;
  TListBox* list_ = nullptr;
  TBitBtn* cancel_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  Application->Initialize(argc, argv);
  Application->SetTitle("desktop_fixture");
  TDeskForm* form = nullptr;
  Application->CreateForm(form);
  return Application->Run();
}
