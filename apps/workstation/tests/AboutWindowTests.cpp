// The About window: its captions in both languages, the board's lines from a
// simulated board (serial numbers past 2^31, drivers without texts), the
// feature rows, and the help file.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <vector>

#include "apps/workstation/forms/AboutWindow.h"
#include "apps/workstation/tests/BoardFixture.h"
#include "platform/win32/WinShell.h"
#include "platform/win32/WinString.h"
#include "sdk/QorCaps.h"
#include "tests/support/ApplicationTest.h"

using namespace vandrel;

namespace {

// Owns one window per test. The tests fill it through SetContents and ShowCapabilities and then
// read its public controls back.
class AboutWindowTest : public boardtest::BoardFixture {
 public:
  AboutWindowTest() : BoardFixture("vandrel-about") {}
  void SetUp() override {
    BoardFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so this check stops the
    // rest. TearDown still runs afterwards; about is then null, which delete accepts.
    if (HasFatalFailure()) return;
    qortest::StartApplication();
    about = new TAboutWindow(nullptr);
  }
  void TearDown() override {
    // The window was created with a null owner, so the fixture deletes it, and does so while the
    // application still exists.
    delete about;
    // The help test installs a launcher that holds a reference to one of its local variables. That
    // variable is gone by now, so the launcher is dropped before anything else can call it.
    win32::SetDesktopLauncher({});
    qortest::EndApplication();
    BoardFixture::TearDown();
  }
  TAboutWindow* about = nullptr;
};

TEST_F(AboutWindowTest, CaptionsFollowTheLanguageAndANullDeviceKeepsTheBoardLines) {
  // Language 1 gives the Russian texts. The row with 2 shows that a number other than 0 and 1
  // falls back to English.
  const struct {
    int language;
    const char* caption;
    const char* version;
    const char* close;
    const char* features;
    const char* notice;
  } cases[] = {{0, "About Vandrel NX", "Version 1.2.3.4 [SDK 2.0]", "Close", "Device features:", "(c) JSC"},
               {1, "О программе Vandrel NX", "Версия 1.2.3.4 [SDK 2.0]", "Закрыть", "Особенности устройства:", "(c) ЗАО"},
               {2, "About Vandrel NX", "Version 1.2.3.4 [SDK 2.0]", "Close", "Device features:", "(c) JSC"}};
  for (const auto& c : cases) {
    // The same window serves all rows, so each call must also overwrite the texts of the language
    // before it.
    about->SetContents(c.language, "1.2.3.4", nullptr);
    EXPECT_EQ(about->Caption(), c.caption);
    EXPECT_EQ(about->LabelVersion->Caption(), c.version);
    EXPECT_EQ(about->Button1->Caption(), c.close);
    EXPECT_EQ(about->lblCAPSList->Caption(), c.features);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the caption begins with the notice.
    EXPECT_EQ(about->LabelCopyright->Caption().rfind(c.notice, 0), 0u);
    // The caption's last four characters are the build year, compared with the window's own text
    // so that the test does not depend on the year it is built in.
    EXPECT_EQ(about->LabelCopyright->Caption().substr(about->LabelCopyright->Caption().size() - 4), about->buildYearText);
    EXPECT_EQ(about->lblDevice->Caption(), "Device") << "the design text stays without a device";
    EXPECT_EQ(about->lblLibrary->Caption(), "Library");
    EXPECT_EQ(about->shownLanguage, c.language);
  }
  EXPECT_EQ(about->buildYearText.size(), 4u);
}

TEST_F(AboutWindowTest, BoardLinesFromASimulatedBoard) {
  // 4000000000 does not fit a signed 32-bit number, where it would read as -294967296. The caption
  // check below therefore fails if the serial number passes through a signed type on its way.
  Control("serial = 4000000000\n");
  DeviceInformation info;
  ASSERT_NE(Connect("QSB-1614U", info), nullptr);
  about->SetContents(0, "1.0.0.0", &info);
  EXPECT_EQ(about->lblDevice->Caption(), win32::Utf16ToUtf8(info.deviceName) + ", №4000000000");
  // The expected file name comes from the path of the simulated module, not from info, so a wrong
  // name in the record cannot confirm itself.
  const std::string file = std::filesystem::path(QOR_MODULE_SIMBOARD_QSB1614U).filename().string();
  EXPECT_EQ(about->lblLibrary->Caption().rfind("Library: " + file + ", version ", 0), 0u) << about->lblLibrary->Caption();
  EXPECT_EQ(about->lblLibrary->Hint(), "Path to file: " + win32::Utf16ToUtf8(info.libraryPath));
  EXPECT_FALSE(info.libraryPath.empty());

  // The control text is changed before the second connection, and a new record is used, so texts
  // read the first time cannot stand in for the missing ones.
  Control("texts = fail\n");
  DeviceInformation silent;
  ASSERT_NE(Connect("QSB-1614U", silent), nullptr);
  about->SetContents(0, "1.0.0.0", &silent);
  EXPECT_EQ(about->lblLibrary->Caption(), "Library: Unknown");
  EXPECT_EQ(about->lblLibrary->Hint(), "");
  // The two library lines differ when the driver gives no texts: the first says Unknown, while the
  // core library's line stays empty.
  EXPECT_EQ(about->lblCoreLib->Caption(), "");
  EXPECT_EQ(about->lblCoreLib->Hint(), "");
}

// The record is filled by hand, without a board, and libraryVersion is the one text left out. Only
// that line may say that the version is unknown; the core library keeps its 2.1.
TEST_F(AboutWindowTest, EmptyVersionTextsReadUnknown) {
  DeviceInformation info;
  info.deviceName = u"ABC";
  info.serialNumber = 7;
  info.libraryFileName = u"drv.so";
  info.libraryPath = u"/opt/drv.so";
  info.coreLibraryFileName = u"core.so";
  info.coreLibraryVersion = u"2.1";
  info.coreLibraryPath = u"/opt/core.so";
  about->SetContents(1, "1.0.0.0", &info);
  EXPECT_EQ(about->lblDevice->Caption(), "ABC, №7");
  EXPECT_EQ(about->lblLibrary->Caption(), "Библиотека: drv.so, версия Неизвестно");
  EXPECT_EQ(about->lblLibrary->Hint(), "Путь к файлу: /opt/drv.so");
  EXPECT_EQ(about->lblCoreLib->Caption(), "Базовая библиотека: core.so, версия 2.1");
  EXPECT_EQ(about->lblCoreLib->Hint(), "Путь к файлу: /opt/core.so");
}

TEST_F(AboutWindowTest, FeatureRowsInTheLanguageWithOddRowsColoured) {
  // The 8 adds no rows: only the three codes pushed below are counted as items.
  QorBufferTypeU32 codes(8);
  // The middle code has no text of its own. It must still take a row, with the error text, so that
  // the rows keep the order and number of the codes.
  for (std::uint32_t code : std::vector<std::uint32_t>{QOR_CAPS_DEVICE_PCI, 0x7FFF1234u, QOR_CAPS_DEVICE_PREHISTORY}) codes.PushBack(code);
  about->SetContents(0, "1", nullptr);
  about->ShowCapabilities(codes);
  ASSERT_EQ(about->lwCAPS->Items()->Count(), 3);
  ASSERT_EQ(about->lwCAPS->Columns()->Count(), 1);
  EXPECT_GE(about->lwCAPS->Columns()->Items(0)->Width(), 380);
  // The expected text comes from GetCapsText, so this checks the row's place and language and
  // leaves the wording open.
  EXPECT_EQ(about->lwCAPS->Items()->Item(0)->Caption(), win32::Utf16ToUtf8(GetCapsText(QOR_CAPS_DEVICE_PCI, 0)));
  EXPECT_EQ(about->lwCAPS->Items()->Item(1)->Caption(), "Wrong CAPS-code specified!");
  // SetContents sets the language that the next ShowCapabilities uses, so the order of these two
  // calls matters.
  about->SetContents(1, "1", nullptr);
  about->ShowCapabilities(codes);
  EXPECT_EQ(about->lwCAPS->Items()->Count(), 3) << "the list is refilled, not extended";
  EXPECT_EQ(about->lwCAPS->Items()->Item(0)->Caption(), win32::Utf16ToUtf8(GetCapsText(QOR_CAPS_DEVICE_PCI, 1)));

  QImage row(200, 18, QImage::Format_RGB32);
  const QColor odd(0xFF, 0xCC, 0x99);
  for (int r = 0; r < 3; ++r) {
    // The image is reused, so it is blackened first; otherwise the colour of row 1 could still be
    // there when row 2 is checked.
    row.fill(Qt::black);
    about->lwCAPS->PaintRow(row, r, {});
    // The pixel is taken near the right edge. Of rows 0 to 2 only row 1 may have the colour; the
    // others need only differ from it.
    EXPECT_EQ(row.pixelColor(195, 2) == odd, r % 2 == 1) << r;
  }
}

TEST_F(AboutWindowTest, HelpOpensTheFileBesideTheProgramByItsFullNameOrSaysItIsMissing) {
  std::vector<std::vector<std::string>> launches;
  // The recorder takes the place of the desktop's launcher, so the test opens no program and can
  // inspect the arguments.
  win32::SetDesktopLauncher([&](const std::vector<std::string>& arguments) {
    launches.push_back(arguments);
    return true;
  });
  // The folder ends with a slash because the file name is appended to it directly.
  about->helpFolder = root_ + "/program/";
  std::filesystem::create_directories(about->helpFolder);
  const std::string help = about->helpFolder + "Vandrel.chm";

  // The help file does not exist yet, so each click must show one message box and launch nothing.
  for (int language : {0, 1}) {
    about->SetContents(language, "1", nullptr);
    about->ButtonHelpClick(nullptr);
  }
  EXPECT_TRUE(launches.empty());
  const auto boxes = qortest::Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, "Help file not found:\n" + help);
  EXPECT_EQ(boxes[1].Text, "Файл справки не найден:\n" + help);
  // Only the icon bits are compared, so the box may carry other flags as well.
  EXPECT_EQ(boxes[0].Flags & MB_ICONINFORMATION, static_cast<UINT>(MB_ICONINFORMATION));

