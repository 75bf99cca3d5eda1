// The settings window: automatic-save naming, the lamp interval's edit, the
// languages, colour schemes and their previews, marker menus, snap switches,
// and the port and DAC page on a simulated board.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>

#include "apps/workstation/forms/SettingsWindow.h"
#include "tests/support/ApplicationTest.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinTime.h"
#include "sdk/QorDriverAccess.h"
#include "sdk/QorGetCodes.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/SimBoards.h"

using namespace vandrel;
namespace fs = std::filesystem;

namespace {

// The window with its preview library registered and a scratch folder for files.
class SettingsWindowTest : public qortest::SimBoardsSuite {
 protected:
  // Runs once, ahead of the suite's tests. The copy comes last, so whatever the two calls above it
  // leave in Store() is in Snapshot() as well. overwrite_existing lets it run over files left from
  // an earlier copy, where fs::copy would otherwise report an error.
  static void SetUpTestSuite() {
    RegisterBoards({QOR_MODULE_SIMBOARD_QSB1614U});
    qortest::SetValue("SOFTWARE\\Ostwind LTD\\Base library\\2.0\\LUPEXE", "path", QOR_MODULE_LUPEXE);
    fs::copy(Store(), Snapshot(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  // The order matters: the application has to run before a form can be built, and DataFolder is
  // set before the form receives host. The form keeps working on this same host, so tests change
  // its fields and read the form's changes back from it. The folder carries the test's name, which
  // keeps the files of different tests apart.
  void SetUp() override {
    qortest::SimBoardsSuite::SetUp();
    qortest::StartApplication();
    folder_ = Root() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_);
    // Only named here, not created; OpenNextAutoSaveFile makes the folder when it needs it.
    host.DataFolder = folder_ + "/Data";
    form = new TSettingsWindowForm(nullptr, host);
  }
  // The form goes first: its host may still point at a device obtained from drivers, and its
  // controls need the running application.
  void TearDown() override {
    delete form;
    drivers.Unload();
    qortest::EndApplication();
  }

  // Connects a QSB-1614U handed to the window directly.
  void Connect() {
    // An ASSERT leaves just this function, not the calling test, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(drivers.Device("QSB-1614U", &host.CurrentDevice), 0u);
    QorBufferTypeU32 bases(32);
    ASSERT_EQ(host.CurrentDevice->Get(QOR_GET_DEVICE_BASE_LIST, &bases), 0u);
    QorDeviceKey key(bases[0]);
    ASSERT_EQ(host.CurrentDevice->Connect(&key, 0), 0u);
    // Must follow the connection and precede the loop, which takes the number of ports from
    // DeviceInfo.
    ASSERT_EQ(host.DeviceInfo.Fill(host.CurrentDevice), 0u);
    for (std::uint32_t i = 0; i < host.DeviceInfo.portInfo.ports.Length(); ++i)
      form->cbPortList->Items()->Add("port " + std::to_string(i));
    // The port page works on the selected entry, so one has to be chosen before its buttons are
    // clicked.
    form->cbPortList->SetItemIndex(0);
  }

  QorInstalledDrivers drivers;
  SettingsHost host;
  // Owned by the fixture. A raw pointer lets TearDown delete it at the right moment, before the
  // drivers and the application go.
  TSettingsWindowForm* form = nullptr;
  std::string folder_;
};

// Gives the day's folder with slashes on both ends and padded numbers: on 5 March 2026 the result
// is dataFolder + "/2026_03_05/", ready for a file name to be appended.
std::string Today(const std::string& dataFolder) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char date[32];
  std::snprintf(date, sizeof date, "/%d_%02d_%02d/", now.wYear, now.wMonth, now.wDay);
  return dataFolder + date;
}

TEST_F(SettingsWindowTest, ConstructionGivesTheDesignedState) {
  EXPECT_FALSE(form->failed);
  EXPECT_NE(form->previewView, nullptr);
  EXPECT_EQ(form->ClientWidth(), 614);
  EXPECT_EQ(form->ClientHeight(), 200);
  EXPECT_EQ(form->PageControl1->PageCount(), 15);
  for (TTabSheet* hidden : {form->TabSheetDigitalPort, form->TabSheetMultiRecord, form->TabSheetTimer,
                            form->TabSheetSync, form->TabSheetInput, form->Gains})
    EXPECT_FALSE(hidden->TabVisible()) << hidden->Name();
  EXPECT_EQ(form->CBClrScheme->Items()->Count(), 10);
  // Items count from zero, so the tenth and last is "scheme9".
  EXPECT_EQ(form->CBClrScheme->Items()->Strings(9), "scheme9");
  EXPECT_EQ(form->CBClrScheme->ItemHeight(), 132);
  EXPECT_EQ(form->CBMode1->ItemIndex(), 2);
  EXPECT_EQ(form->checkedInfoParameterCount, 5);
  EXPECT_EQ(form->syncSourceBoxes[3]->Caption(), "3");
  EXPECT_EQ(form->cbSyncSourceMaster->Tag(), 128);
  // INVALID_HANDLE_VALUE stands for "no automatic-save file open".
  EXPECT_EQ(form->autoSaveHandle, INVALID_HANDLE_VALUE);
  // A sine computed in floats does not land exactly on zero at the end of its table, hence the
  // tolerance here and the tighter check for element 0.
  EXPECT_NEAR(TSettingsWindowForm::PreviewSine[31], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(TSettingsWindowForm::PreviewSine[0], 0.0f);
  bool canClose = true;
  // Shown first, so that being invisible afterwards proves that the close query hid the window. It
  // also refuses the close: the form is kept and can be shown again.
  form->Show();
  form->FormCloseQuery(form, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_FALSE(form->Visible());
}

TEST_F(SettingsWindowTest, AutomaticSaveNames) {
  const std::string rec = folder_ + "/rec";
  // A typed path counts when it has both a folder and an extension; otherwise the day's folder and
  // a data_ name replace it. With one file per block the typed name gives just the folder, and the
  // counter gives the name: 7 makes data_000007.dat and moves on to 8. To one file, the typed name
  // is used as it is and the counter stays at 7.
  struct Row {
    const char* what;
    bool toOneFile;
    std::uint32_t counter;
    std::string typed;
    std::string file;  // the file made
    std::string base;
    std::uint32_t counterAfter;
  } rows[] = {
      {"one file per block", false, 7, rec + "/my.dat", rec + "/data_000007.dat", rec + "/data_000007", 8},
      {"to one file", true, 7, rec + "/my.dat", rec + "/my.dat", rec + "/my", 7},
      {"no name", false, 0, "", Today(host.DataFolder) + "data_000000.dat", Today(host.DataFolder) + "data_000000", 1},
      {"no extension", false, 0, rec + "/my", Today(host.DataFolder) + "data_000000.dat",
       Today(host.DataFolder) + "data_000000", 1},
      {"no folder", false, 0, "my.dat", Today(host.DataFolder) + "data_000000.dat",
       Today(host.DataFolder) + "data_000000", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both folders are removed so that the file found below was made by this row. The last three
    // rows expect the same file, and a leftover would satisfy them.
    fs::remove_all(rec);
    fs::remove_all(host.DataFolder);
    form->toOneFile = row.toOneFile ? 1 : 0;
    form->autoSaveCounter = row.counter;
    form->Edit1->SetText(row.typed);
    SaveDataAsReadyStruct out;
    form->OpenNextAutoSaveFile(out);
    EXPECT_NE(out.handle, INVALID_HANDLE_VALUE) << out.failure;
    EXPECT_TRUE(fs::exists(row.file));
    EXPECT_EQ(out.baseName, row.base);
    EXPECT_EQ(out.counter, row.counterAfter);
    // With one file per block the edit shows the file really opened, not what was typed.
    EXPECT_EQ(form->Edit1->Text(), row.toOneFile ? row.typed : row.file);
    // To one file: the open file is kept for the next block.
    SaveDataAsReadyStruct again;
    // 99 is a marker value: finding it unchanged shows that the second call returned without
    // filling the structure.
    again.counter = 99;
    if (row.toOneFile) {
      form->OpenNextAutoSaveFile(again);
      EXPECT_EQ(again.counter, 99u);
    }
    // Closed before the reset, while the form still holds the handle, and before the next row
    // removes the folder, since Windows can refuse to delete an open file.
    CloseHandle(form->autoSaveHandle);
    form->ResetSaveHandle();
  }
}

TEST_F(SettingsWindowTest, AFolderThatCannotBeMadeLeavesNoHandleAndItsReason) {
  // The temporary stream closes at the end of the statement, leaving a plain file named "blocked".
  // No folder can be created beneath a file, so the open below has to fail.
  std::ofstream(folder_ + "/blocked") << "a file where a folder should be";
  form->Edit1->SetText(folder_ + "/blocked/deeper/my.dat");
  SaveDataAsReadyStruct out;
  form->OpenNextAutoSaveFile(out);
  EXPECT_EQ(out.handle, INVALID_HANDLE_VALUE);
  EXPECT_NE(out.failure.find(folder_ + "/blocked/deeper"), std::string::npos) << out.failure;
  EXPECT_EQ(out.counter, 1u);
}

TEST_F(SettingsWindowTest, LampEditKeepsWholeNumbersOnly) {
  form->ShowLampCheck->SetChecked(true);
  EXPECT_EQ(host.ShowLamp, 1);
  EXPECT_TRUE(form->LampTimeEdit->Enabled());
  // The key handler runs before the text changes, as in real typing, and its verdict on the key
  // decides whether the following SetText is kept or undone.
  WORD key = '5';
  form->LampTimeEditKeyDown(form->LampTimeEdit, key, {});
  form->LampTimeEdit->SetText("250");
  EXPECT_EQ(host.LampInterval, 250);
  key = 'A';
  form->LampTimeEditKeyDown(form->LampTimeEdit, key, {});
  form->LampTimeEdit->SetText("250A");
  EXPECT_EQ(form->LampTimeEdit->Text(), "250") << "a letter brings the text back";
  EXPECT_EQ(host.LampInterval, 250);
  key = VK_DELETE;
  form->LampTimeEditKeyDown(form->LampTimeEdit, key, {});
  form->LampTimeEdit->SetText("25");
  EXPECT_EQ(host.LampInterval, 25) << "delete is accepted";

  // The upper limit is inclusive: 100000 is kept, while 100001 falls back to 200. The replacement
  // is written into the host too, not just shown in the edit.
  for (const auto& [held, shown] : {std::pair{100001, 200}, std::pair{100000, 100000}}) {
    SettingsHost other;
    other.LampInterval = held;
    TSettingsWindowForm built(nullptr, other);
    EXPECT_EQ(other.LampInterval, shown);
    EXPECT_EQ(built.LampTimeEdit->Text(), std::to_string(shown));
  }
}

TEST_F(SettingsWindowTest, Languages) {
  // Set before the first SetLanguage, which rebuilds the filter list from this flag; with it the
  // list has two items.
  host.DeviceInfo.hasExtSyncFilterHigh = 1;
  struct Row {
    int language;
    const char* element0;
    const char* channel12;
    const char* box3;
    const char* parameter4;
    const char* firstFilter;
    const char* secondFilter;
    const char* snapAuto;
    const char* filterLabel;
  } rows[] = {
      {0, "Background", "Channel 4", "3 Channel", "Ueff", "OFF", "Low Pass", "auto", "Filter"},
      {1, "Фон", "Канал 4", "3 Канал", "Uэфф", "Выкл.", "ФВЧ", "авто", "Фильтр"},
      {2, "Grund", "Der Kanal 4", "3 Kanal", "Ueff", "Filter OFF", "Low Pass", "auto", "Filter"},
      {3, "Grund", "Der Kanal 4", "3 Kanal", "Ueff", "Filter OFF", "Low Pass", "auto", "Filter"},  // ignored
  };
  // The order of the rows counts: language 3 is refused and leaves the previous one standing, so
  // its row repeats the texts of language 2 just before it.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    form->SetLanguage(row.language);
    EXPECT_EQ(form->languageIndex, row.language == 3 ? 2 : row.language);
    EXPECT_EQ(form->ListBox1->Items()->Strings(0), row.element0);
    // Elements and channels are numbered differently: element 12 is channel 4, and the schemes'
    // colours use the element number.
    EXPECT_EQ(form->ListBox1->Items()->Strings(12), row.channel12);
    EXPECT_EQ(form->infoChannelBoxes[3]->Caption(), row.box3);
    EXPECT_EQ(form->infoParameterBoxes[4]->Caption(), row.parameter4);
    // An ASSERT, because the lines below index both items.
    ASSERT_EQ(form->ComboBoxExCb1->Items()->Count(), 2);
    EXPECT_EQ(form->ComboBoxExCb1->Items()->Strings(0), row.firstFilter);
    EXPECT_EQ(form->ComboBoxExCb1->Items()->Strings(1), row.secondFilter);
    // Each filter item carries the code the acquisition sends, in every language.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(form->ComboBoxExCb1->Items()->Objects(1)), 2);
    EXPECT_EQ(form->CBSnapMkr1->Items()->Strings(0), row.snapAuto);
    EXPECT_EQ(form->LabelFilter->Caption(), row.filterLabel);
  }
  // A device without the filter: only the "off" item, and a selection of 2 cannot stay.
  form->ComboBoxExCb1->SetItemIndex(1);
  // Changing the flag does not touch the list by itself; the SetLanguage call after it rebuilds
  // the items.
  host.DeviceInfo.hasExtSyncFilterHigh = 0;
  form->SetLanguage(0);
  EXPECT_EQ(form->ComboBoxExCb1->Items()->Count(), 1);
  EXPECT_EQ(form->ComboBoxExCb1->ItemIndex(), -1);
}

TEST_F(SettingsWindowTest, SchemesAndTheirPreviewTakeTheChosenChannelsColour) {
  // The two colour buttons act on the scheme selected here, so scheme 2 next to it must stay as it
  // was.
  form->CBClrScheme->SetItemIndex(3);
  form->BitBtnSetPrnClrsClick(nullptr);
  EXPECT_EQ(form->colourSchemes[3], PrintColours);
  EXPECT_EQ(form->colourSchemes[2], DefaultColours);
  form->BitBtnSetDefClrsClick(nullptr);
  EXPECT_EQ(form->colourSchemes[3], DefaultColours);

  form->ListBox1->SetItemIndex(12);  // Channel 4
  form->ListBox1Click(nullptr);
  EXPECT_EQ(form->previewChannel, 4);
  form->ListBox1->SetItemIndex(3);  // Grid keeps the channel
  form->ListBox1Click(nullptr);
  EXPECT_EQ(form->previewChannel, 4);

  // Channel 4 is magenta in the default scheme; give scheme 1 a pure blue for it.
  form->colourSchemes[1][12] = 0xFF0000;
  // Counts exact matches and masks out the top byte, so that alpha plays no part.
  auto countColour = [](const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
  };
  // The schemes hold Windows colours with blue in the high byte, while Qt's have red there. The
  // 0xFF0000 stored above is therefore looked for as qRgb(0, 0, 255).
  for (const auto& [scheme, colour] : {std::pair{0, qRgb(255, 0, 255)}, std::pair{1, qRgb(0, 0, 255)}}) {
    QImage item(300, 132, QImage::Format_RGB32);
    item.fill(Qt::white);
    form->CBClrScheme->DrawItem(item, scheme, RECT{0, 0, 300, 132}, {});
    EXPECT_GT(countColour(item, colour), 30) << "scheme " << scheme;
    // Blue must be missing from scheme 0's item, which shows that each of the two is painted from
    // its own colours and not from a shared or selected scheme.
    EXPECT_EQ(countColour(item, qRgb(0, 0, 255)) > 30, scheme == 1);
  }
}

TEST_F(SettingsWindowTest, MarkerTypeMenusAndSnapSwitches) {
  form->marker1Type = 9;  // out of range: the cross in a circle
  form->PMMarker1TypePopup(nullptr);
  EXPECT_TRUE(form->PMMarker1Items[0]->Checked());
  form->SetLanguage(1);
  form->marker2Type = 5;
  form->PMMarker2TypePopup(nullptr);
  EXPECT_TRUE(form->PMMarker2Items[5]->Checked());
  EXPECT_EQ(form->PMMarker2Items[1]->Caption(), "Вертикальная линия");
  form->PMMarker2Items[3]->Click();
  EXPECT_EQ(form->marker2Type, 3);
  form->PMMarker1Items[6]->Click();
  EXPECT_EQ(form->marker1Type, 6);
  EXPECT_EQ(form->marker2Type, 3);
  // Each type button drops its own marker's menu.
  form->marker1Type = 2;
  form->marker2Type = 4;
  // The types were set directly, so the menus still carry their old check marks until they pop up.
  // This button refreshes marker 2's menu to 4, while marker 1's stays on 6 although its type is
  // already 2.
  form->SpdBtnMarker2Type->Click();
  EXPECT_TRUE(form->PMMarker2Items[4]->Checked());
  EXPECT_TRUE(form->PMMarker1Items[6]->Checked()) << "the other menu stays as it was";
  form->SpdBtnMarker1Type->Click();
  EXPECT_TRUE(form->PMMarker1Items[2]->Checked());

  // The two check boxes mirror each other, and switching either one acts on the snap controls of
  // both markers.
  form->CheckBoxSnapToChannel2->SetChecked(false);
  EXPECT_FALSE(form->CheckBoxSnapToChannel1->Checked());
  for (TControl* c : std::initializer_list<TControl*>{form->SpdBtnM1Snap2Max, form->TrackBarM1SnapWd, form->CBSnapMkr1,
                                                      form->SpdBtnM2Snap2Min, form->CBSnapMkr2})
    EXPECT_FALSE(c->Enabled()) << c->Name();
  form->CheckBoxSnapToChannel1->SetChecked(true);
  EXPECT_TRUE(form->CheckBoxSnapToChannel2->Checked());
  EXPECT_TRUE(form->TrackBarM2SnapWd->Enabled());
}

TEST_F(SettingsWindowTest, PortAndDacOnABoardHandedInDirectly) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(host.DeviceInfo.hasDac);
  ASSERT_TRUE(host.DeviceInfo.hasDigitalPort);
  // The rows below rest on this range: 7.5 is cut to 5 and -9 to -5.
  ASSERT_DOUBLE_EQ(host.DeviceInfo.dacOutputRange, 5.0);
  // Comma and point are both accepted as typed, and text that is no number counts as 0. The value
  // is shown with the user's comma but sent with a point. The closing bracket in sent pins the end
  // of the number, so "value=5)" cannot match 5.5.
  struct Row {
    const char* typed;
    const char* shown;
    const char* sent;
  } rows[] = {{"7,5", "5", "value=5)"}, {"7.5", "5", "value=5)"}, {"-9", "-5", "value=-5)"},
              {"2,5", "2,5", "value=2.5)"}, {"volts", "0", "value=0)"}};
  // A user whose decimal separator is the comma (the value is shown in the locale's notation).
  win32::SetLocaleOverride(',', std::nullopt, std::nullopt);
  // A destructor restores the locale even when an ASSERT leaves the test early; otherwise the
  // comma would carry over into later tests.
  struct Restore {
    ~Restore() { win32::SetLocaleOverride(std::nullopt, std::nullopt, std::nullopt); }
  } restore;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    // Cleared for each row, so that the single Init call expected below comes from this click.
    ClearCalls();
    form->edDACValue->SetText(row.typed);
    form->btnWriteDAC->Click();
    EXPECT_EQ(form->edDACValue->Text(), row.shown);
    const auto calls = Calls("Init");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].line.find(std::string("id=0 ") + row.sent), std::string::npos) << calls[0].line;
  }
  // Read as 32 bits, -1 wraps to 2^32 - 1 = 4294967295.
  form->edPortValue->SetText("-1");
  form->btnWritePort->Click();
  EXPECT_EQ(form->edPortValue->Text(), "4294967295") << "shown back unsigned";
  // Chosen to need more than 16 bits: 70000 = 65536 + 4464, which is 0x11170, so a cut to 16 bits
  // would show up as 0x1170.
  form->edPortValue->SetText("70000");
  ClearCalls();
  form->btnWritePort->Click();
  ASSERT_EQ(Calls("Init").size(), 1u);
  EXPECT_NE(Calls("Init")[0].line.find("value=0x00011170"), std::string::npos) << Calls("Init")[0].line;
  form->btnReadPort->Click();
  EXPECT_TRUE(qortest::Boxes().empty());

