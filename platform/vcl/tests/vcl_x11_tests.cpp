// Menus as a person sees and uses them on a real display server (Xvfb, the X11 platform, no
// window manager), with the pointer moved and clicked through the server. Each test runs again in
// a child process of its own on a display of its own (the X11 libraries need string checks that
// the sanitizer build's are too strict for: the child runs with them relaxed).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/Vcl.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/XDisplay.h"

namespace fs = std::filesystem;

namespace {

// True in the child, which runs the test's body; in the test's own process false, after the child
// ran the test on a display server of its own and ended (its failures are the test's).
bool InChild() {
  if (const char* c = std::getenv("QOR_X11_CHILD"); c && *c) return true;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = std::string(info->test_suite_name()) + "." + info->name();
  const qortest::ScratchFolder scratch("qor-x11");
  EXPECT_TRUE(scratch.Made());
  const qortest::XDisplay display(scratch.Path(), 1024, 768);
  EXPECT_FALSE(display.Display().empty()) << "Xvfb did not start: " << display.Log();
  if (display.Display().empty()) return false;
  std::map<std::string, std::string> env = display.Environment();
  env["QOR_X11_CHILD"] = "1";
  qortest::ProgramRun child;
  const std::string output = scratch / "child.txt";
  EXPECT_TRUE(child.Start({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + test}, env,
                          {"QOR_UNATTENDED"}, output, scratch / "child-stderr.txt"));
  const int status = child.Wait(std::chrono::seconds(120));
  EXPECT_EQ(status, 0) << qortest::ReadFile(output) << qortest::ReadFile(scratch / "child-stderr.txt");
  return false;
}

// The pointer moved and clicked through the display server.
bool Hand(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  qortest::ProgramRun tool;
  if (!tool.Start(argv, {}, {}, "/dev/null", "/dev/null")) return false;
  return tool.Wait(std::chrono::seconds(20)) == 0;
}

bool ClickAt(QPoint p, int button) {
  return Hand({"mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y()), "click", std::to_string(button)});
}

// Lets the program run for `ms` milliseconds.
void RunFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  Application->ProcessMessagesUntil([&] { return std::chrono::steady_clock::now() >= end; }, ms + 1000);
}

QMenu* ShownMenu(int ms = 5000) {
  QMenu* menu = nullptr;
  Application->ProcessMessagesUntil(
      [&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr && menu->isVisible();
      },
      ms);
  return menu;
}

// Whether the check column of the item's row, as the screen shows it, holds a mark (a box, a tick,
// a dot): anything other than the row's plain background.
bool MarkShown(QMenu* menu, TMenuItem* item) {
  // (The column lies a few pixels in from the row's left end, clear of the menu's frame.)
  const QRect row = menu->actionGeometry(item->Action());
  const QPoint at = menu->mapToGlobal(row.topLeft());
  const QImage shot =
      QGuiApplication::primaryScreen()->grabWindow(0, at.x() + 4, at.y() + 2, 20, row.height() - 4).toImage();
  if (shot.isNull()) return false;
  const QRgb background = shot.pixel(0, 0);
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, y) != background) return true;
  return false;
}

// Radio items show as radio items (an unchecked one shows no box), while which of them is checked
// stays the program's: a click on an item runs its OnClick and checks it only when it checks
// itself (AutoCheck).
TEST(RealMenus, RadioItemsShowAsRadioItemsAndTheProgramKeepsTheirChecks) {
  if (!InChild()) return;
  qortest::StartApplication();
  TForm form(nullptr);
  form.SetName("Menus");
  form.SetBounds(100, 100, 320, 240);
  auto* panel = vcl::Make<TPanel>(&form, &form, "Panel1", {0, 0, 320, 240});
  auto* menu = new TPopupMenu(&form);
  std::vector<TMenuItem*> radios;
  std::vector<std::string> clicked;
  for (const char* caption : {"One", "Two", "Three"}) {
    auto* item = new TMenuItem(&form);
    item->SetCaption(caption);
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
    item->OnClick = [&clicked, caption](TObject*) { clicked.push_back(caption); };
    menu->Items()->Add(item);
    if (radios.empty()) item->SetChecked(true);  // as the items are made, before the others
    radios.push_back(item);
  }
  auto* tick = new TMenuItem(&form);
  tick->SetCaption("Tick");
  tick->SetChecked(true);
  menu->Items()->Add(tick);
  panel->SetPopupMenu(menu);
  form.Show();
  RunFor(300);
  const QPoint place = panel->Widget()->mapToGlobal(QPoint(40, 40));

  ASSERT_TRUE(ClickAt(place, 3));
  QMenu* shown = ShownMenu();
  ASSERT_NE(shown, nullptr) << "the right button opens the menu";
  RunFor(300);
  EXPECT_TRUE(MarkShown(shown, radios[0])) << "the checked radio item shows its dot";
  EXPECT_FALSE(MarkShown(shown, radios[1])) << "an unchecked radio item shows no box";
  EXPECT_FALSE(MarkShown(shown, radios[2]));
  EXPECT_TRUE(MarkShown(shown, tick)) << "a checked item shows its tick";

  // A click on "Three": its OnClick runs; the program checks nothing, so "One" stays checked.
  ASSERT_TRUE(ClickAt(shown->mapToGlobal(shown->actionGeometry(radios[2]->Action()).center()), 1));
  Application->ProcessMessagesUntil([&] { return !clicked.empty(); }, 5000);
  EXPECT_EQ(clicked, std::vector<std::string>{"Three"});
  EXPECT_TRUE(radios[0]->Checked());
  EXPECT_FALSE(radios[2]->Checked());
  RunFor(200);
  ASSERT_TRUE(ClickAt(place, 3));
  shown = ShownMenu();
  ASSERT_NE(shown, nullptr);
  RunFor(300);
  EXPECT_TRUE(MarkShown(shown, radios[0])) << "the menu shows the program's check";
  EXPECT_FALSE(MarkShown(shown, radios[2]));

  // An item that checks itself takes the check from the others of its group.
  radios[1]->SetAutoCheck(true);
  ASSERT_TRUE(ClickAt(shown->mapToGlobal(shown->actionGeometry(radios[1]->Action()).center()), 1));
  Application->ProcessMessagesUntil([&] { return clicked.size() == 2; }, 5000);
  EXPECT_TRUE(radios[1]->Checked());
  EXPECT_FALSE(radios[0]->Checked());
  RunFor(200);
  ASSERT_TRUE(ClickAt(place, 3));
  shown = ShownMenu();
  ASSERT_NE(shown, nullptr);
  RunFor(300);
  EXPECT_FALSE(MarkShown(shown, radios[0]));
  EXPECT_TRUE(MarkShown(shown, radios[1]));
  const QPoint corner = shown->mapToGlobal(QPoint(0, 0));
  const QImage picture =
      QGuiApplication::primaryScreen()->grabWindow(0, corner.x(), corner.y(), shown->width(), shown->height()).toImage();
  if (const char* keep = std::getenv("QOR_KEEP_PICTURES"); keep && *keep)
    picture.save(QString::fromStdString(std::string(keep) + "/vcl-radio-menu.png"));
  ASSERT_TRUE(Hand({"key", "Escape"}));
  Application->ProcessMessagesUntil([&] { return QApplication::activePopupWidget() == nullptr; }, 5000);
  form.Hide();
  qortest::EndApplication();
}

}  // namespace