  // The temporary stream is destroyed at the end of this statement, which writes and closes the
  // file before the click looks for it.
  std::ofstream(help) << "help";
  about->ButtonHelpClick(nullptr);
  ASSERT_EQ(launches.size(), 1u);
  // The file is expected as the last argument, whatever command comes before it.
  EXPECT_EQ(launches[0].back(), help);
  EXPECT_TRUE(std::filesystem::path(launches[0].back()).is_absolute());
  // Still the two boxes from before: the successful click adds none.
  EXPECT_EQ(qortest::Boxes().size(), 2u);
}

TEST_F(AboutWindowTest, LinkUnderlinesUnderThePointer) {
  about->LinkMouseEnter(about->LabelHttp);
  EXPECT_TRUE(about->LabelHttp->Font()->Style().Contains(fsUnderline));
  EXPECT_EQ(about->LabelHttp->Cursor(), crHandPoint);
  // Leaving must undo both the underline and the hand cursor set on entering.
  about->LinkMouseLeave(about->LabelHttp);
  EXPECT_FALSE(about->LabelHttp->Font()->Style().Contains(fsUnderline));
  EXPECT_EQ(about->LabelHttp->Cursor(), crDefault);
}

TEST_F(AboutWindowTest, PictureInRussianWithABoard) {
  Control("serial = 4000000000\n");
  DeviceInformation info;
  ASSERT_NE(Connect("QSB-0412M", info), nullptr);
  about->SetContents(1, "1.0.4.17", &info);
  about->ShowCapabilities(info.capabilities);
  about->Show();
  // Pending messages are handled before the picture is saved, so that the window has had its
  // chance to lay out and paint.
  Application->ProcessMessages();
  ASSERT_TRUE(about->SaveToPng("vandrel-about-ru.png"));
  const QImage image("vandrel-about-ru.png");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), about->Width());
}

}  // namespace