  // From here the simulated board fails its Init, and the same click that worked above must now
  // report an error.
  Control("fail = init\n");
  form->btnWriteDAC->Click();
  const auto boxes = qortest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Vandrel NX");
  EXPECT_EQ(boxes[0].Flags & MB_ICONERROR, MB_ICONERROR);
  // rfind with position 0 tests for a beginning; the text after it may vary.
  EXPECT_EQ(boxes[0].Text.rfind("Error writing DAC", 0), 0u) << boxes[0].Text;
}

TEST_F(SettingsWindowTest, PortAndDacNeedADevice) {
  // Connect is not called here, so the buttons have no device to work on. They must do nothing
  // quietly: no message box, and the DAC value unchanged.
  form->btnWriteDAC->Click();
  form->btnReadPort->Click();
  EXPECT_TRUE(qortest::Boxes().empty());
  EXPECT_EQ(form->edDACValue->Text(), "5");
}

// Adds nothing to the fixture; the separate suite name lets the picture tests be selected or left
// out with a gtest filter.
class SettingsWindowPictures : public SettingsWindowTest {};

TEST_F(SettingsWindowPictures, DeviceColorsFileMarkerAndInfoTabs) {
  form->ComboBoxDevice->Items()->Add("QSB-1614U");
  form->ComboBoxDevice->SetItemIndex(0);
  host.Language = 1;
  form->SetLanguage(1);
  form->Edit1->SetText(host.DataFolder + "/2026_12_17/data_000000.dat");
  form->Show();
  for (TTabSheet* tab : {form->TabSheetDevice, form->TabSheetLupex, form->TabSheetFile, form->TabSheetMarker,
                         form->TabSheetInfoView}) {
    form->PageControl1->SetActivePage(tab);
    const std::string name = "vandrel-settings-" + tab->Name() + ".png";
    // Lets the newly chosen page handle its pending messages before the picture is taken.
    Application->ProcessMessages();
    ASSERT_TRUE(form->SaveToPng(name));
    // Loading the picture back proves that a readable image was written; a missing or broken file
    // would give width 0.
    EXPECT_EQ(QImage(QString::fromStdString(name)).width(), form->Width());
  }
}

}  // namespace
