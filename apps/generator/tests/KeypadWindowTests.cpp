// The on-screen keypad: its codes, its focus grid and its keyboard hook in
// front of the main window's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

#include "apps/generator/forms/KeypadWindow.h"
#include "apps/generator/logic/GeneratorConfig.h"
#include "apps/generator/tests/FormsTestSupport.h"

namespace generator {
namespace {

// The keys that reach the hook installed before the keypad's (the main
// window's, in the program).
std::vector<WPARAM> gMainHookKeys;
LRESULT MainHook(int code, WPARAM key, LPARAM flags) {
  if (code == HC_ACTION && (static_cast<DWORD>(flags) & 0x80000000u) == 0) gMainHookKeys.push_back(key);
  return CallNextHookEx(nullptr, code, key, flags);
}

class KeypadWindow : public GeneratorFormTest {
 protected:
  void SetUp() override {
    GeneratorFormTest::SetUp();
    gMainHookKeys.clear();
    mainHook_ = SetWindowsHookEx(WH_KEYBOARD, MainHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(mainHook_, nullptr);
    KeypadHost host;
    host.settings = &settings;
    host.command = [this](int code) { codes.push_back(code); };
    host.unitTexts = [] { return std::array<std::string, 3>{"Гц", "кГц", "МГц"}; };
    form = std::make_unique<TForm2>(nullptr, std::move(host));
  }
  void TearDown() override {
    form.reset();
    UnhookWindowsHookEx(mainHook_);
    GeneratorFormTest::TearDown();
  }
  void Activate() {
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    Application->ProcessMessages();
    ASSERT_TRUE(form->Active());
  }
  // A key typed on the computer's keyboard into the keypad's focused button.
  void Type(Qt::Key key) {
    TButton* focused = form->ButtonOf(form->focusState);
    QTest::keyClick(focused != nullptr ? focused->Widget() : form->Widget(), key);
  }

  GeneratorSettings settings;
  std::vector<int> codes;
  std::unique_ptr<TForm2> form;
  HHOOK mainHook_ = nullptr;
};

TEST_F(KeypadWindow, ButtonsSendTheirCodesAndTakeTheFocusState) {
  EXPECT_EQ(form->focusState, 3);
  EXPECT_EQ(form->Caption(), "Клавиатура");
  EXPECT_EQ(form->KeyO->Caption(), "Гц");
  EXPECT_EQ(form->KeyK->Caption(), "кГц");
  EXPECT_EQ(form->KeyM->Caption(), "МГц");
  EXPECT_EQ(form->KeyEntr->Hint(), "Запуск/Стоп");
  struct Case {
    TButton* button;
    int code, state;
  };
  const Case cases[] = {
      {form->Key0, 10, 3},    {form->Key5, 5, 11},   {form->Key9, 9, 16},  {form->KeyC, 11, 17},
      {form->KeyBack, 12, 13}, {form->KeyZpt, 16, 5}, {form->KeyPlMi, 17, 4}, {form->KeyM, 18, 0},
      {form->KeyK, 19, 1},    {form->KeyO, 20, 2},   {form->KeyEntr, 13, 9},
  };
  for (const Case& c : cases) {
    codes.clear();
    c.button->Click();
    EXPECT_EQ(codes, std::vector<int>{c.code}) << c.button->Name();
    EXPECT_EQ(form->focusState, c.state) << c.button->Name();
  }
  EXPECT_FALSE(form->KeyNum1->Enabled());
  EXPECT_FALSE(form->KeyNum2->Enabled());
  for (TButton* b : {form->Key1, form->KeyM, form->KeyNum2}) {
    EXPECT_EQ(b->Width(), 38);
    EXPECT_EQ(b->Height(), 38);
  }
  form->Show();
  Picture(form.get(), "generator-keypad.png");
}

TEST_F(KeypadWindow, TheFocusGrid) {
  struct Case {
    int state;
    WORD key;
    int after;
  };
  const Case cases[] = {
      {0, VK_UP, 3},     {0, VK_LEFT, 0},   {0, VK_DOWN, 0},    {14, VK_UP, 14},  {5, VK_RIGHT, 5},
      {9, VK_DOWN, 9},   {9, VK_UP, 13},    {13, VK_DOWN, 9},   {8, VK_RIGHT, 9}, {17, VK_LEFT, 16},
      {3, VK_DOWN, 0},   {11, VK_UP, 15},   {2, VK_RIGHT, 2},   {18, VK_UP, -1},  {3, VK_RETURN, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeypadFocusAfter(c.state, c.key), c.after) << c.state << " " << c.key;
  }
}

TEST_F(KeypadWindow, TheHookMovesTheFocusAndPassesEveryOtherKeyOn) {
  Activate();
  // Up from KeyM focuses Key0, and the main hook does not see the arrow.
  form->KeyM->Click();
  Type(Qt::Key_Up);
  EXPECT_EQ(form->focusState, 3);
  EXPECT_TRUE(form->Key0->Focused());
  // Up from Key7 stays, and the key reaches nothing else.
  form->Key7->Click();
  codes.clear();
  Type(Qt::Key_Up);
  EXPECT_EQ(form->focusState, 14);
  EXPECT_TRUE(gMainHookKeys.empty());
  EXPECT_TRUE(codes.empty());
  // Right from KeyZpt and Down from KeyEntr stay.
  form->KeyZpt->Click();
  Type(Qt::Key_Right);
  EXPECT_EQ(form->focusState, 5);
  form->KeyEntr->Click();
  Type(Qt::Key_Down);
  EXPECT_EQ(form->focusState, 9);
  // "5" goes on to the main window's hook; the keypad's focus stays.
  Type(Qt::Key_5);
  EXPECT_EQ(gMainHookKeys, std::vector<WPARAM>{'5'});
  EXPECT_EQ(form->focusState, 9);
  // While another window is active the arrows pass on as well.
  gMainHookKeys.clear();
  form->Hide();
  QApplication::setActiveWindow(nullptr);
  Application->ProcessMessages();
  ASSERT_FALSE(form->Active());
  Type(Qt::Key_Up);
  EXPECT_EQ(gMainHookKeys, std::vector<WPARAM>{VK_UP});
  EXPECT_EQ(form->focusState, 9);
}

}  // namespace
}  // namespace generator
