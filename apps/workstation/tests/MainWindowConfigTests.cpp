// The main window's configuration file through its controls, the "Save Cfg"
// and "Restore Cfg" buttons, and the arrangement of the satellite windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "apps/workstation/forms/Gains.h"
#include "apps/workstation/logic/LanguageTable.h"
#include "apps/workstation/forms/HotPlug.h"
#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/forms/MarkersWindow.h"
#include "apps/workstation/forms/ParamWindow.h"
#include "apps/workstation/tests/ConfigKey.h"
#include "apps/workstation/tests/MainWindowFixture.h"
#include "platform/gdi/WinWindow.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinString.h"

using namespace vandrel;
namespace fs = std::filesystem;
using vandrel::test::Key;

namespace {

// Each test drives one window through the fixture's `form`. `Create` and `CreateOn` replace it,
// and `Restore` and `Save` call its configuration functions with paths under `root_`, where a
// result of 0 means success. The usual course is to write a text, restore it and then look at the
// controls.
class MainWindowConfigTest : public test::MainWindowTest {
 public:
  // A new window in place of the one there is (none when it could not start).
  void Create() {
    // The old window goes before the base class makes the next one. Clearing the pointer in
    // between keeps it from dangling on the deleted window.
    delete form;
    form = nullptr;
    test::MainWindowTest::Create();
    ASSERT_FALSE(form->Aborted()) << form->abortReason;
  }
  // A window that starts on `device`.
  void CreateOn(const std::string& device) {
    // The device name must be in the configuration before the window is made, because the window
    // is to start on that board.
    Config("[Device]\nDeviceName=" + device + "\n");
    // A fatal assertion returns only from the function it stands in. This wrapper passes the
    // failure on, so the checks below don't read a window that failed to start.
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_NE(form->CurrentDevice, nullptr);
    ASSERT_EQ(form->SettingsWindow->ComboBoxDevice->Text(), device);
  }
  std::string File(const std::string& name) const { return root_ + "/" + name; }
  static void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // Binary mode writes the line ends exactly as given. The temporary stream closes at the end of
    // the statement, so the file is complete before anything reads it, and an earlier file of the
    // same name is replaced.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    // Binary mode keeps the carriage returns, which the line-by-line comparison of two saved files
    // relies on. A file that can't be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The UTF-16 string is a temporary that lives until the call returns, so the pointer passed here
  // is good for the length of the call.
  std::uint32_t Restore(const std::string& path) { return form->ReadConfiguration(win32::Utf8ToUtf16(path).c_str()); }
  std::uint32_t Restore(const std::string& path, const std::string& text) {
    Write(path, text);
    return Restore(path);
  }
  std::uint32_t Save(const std::string& path) { return form->WriteConfiguration(win32::Utf8ToUtf16(path).c_str()); }
  // The channels the selection window shows ticked.
  std::vector<int> Ticked() const {
    std::vector<int> out;
    // Asking only below `shownCount` leaves out channels the window doesn't show, and the result
    // comes out in ascending order.
    for (int c = 0; c < form->ChannelSelection->shownCount; ++c)
      if (form->ChannelSelection->Selected(c)) out.push_back(c);
    return out;
  }
};

// Everything the window keeps goes into the file and comes back through the
// controls: a changed window written, a fresh one restored from the file,
// then written again gives the same file.
TEST_F(MainWindowConfigTest, WritingThenReadingRestoresEveryKey) {
  Create();
  // `s` belongs to this first window and dangles once the second `Create` deletes it. That is why
  // the checks after the restore go through `form->SettingsWindow` again.
  TSettingsWindowForm* s = form->SettingsWindow;
  s->RadioRussian->SetChecked(true);
  s->CheckBoxIVCalc->SetChecked(false);
  s->RadioGroupShowAt->SetItemIndex(1);
  s->CBMode1->SetItemIndex(4);
  form->TimerValue = {3, 4, 5};
  s->CheckBoxUseTimer->SetChecked(true);
  form->UserFrequency = 2500.0f;
  s->SpdBtnM2Snap2Min->SetDown(true);
  s->TrackBarM1SnapWd->SetPosition(5);
  s->marker1Type = 4;
  s->marker2Type = 6;
  s->RadioGroupFSW->SetItemIndex(1);
  s->RGISSync->SetItemIndex(1);
  form->Threshold = 17;
  form->Prehistory = 9;
  s->EditDelay->SetText("33");
  s->UpDownXCells->SetPosition(6);
  s->UpDownYCells->SetPosition(5);
  s->UpDownZoomPct->SetPosition(60);
  // With no sender the handler takes over the positions set above without stepping one of them.
  // Zoom 60 therefore stays 60, and the restored label is expected to read 100 - 60 = "40%".
  form->GridUpDownClick(nullptr, btNext);
  form->SpectrumFloorDb = -200;
  s->RadioGroupScale->SetItemIndex(1);
  s->RadioGroupYScale->SetItemIndex(2);
  s->ComboBoxWindow->SetItemIndex(2);
  form->FftAveraging = 7;
  form->ShowLamp = 0;
  form->LampInterval = 350;
  s->CBClrScheme->SetItemIndex(3);
  s->colourSchemes[2][9] = 0x123456;
  // The three per-channel arrays are changed on different channels (5, 6 and 7), so a value
  // restored into the wrong array or channel shows up in the comparison.
  form->Delta[5] = -12;
  form->Input[6] = 1;
  form->EnabledDouble[7] = 1;
  form->SetBounds(40, 30, 900, 600);
  s->SetBounds(70, 80, s->Width(), s->Height());
  // A block size the connected board offers (reading keeps it within the board's sizes).
  form->BufferSize = 2048;

  const std::string first = File("first.cfg");
  ASSERT_EQ(Save(first), 0u);
  // The snapshot has to be taken before `Create` deletes the window it describes.
  const WorkstationConfiguration written = form->CurrentConfiguration();
  Create();
  ASSERT_EQ(Restore(first), 0u);
  WorkstationConfiguration restored = form->CurrentConfiguration();
  // Written only: these follow the window, not the file.
  restored.IsRunning = written.IsRunning;
  restored.SingleMode = written.SingleMode;
  restored.ActiveChannel = written.ActiveChannel;
  // The markers window fits its height to its rows and its frame as it is shown.
  restored.MarkersForm.Height = written.MarkersForm.Height;
  // The fields overwritten above are equal by construction, so this compares everything else in
  // the configuration.
  EXPECT_TRUE(restored == written);
  EXPECT_EQ(form->Language, 1);
  EXPECT_EQ(form->SettingsWindow->LabelZoomPct->Caption(), "40%");
  EXPECT_EQ(form->SettingsWindow->colourSchemes[2][9], 0x123456u);
  EXPECT_EQ(form->Left(), 40);
  EXPECT_EQ(form->Width(), 900);
  const std::string second = File("second.cfg");
  ASSERT_EQ(Save(second), 0u);
  // Line by line, so that a difference names its key.
  std::istringstream a(Read(first)), b(Read(second));
  std::string section;
  for (std::string x, y; std::getline(a, x);) {
    // Lines are split at the line feed, so `section` and `x` still end in a carriage return. The
    // section name compared below includes it for that reason.
    if (!x.empty() && x[0] == '[') section = x;
    if (section == "[MarkersForm]\r" && x.rfind("Height=", 0) == 0) {
      // The differing height is not compared, but its line must still be taken from the second
      // file. Otherwise each later line would be compared with its neighbour.
      std::getline(b, y);
      continue;
    }
    ASSERT_TRUE(std::getline(b, y)) << section << " " << x;
    EXPECT_EQ(y, x) << section;
  }
}

// Single keys and what reading makes of them.
TEST_F(MainWindowConfigTest, ReadingClampsAndLeavesTheWrittenOnlyKeys) {
  Create();
  struct Case {
    const char* text;
    std::function<void(TMainWindowForm*)> check;
  };
  // The cases run in this order on one window, so what one of them sets is still there when the
  // next is read. For the second, Left=-5000 with Width=1024 ends at -1004, which keeps 1024 -
  // 1004 = 20 pixels to the right of the screen's left edge.
  const Case cases[] = {
      {"[Synchronization]\nPrehistory=40\n", [](TMainWindowForm* f) { EXPECT_EQ(f->Prehistory, 15); }},
      {"[Synchronization]\nPrehistory=-3\n", [](TMainWindowForm* f) { EXPECT_EQ(f->Prehistory, 0); }},
      {"[MainWindow]\nLeft=-5000\nWidth=1024\nIsMaximized=0\n", [](TMainWindowForm* f) { EXPECT_EQ(f->Left(), -1004); }},
      {"[Application]\nCBViewChannel=99\n",
       [](TMainWindowForm* f) { EXPECT_EQ(f->ComboBoxView->ItemIndex(), f->ComboBoxView->Items()->Count() - 1); }},
      {"[Grid]\nFontSize=12\n", [](TMainWindowForm* f) { EXPECT_EQ(f->FontSize, 12); }},
      {"[Application]\nIsRunning=1\nSingleMode=1\nActiveChannel=1\n",
       [](TMainWindowForm* f) {
         // The file asks for all three keys to be 1, yet the window stays stopped, the single
         // button stays up and the resistance choice stays at its first item.
         EXPECT_EQ(f->Running(), false);
         EXPECT_FALSE(f->SpdBtnSingle->Down());
         EXPECT_EQ(f->SettingsWindow->RadioGroupInResistance->ItemIndex(), 0);
       }},
      {"[Application]\nLanguage=2\n",
       [](TMainWindowForm* f) {
         // The radio buttons stand for languages 0 and 1. The stored 2 matches neither and ends as
         // English.
         EXPECT_TRUE(f->SettingsWindow->RadioEnglish->Checked());
         EXPECT_EQ(f->Language, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(File("case.cfg"), c.text);
    ASSERT_EQ(Restore(File("case.cfg")), 0u);
    c.check(form);
  }
  // A missing file changes nothing and says why.
  form->Prehistory = 7;
  // The 7 set just before lies inside the 0 to 15 range, so it can survive only if the failed read
  // leaves the value alone.
  EXPECT_NE(Restore(File("missing.cfg")), 0u);
  EXPECT_EQ(form->Prehistory, 7);
}

// What the connected board allows: sizes and rates within its lists, and a
// stored gain (none stored counts as 1) chosen in each gain frame.
TEST_F(MainWindowConfigTest, ReadingKeepsToTheBoard) {
  ASSERT_NO_FATAL_FAILURE(CreateOn("QSB-1614U"));
  const DeviceInformation& d = form->DeviceInfo;
  // With a single size the lower and the upper limit would be the same entry, and the cases below
  // could not tell them apart.
  ASSERT_GT(d.sizeList.Length(), 1u);
  struct Size {
    const char* text;
    std::uint32_t size;
  };
  // The first and last list entries serve as the limits: 1 and -5 are raised to the first, and
  // 2000000000, which still fits a signed 32-bit integer, is lowered to the last.
  for (const Size& c : {Size{"BufferSize=1", d.sizeList[0]}, Size{"BufferSize=2000000000", d.sizeList[d.sizeList.Length() - 1]},
                        Size{"BufferSize=-5", d.sizeList[0]}}) {
    ASSERT_EQ(Restore(File("size.cfg"), std::string("[Application]\n") + c.text + "\n"), 0u);
    EXPECT_EQ(form->BufferSize, c.size) << c.text;
  }
  for (const char* rate : {"Frequency=1e12", "Frequency=0.001", "Frequency=-3"}) {
    ASSERT_EQ(Restore(File("rate.cfg"), std::string("[Application]\n") + rate + "\n"), 0u);
    EXPECT_GE(form->Frequency, d.minFrequency) << rate;
    EXPECT_LE(form->Frequency, d.maxFrequency) << rate;
  }

  const QorBufferTypeU32& gains = d.gainList;
  // The last gain must differ from the first, because index 0 is also what a file without a gain
  // leads to.
  ASSERT_GT(gains.Length(), 1u);
  ASSERT_FALSE(form->GainsWindow->rows.empty());
  TComboBox* frame = form->GainsWindow->rows[0]->ComboBox1;
  const std::string last = std::to_string(gains[gains.Length() - 1]);
  // The file holds the gain's value, not its place in the list. Reading has to find the value
  // among the board's gains and select that index, and saving turns the index back into the value.
  ASSERT_EQ(Restore(File("gain.cfg"), "[Channel0]\nGain=" + last + "\n"), 0u);
  EXPECT_EQ(frame->ItemIndex(), static_cast<int>(gains.Length()) - 1);
  ASSERT_EQ(Save(File("gain-out.cfg")), 0u);
  EXPECT_EQ(Key(Read(File("gain-out.cfg")), "Channel0", "Gain"), last);
  // Channel 0 still has the last gain from the restore above. A return to index 0 therefore shows
  // that a missing key resets the gain instead of leaving the old one.
  ASSERT_EQ(Restore(File("nogain.cfg"), "[Application]\nLanguage=0\n"), 0u);
  for (TFrameGains* row : form->GainsWindow->rows) EXPECT_EQ(row->ComboBox1->ItemIndex(), 0);
  EXPECT_EQ(form->ChannelGains[0], static_cast<std::int32_t>(gains[0]));
}

// A board with a rate list and double and quadruple modes: each mode's channel
// choice goes to its own keys and comes back; reading goes back to the mode the
// file was saved in, with the rate track bar on its place.
TEST_F(MainWindowConfigTest, EachFrequencyModeKeepsItsChannelsInTheFile) {
  // The board's module is registered first so that the window can find the board when it starts on
  // it.
  ASSERT_NO_FATAL_FAILURE(qortest::RegisterModule(QOR_MODULE_SIMBOARD_QSB0408Q));
  ASSERT_NO_FATAL_FAILURE(CreateOn("QSB-0408Q"));
  // Track bar positions 0 to n - 1 are the rates of the list, and position n is the double mode.
  // With 5 rates, positions 0 to 4 are single mode and 5 is double.
  const int n = static_cast<int>(form->DeviceInfo.frequencyList.Length());
  ASSERT_GT(n, 0);
  const auto mode = [&](int position) {
    form->TrackBarFreq->SetPosition(position);
    form->ApplyParameters(false);
  };
  const auto choose = [&](std::vector<int> channels) {
    // The list starts as all zeros, so channels that aren't named are deselected and not left as
    // they were.
    std::array<std::int32_t, kMaxChannels> list{};
    for (int c : channels) list[static_cast<std::size_t>(c)] = 1;
    form->ChannelSelection->SetSelection(list.data(), kMaxChannels);
  };
  // This choice is made while the window is still in single mode, so it belongs to that mode. The
  // switch to double mode must come after it and before the next choice.
  choose({1, 3});
  mode(n);
  ASSERT_EQ(form->FrequencyMode, 1);
  choose({1, 2});  // one channel of each pair
  // What the window really shows ticked becomes the reference for the file and for the restored
  // window, not the list that was passed in.
  const std::vector<int> twice = Ticked();
  ASSERT_FALSE(twice.empty());
  const std::string saved = File("double.cfg");
  ASSERT_EQ(Save(saved), 0u);
  const std::string text = Read(saved);
  EXPECT_EQ(Key(text, "Application", "MultiFreqMode"), "1");
  for (int c = 0; c < 4; ++c) {
    const std::string section = "Channel" + std::to_string(c);
    // Single mode chose channels 1 and 3, so the odd sections hold "1" and the even ones "0",
    // although the window is in double mode when it saves.
    EXPECT_EQ(Key(text, section, "EnabledSingle"), c % 2 == 1 ? "1" : "0") << section;
    const bool inDouble = std::find(twice.begin(), twice.end(), c) != twice.end();
    EXPECT_EQ(Key(text, section, "EnabledDouble"), inDouble ? "1" : "0") << section;
  }

  // A fresh window on the same board.
  ASSERT_NO_FATAL_FAILURE(CreateOn("QSB-0408Q"));
  // Channel 0 is in neither saved choice where it could be mistaken for the single one, so the {1,
  // 3} found at the end must have come from the file.
  choose({0});
  ASSERT_EQ(Restore(saved), 0u);
  EXPECT_EQ(form->FrequencyMode, 1);
  EXPECT_EQ(form->TrackBarFreq->Position(), n);
  EXPECT_EQ(Ticked(), twice) << "the double mode's own choice";
  // Position n - 1 is the last rate of the list. Moving there leaves double mode and brings up the
  // single mode's own channels.
  mode(n - 1);
  EXPECT_EQ(form->FrequencyMode, 0);
  EXPECT_EQ(Ticked(), (std::vector<int>{1, 3}));
}

// A first start's spectrum with "Calculate" ticked and the metrics switched on
// (F7): each channel's info block carries the metric lines of the block.
TEST_F(MainWindowConfigTest, TheSpectrumInfoViewCarriesItsMetrics) {
  ASSERT_NO_FATAL_FAILURE(CreateOn("QSB-0412M"));
  Control("timescale = 0.01\n");
  form->Show();
  form->SettingsWindow->CheckBoxIVCalc->SetChecked(true);
  form->SpeedButtonFFT->SetDown(true);
  form->SpeedButtonFFTClick(form->SpeedButtonFFT);
  WORD key = VK_F1 + 6;  // F7
  form->FormShortCut(form, key, {});
  form->ButtonRunClick(nullptr);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The loop handles messages until a block with a computed SINAD is there, or for 20 seconds at
  // most. Running out of time doesn't fail here; the expectations below then report it.
  while (!(form->DataValid != 0 && form->Processor.stats[0].sinad != 0.0) && std::chrono::steady_clock::now() < end) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const InfoContent content = form->InfoViewContent();
  EXPECT_TRUE(content.metricsShown);
  const std::vector<std::string> lines = ChannelInfoLines(content, 0, form->Processor.stats[0], 1.0, 1);
  const auto shows = [&](const std::string& label) {
    // `rfind` with position 0 can match only at the start of the line, so this is a prefix test.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(label, 0) == 0; });
  };
  EXPECT_TRUE(shows("SINAD = ")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(shows("ENB   = ")) << ::testing::PrintToString(lines);
  EXPECT_GT(form->Processor.stats[0].sinad, 0.0);
  // The run button toggles, so it is clicked only while the acquisition runs; a click on a stopped
  // window would start it again.
  if (form->Running()) form->ButtonRunClick(nullptr);
}

// The centre button, the marker hide buttons and the fading slider's close.
TEST_F(MainWindowConfigTest, CentreAndMarkerButtons) {
  ASSERT_NO_FATAL_FAILURE(Create());
  struct Case {
    std::uint8_t drag, all;
    int channel;
    double channel0, channel2;
    int shift;
  };
  // Without a drag only the vertical shift is cleared, 7 to 0. A drag of all channels clears the
  // offsets and levels and keeps the shift at 7. A drag of channel 2 alone clears that channel and
  // leaves channel 0 at 5.
  for (const Case& c : {Case{0, 0, 2, 5.0, 5.0, 0}, Case{1, 1, 2, 0.0, 0.0, 7}, Case{1, 0, 2, 5.0, 0.0, 7}}) {
    // The click changes these values, so each case has to fill them in again first.
    form->ChannelOffsets.fill(5.0);
    form->ChannelLevels.fill(5.0);
    form->VerticalShift = 7;
    form->DragMode = c.drag;
    form->DragAll = c.all;
    form->DragChannel = c.channel;
    form->SpdBtnZero->Click();
    SCOPED_TRACE(int(c.drag) * 10 + c.all);
    EXPECT_EQ(form->ChannelOffsets[0], c.channel0);
    EXPECT_EQ(form->ChannelLevels[0], c.channel0);
    EXPECT_EQ(form->ChannelOffsets[2], c.channel2);
    EXPECT_EQ(form->ChannelLevels[2], c.channel2);
    EXPECT_EQ(form->VerticalShift, c.shift);
  }
  form->Marker1Sample = 12;
  form->Marker2Sample = 30;
  form->SettingsWindow->BitBtnM1Hide->Click();
  // A hidden marker has sample -1. Marker 2 keeps its 30 until its own button is clicked.
  EXPECT_EQ(form->Marker1Sample, -1);
  EXPECT_EQ(form->Marker2Sample, 30);
  form->SettingsWindow->BitBtnM2Hide->Click();
  EXPECT_EQ(form->Marker2Sample, -1);
  form->TBFader->SetDown(true);
  form->FaderSliderClosed(nullptr);
  EXPECT_FALSE(form->TBFader->Down());
}

// The dialogs take their answers from a queue, so each answer is pushed before the click that
// opens its dialog. The service also records the dialogs and message boxes in order, which is how
// the texts are checked.
TEST_F(MainWindowConfigTest, SaveAndRestoreButtonsUseTheirDialogsAndSayHowItWent) {
  Create();
  TSettingsWindowForm* s = form->SettingsWindow;
  struct Case {
    int language;
    const char* saved;
    const char* restored;
  };
  for (const Case& c : {Case{0, "Configuration has been saved successfully", "Configuration has been restored successfully"},
                        Case{1, "Конфигурация сохранена успешно", "Конфигурация восстановлена успешно"}}) {
    SCOPED_TRACE(c.language);
    (c.language == 1 ? s->RadioRussian : s->RadioEnglish)->SetChecked(true);
    // Resetting drops the boxes of the previous round; without it the count of four would hold
    // only for the first language.
    TDialogService::Instance().Reset();
    // The font size is 11 when saved, 8 before the restore and 9 in the other file. A result of 9
    // can therefore come only from the file named in the open dialog.
    form->FontSize = 11;
    TDialogAnswer save(1);
    save.FileName = File("saved.cfg");
    TDialogService::Instance().PushAnswer(save);
    s->BitBtnSaveCfg->Click();
    form->FontSize = 8;
    // The open dialog's file, not the save dialog's last name.
    Write(File("other.cfg"), "[Application]\nLanguage=" + std::to_string(c.language) + "\n[Grid]\nFontSize=9\n");
    TDialogAnswer open(1);
    open.FileName = File("other.cfg");
    TDialogService::Instance().PushAnswer(open);
    s->BitBtnLoadCfg->Click();
    EXPECT_EQ(form->FontSize, 9);
    const auto boxes = qortest::Boxes();
    // Each round gives the save dialog, its message, the open dialog and its message, in that
    // order.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].Kind, "SaveDialog");
    EXPECT_EQ(boxes[1].Text, c.saved);
    EXPECT_EQ(boxes[1].Flags, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(boxes[2].Kind, "OpenDialog");
    EXPECT_EQ(boxes[3].Text, c.restored);
  }
  EXPECT_EQ(form->ConfigOpenDialog->Filter(),
            "Configuration files (*.cfg)|*.cfg|Text files (*.txt)|*.txt|All files (*.*)|*.*");
  EXPECT_EQ(form->ConfigSaveDialog->DefaultExt(), "cfg");
  // A failure: the error box with the code's text; a cancelled dialog does nothing.
  s->RadioEnglish->SetChecked(true);
  TDialogService::Instance().Reset();
  TDialogAnswer open(1);
  open.FileName = File("nowhere/none.cfg");
  TDialogService::Instance().PushAnswer(open);
  s->BitBtnLoadCfg->Click();
  TDialogService::Instance().PushAnswer(TDialogAnswer(0));
  s->BitBtnSaveCfg->Click();
  const auto boxes = qortest::Boxes();
  // The failed restore accounts for the open dialog and the error box. The cancelled save adds
  // just its dialog, with no message after it.
  ASSERT_EQ(boxes.size(), 3u);
  // Only the start of the text is compared, because the description of the error code follows it.
  EXPECT_EQ(boxes[1].Text.rfind("Configuration restore failed!", 0), 0u) << boxes[1].Text;
  EXPECT_EQ(boxes[1].Flags, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(MainWindowConfigTest, AFreshAccountGetsItsFolderAndFileAtClose) {
  ASSERT_FALSE(fs::exists(root_ + "/config/JSC Kelmar-Osten"));
  Create();
  form->Close();
  // The closed window must not be used or deleted again through this pointer. Messages are handled
  // next, before the file is read.
  form = nullptr;
  Application->ProcessMessages();
  const std::string text = ConfigText();
  EXPECT_NE(text.find("[ColorScheme9]"), std::string::npos);
  EXPECT_NE(text.find("SyncrhoEdgeButton="), std::string::npos);
  // The mask leaves only the permission bits. The owner has full access, and group and others have
  // none (0700).
  EXPECT_EQ(fs::status(root_ + "/config/JSC Kelmar-Osten").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(MainWindowConfigTest, ArrangingTheSatelliteWindows) {
  Create();
  TSettingsWindowForm* s = form->SettingsWindow;
  s->Show();
  form->ParamWindow->Hide();
  // The usable height is set to 800 plus the settings window's own height. Once that window takes
  // its place at the bottom, exactly 800 remain for the main window, whatever the settings window
  // measures.
  QorSetSystemMetric(SM_CYMAXIMIZED, 800 + s->Height());
  form->ArrangeWindows();
  EXPECT_EQ(s->Top(), 800);
  EXPECT_EQ(s->Left(), 0);
  EXPECT_EQ(form->Height(), 800);
  EXPECT_EQ(form->Top(), 0);
  EXPECT_EQ(form->Width(), GetSystemMetrics(SM_CXSCREEN));

  // The zoom label shows 100 - zoom.
  struct Zoom {
    int position;
    TUDBtnType button;
    bool clicked;
    const char* label;
  };
  // A click moves the zoom by 5, so 60 becomes 65 and the label "35%". At 70 the next button and
  // at 20 the previous button change nothing, which makes these the limits.
  for (const Zoom& z : {Zoom{50, btNext, false, "50%"}, Zoom{60, btNext, false, "40%"}, Zoom{60, btNext, true, "35%"},
                        Zoom{70, btNext, true, "30%"}, Zoom{20, btPrev, true, "80%"}}) {
    s->UpDownZoomPct->SetPosition(z.position);
    form->GridUpDownClick(nullptr, btNext);
    if (z.clicked) form->GridUpDownClick(s->UpDownZoomPct, z.button);
    EXPECT_EQ(s->LabelZoomPct->Caption(), z.label) << z.position;
  }

  // The pop-up menu acts on the window it opened over.
  form->FormMarkersWindow->Show();
  form->PopupMenu1->SetPopupComponent(form->FormMarkersWindow);
  form->PopupMenu1Popup(form->PopupMenu1);
  form->Satyontop1Click(nullptr);
  EXPECT_EQ(form->FormMarkersWindow->FormStyle(), fsStayOnTop);
  // The markers window has the middle place in this array; the other two windows stay as they
  // were.
  EXPECT_EQ(form->StayOnTop, (std::array<bool, 3>{false, true, false}));
  // The tick on the menu item is brought up to date when the menu opens, so the handler runs again
  // before the tick is read.
  form->PopupMenu1Popup(form->PopupMenu1);
  EXPECT_TRUE(dynamic_cast<TMenuItem*>(form->FindComponent("Satyontop1"))->Checked());
  form->Satyontop1Click(nullptr);
  EXPECT_EQ(form->FormMarkersWindow->FormStyle(), fsNormal);
  form->PopupMenu1Popup(form->PopupMenu1);
  form->Hide1Click(nullptr);
  EXPECT_FALSE(form->FormMarkersWindow->Visible());
  form->PopupMenu1->SetPopupComponent(form);
  form->PopupMenu1Popup(form->PopupMenu1);
  // The main window is not one of the windows this menu acts on, so opening it there leaves no
  // target.
  EXPECT_EQ(form->PopupWindow, nullptr);
}

}  // namespace

namespace {

// What a row of the language table shows now.
std::string Shown(TMainWindowForm* form, const LanguageRow& row) {
  TComponent* target = form->LanguageTarget(row);
  if (target == nullptr) return "<none>";
  switch (row.property) {
    case TextProperty::Caption:
      // A menu item is tried first, since its caption is read through its own type; other targets
      // are read as controls.
      if (auto* item = dynamic_cast<TMenuItem*>(target)) return item->Caption();
      return dynamic_cast<TControl*>(target)->Caption();
    case TextProperty::Hint:
      return dynamic_cast<TControl*>(target)->Hint();
    case TextProperty::Filter:
      return dynamic_cast<TOpenDialog*>(target)->Filter();
    case TextProperty::DefaultExt:
      return dynamic_cast<TOpenDialog*>(target)->DefaultExt();
    case TextProperty::RadioItem: {
      TStrings* items = dynamic_cast<TRadioGroup*>(target)->Items();
      return row.index < items->Count() ? items->Strings(row.index) : "<none>";
    }
    case TextProperty::ListItem:
    case TextProperty::AddedItem: {
      TStrings* items = dynamic_cast<TComboBox*>(target)->Items();
      return row.index < items->Count() ? items->Strings(row.index) : "<none>";
    }
  }
  return {};
}

TEST_F(MainWindowConfigTest, SwitchingTheLanguageAndBack) {
  Create();
  // The hot-plug notice as the first missed board makes it.
  FormHotPlug = new TFormHotPlug(nullptr);
  // A failed ASSERT returns from the test early. The destructor still deletes the notice then and
  // clears the global pointer.
  struct NoticeGone {
    ~NoticeGone() {
      delete FormHotPlug;
      FormHotPlug = nullptr;
    }
  } notice;
  TSettingsWindowForm* s = form->SettingsWindow;
  s->SyncroInputBox->SetItemIndex(1);
  std::vector<std::string> english;
  // The texts are stored in table order. The loops below walk the same table with `i`, so `i` must
  // advance for each row, compared or not.
  for (const LanguageRow& row : LanguageRows()) english.push_back(Shown(form, row));
  // The rows that keep their designed English text show it, not the table's mark for it.
  for (const std::string& text : english) EXPECT_EQ(text.find(kDesignedText), std::string::npos) << text;

  s->RadioRussian->SetChecked(true);
  EXPECT_EQ(form->Language, 1);
  std::size_t i = 0;
  for (const LanguageRow& row : LanguageRows()) {
    const std::string now = Shown(form, row);
    SCOPED_TRACE(std::string(row.control != nullptr ? row.control : "window") + " " + std::to_string(i));
    ASSERT_NE(now, "<none>") << "every row of the table has its control";
    // The settings window's own switch gives the gain label its final text; the size and rate
    // captions are written again with their values.
    const std::string name = row.control ? row.control : "";
    if (name == "GroupBoxSize" || name == "GroupBoxFreq") {
      // These captions continue with the current value after the colon, so only the translated
      // beginning can be compared.
      EXPECT_EQ(now.rfind(std::string(row.russian) + ":", 0), 0u) << now;
    } else if (row.russian != nullptr && name != "LabelSyncGain") {
      EXPECT_EQ(now, row.russian);
    } else if (row.russian == nullptr) {
      EXPECT_EQ(now, english[i]) << "left as it was";
    }
    ++i;
  }
  s->Show();
  for (TTabSheet* tab : {s->TabSheetFile, s->Grid, s->InterfaceTab}) {
    s->PageControl1->SetActivePage(tab);
    ASSERT_TRUE(s->SaveToPng("vandrel-settings-ru-" + tab->Name() + ".png"));
  }
  EXPECT_EQ(s->GroupBoxGains->Caption(), "Channel: gain");
  EXPECT_EQ(s->RadioGroupFSW->Caption(), "FSW");
  EXPECT_EQ(s->CheckBox6->Hint(), "Activate autosave");
  // Translating the list replaces its item texts, and the item chosen before the switch must still
  // be the chosen one.
  EXPECT_EQ(s->SyncroInputBox->ItemIndex(), 1);
  EXPECT_EQ(s->SyncroInputBox->Text(), "50 Ом");
  // The translated captions differ in width, so each label has to be centred again under the
  // bevel. With a bevel 100 wide and a label 41 wide the offset is 59 / 2 = 29, rounded down.
  for (TLabel* label : {s->LabelTimerTimer, s->LabelTimerMode, s->LabelTimerDevider})
    EXPECT_EQ(label->Left(), s->Bevel1->Left() + (s->Bevel1->Width() - label->Width()) / 2) << label->Caption();

  s->RadioEnglish->SetChecked(true);
  EXPECT_EQ(form->Language, 0);
  i = 0;
  for (const LanguageRow& row : LanguageRows()) {
    const std::string name = row.control != nullptr ? row.control : "window";
    if (name == "Button4") {
      EXPECT_EQ(Shown(form, row), "Установить имя файла для сохранения");
    } else if (name != "LabelSyncGain") {
      EXPECT_EQ(Shown(form, row), english[i]) << name;
    }
    ++i;
  }
  EXPECT_EQ(s->SyncroInputBox->Text(), "50 Om");

  // The run button follows the acquisition and the language.
  struct Run {
    bool running;
    TRadioButton* language;
    const char* caption;
  };
  for (const Run& r : {Run{true, s->RadioRussian, "Выкл"}, Run{false, s->RadioRussian, "Вкл"},
                       Run{true, s->RadioEnglish, "Stop"}, Run{false, s->RadioEnglish, "Run"}}) {
    // The running state is set before the language handler is called, because the handler chooses
    // the caption from both. In the second case of each pair the language button is already
    // checked, so the direct call is what refreshes the caption.
    form->Session().SetRunning(r.running);
    r.language->SetChecked(true);
    form->RadioLanguage(nullptr);
    EXPECT_EQ(form->ButtonRun->Caption(), r.caption);
  }
  form->Session().SetRunning(false);
}

}  // namespace
