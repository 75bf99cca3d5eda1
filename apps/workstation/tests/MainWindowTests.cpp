// The main window on the simulated boards, registered into a registry store of
// each test's own: what a start finds, the libraries it
// runs without, the language and device it reads, and the close.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/workstation/forms/MainWindow.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/MainThread.h"
#include "platform/win32/WinNamedObjects.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinString.h"
#include "platform/win32/WinSync.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/ScratchRegistry.h"
#include "apps/workstation/tests/MainWindowFixture.h"

using namespace vandrel;
using namespace vandrel::test;

namespace {

TEST_F(MainWindowTest, AStartListsTheAcquisitionBoardsAndSizesTheWindow) {
  Create();
  ASSERT_FALSE(form->Aborted()) << form->abortReason;
  EXPECT_TRUE(qortest::Boxes().empty());
  EXPECT_EQ(form->SettingsWindow->ComboBoxDevice->Items()->ToVector(),
            (std::vector<std::string>{"QSB-0412M", "QSB-1614U"}))
      << "the other boards fail the probe";
  EXPECT_EQ(form->SettingsWindow->ComboBoxDevice->ItemIndex(), 0);
  EXPECT_EQ(form->Caption(), "Vandrel NX [QSB-0412M PCI ADC board with memory, 4 channels, 12 bit № 4120001]") << "the first board is connected";
  EXPECT_EQ(form->ClientWidth(), 923);
  EXPECT_EQ(form->MinTrackWidth, 513);
  EXPECT_EQ(form->MinTrackHeight, 276);
  // The structure starts at zero, so 513 and 276 cannot be left over from the initialiser: the
  // form has to fill them in while it answers the message, and they must agree with MinTrackWidth
  // and MinTrackHeight above.
  MINMAXINFO info{};
  form->Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 513);
  EXPECT_EQ(info.ptMinTrackSize.y, 276);
  EXPECT_EQ(form->StatusBar1->Panels()->Count(), 3);
  EXPECT_NE(form->Config, nullptr);
  EXPECT_NE(form->Libraries.Spectrum, nullptr);
  EXPECT_TRUE(form->SpdBtnHiQuol->Enabled());
  EXPECT_FALSE(form->SpdBtnHiQuol->Down());
  EXPECT_FALSE(form->TBFader->Enabled());
  EXPECT_TRUE(form->ButtonRun->Enabled());
  EXPECT_EQ(form->SettingsWindow->ComboBoxWindow->ItemIndex(), 1);
  EXPECT_TRUE(form->Session().Thread().acquisitionIdle);
  // rfind with a start of 0 looks at position 0 only, so a result of 0 means that the string
  // begins with the given text. The other prefix checks here work the same way.
  EXPECT_EQ(std::string(form->InfoFile->application).rfind("Vandrel NX [", 0), 0u);
  EXPECT_EQ(form->SettingsWindow->Edit1->Text().rfind(form->DataFolder + "/", 0), 0u);
  EXPECT_EQ(form->DataFolder.substr(form->DataFolder.size() - 5), "/Data");
  EXPECT_EQ(form->ConfigPath, win32::Utf8ToUtf16(configFile_));

  // The window is shown and its pending messages are handled before the picture is taken; the
  // picture must be as wide as the whole window, not as its client area.
  form->Show();
  Application->ProcessMessages();
  ASSERT_TRUE(form->SaveToPng("vandrel-main.png"));
  EXPECT_EQ(QImage("vandrel-main.png").width(), form->Width());
}

TEST_F(MainWindowTest, MissingLibrariesDisableWhatNeedsThem) {
  struct Row {
    const char* removed;
    bool fftTab;
    bool antialiasing;
  } rows[] = {{"SIGMORK", false, true}, {"LUPEXE1", true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.removed);
    // Installing again in each row puts back the key that the row before removed. Without it the
    // second row would also lack SIGMORK, and its FFT controls, expected to be enabled, would be
    // off.
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kLibraries + row.removed).c_str()), ERROR_SUCCESS);
    Create();
    ASSERT_FALSE(form->Aborted()) << form->abortReason;
    EXPECT_TRUE(qortest::Boxes().empty());
    // The spectrum controls go on and off together: the tab, the FFT button and the two dB
    // controls all follow the one flag of the row, while antialiasing depends on the other library
    // alone.
    EXPECT_EQ(form->SettingsWindow->Window->TabVisible(), row.fftTab);
    EXPECT_EQ(form->SpeedButtonFFT->Enabled(), row.fftTab);
    EXPECT_EQ(form->SettingsWindow->UpDownDB->Enabled(), row.fftTab);
    EXPECT_EQ(form->SettingsWindow->LabelDB->Enabled(), row.fftTab);
    EXPECT_EQ(form->SpdBtnHiQuol->Enabled(), row.antialiasing);
    EXPECT_FALSE(form->SpdBtnHiQuol->Down());
    // Each row needs a start of its own, so the window goes before the next Create(); the null
    // keeps the member from pointing at freed memory in between.
    delete form;
    form = nullptr;
  }
}

TEST_F(MainWindowTest, TheLanguageAndTheDeviceComeFromTheConfiguration) {
  struct Row {
    const char* language;
    bool english, russian;
    const char* sizeCaption;
  } rows[] = {{"0", true, false, "Size:"}, {"1", false, true, "Размер:"}, {"2", false, false, "Size:"}};
  // Language 2 is neither of the two known values: no radio button is checked and the captions
  // stay English.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    // The device named is the second in the list, so an index of 1 shows that the name was read; a
    // start that ignored it would connect the first board and give 0.
    Config(std::string("[Application]\r\nLanguage=") + row.language + "\r\n[Device]\r\nDeviceName=QSB-1614U\r\n");
    Create();
    EXPECT_EQ(form->SettingsWindow->RadioEnglish->Checked(), row.english);
    EXPECT_EQ(form->SettingsWindow->RadioRussian->Checked(), row.russian);
    // The caption with the block size of the connected board.
    EXPECT_EQ(form->GroupBoxSize->Caption().rfind(row.sizeCaption, 0), 0u) << form->GroupBoxSize->Caption();
    EXPECT_EQ(form->SettingsWindow->ComboBoxDevice->ItemIndex(), 1);
    delete form;
    form = nullptr;
  }
}

TEST_F(MainWindowTest, ClosingRunsTheThirteenStepsAndTouchesNoReleasedObject) {
  Create();
  ASSERT_FALSE(form->Aborted());
  // A running acquisition on the first board, whose trigger never comes, and a block message
  // waiting when the close begins.
  Control("trigger = never\n");
  ASSERT_TRUE(form->ButtonRun->Enabled());
  form->ButtonRunClick(nullptr);
  ASSERT_TRUE(form->Running());
  // PostMessage only queues the message, and nothing handles the queue between here and Close(),
  // so the block message is still waiting when the first step runs.
  ASSERT_TRUE(PostMessage(form->Handle(), WM_ACQUISITION_DATA_READY, 0, 0));
  form->Close();
  EXPECT_EQ(form->closeSteps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_FALSE(form->Running()) << "step 7 stops the acquisition";
  EXPECT_EQ(form->Fps.frameCount, 0) << "the waiting block message finds the display objects gone";
  EXPECT_EQ(Count("GetData"), 0);
  EXPECT_EQ(form->SettingsWindow, nullptr);
  EXPECT_EQ(form->DebugWindow, nullptr);
  EXPECT_EQ(form->Config, nullptr);
  EXPECT_EQ(form->CurrentDevice, nullptr);
  // The file is read after the close, yet it must say that the acquisition was running: the
  // settings have to be written before step 7 stops the board, or the next line would find another
  // state.
  const std::string written = ConfigText();
  EXPECT_NE(written.find("Language=0"), std::string::npos) << written;
  EXPECT_NE(written.find("IsRunning=true"), std::string::npos) << "written before the stop: " << written;
  form = nullptr;  // freed by its close
  Application->ProcessMessages();
}

// The stop's handshake handles the window's messages while the board stops: a close that comes
// in there runs its steps, and the stop lets go of the board before the drivers go.
TEST_F(MainWindowTest, ACloseInsideTheStopLetsTheStopEndBeforeTheDriversGo) {
  Create();
  ASSERT_FALSE(form->Aborted());
  Control("trigger = never\n");
  form->Show();
  // The click goes through the Qt button as a user's would, so the stop below runs inside a real
  // click handler while the window is being closed.
  auto* run = qobject_cast<QAbstractButton*>(form->ButtonRun->Widget());
  ASSERT_NE(run, nullptr);
  run->click();
  ASSERT_TRUE(form->Running());
  // The board must have started before the stop is asked for; otherwise the last driver call
  // checked below need not come from stopping a running board.
  ASSERT_TRUE(PumpUntil([&] { return Count("Start") >= 1; }));
  TMainWindowForm* window = form;
  // The close is queued, not run. No messages are handled between this line and the click, so the
  // first chance it gets is inside the stop itself. The lambda holds its own copy of the pointer
  // and does not depend on the form member.
  ASSERT_TRUE(PostWindowCall(window->Handle(), [window] { window->Close(); }));
  run->click();  // Stop: the close waits in the queue for the handshake's message rounds
  EXPECT_EQ(window->closeSteps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_FALSE(window->Running());
  EXPECT_EQ(window->CurrentDevice, nullptr) << "the drivers went once the stop had let go of the board";
  const auto calls = Calls();
  // back() on an empty vector is undefined, so the emptiness check has to end the test first.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().call, "Stop") << "the board was stopped last, before its driver went";
  form = nullptr;  // freed by its close
  Application->ProcessMessages();
}

TEST_F(MainWindowTest, ASecondWindowOfTheSameProgramAsksAndNoEndsItsStart) {
  Create();
  ASSERT_FALSE(form->Aborted());
  ASSERT_NE(form->MappingHandle, nullptr) << "the first copy keeps its folder for later ones";

  // The first copy's folder without a terminator within the mapping: nothing is compared.
  HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"$VANDREL_FILE_MAP$");
  ASSERT_NE(mapping, nullptr);
  auto* view = static_cast<char16_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The folder is copied out up to its terminator before the fill below destroys both; it is
  // needed again to restore the mapping.
  const std::u16string folder(view);
  // All 260 characters become 'x', so a reader that looked for the end of the string without a
  // bound would run past them.
  std::fill(view, view + 260, u'x');
  MainWindowServices services;
  auto* unterminated = new TMainWindowForm(nullptr, std::move(services));
  EXPECT_FALSE(unterminated->Aborted());
  EXPECT_TRUE(qortest::Boxes().empty());
  EXPECT_EQ(unterminated->MappingHandle, nullptr) << "a later copy makes no mapping of its own";
  delete unterminated;
  // The folder and its terminator go back, so that the next window finds the same program's folder
  // and has a reason to ask.
  std::copy(folder.begin(), folder.end(), view);
  view[folder.size()] = u'\0';
  UnmapViewOfFile(view);
  CloseHandle(mapping);

  // The question is asked inside the constructor, so the answer must be waiting before the window
  // is created.
  TDialogService::Instance().PushAnswer(IDNO);
  MainWindowServices again;
  auto* second = new TMainWindowForm(nullptr, std::move(again));
  EXPECT_EQ(second->abortReason, "instance");
  const auto boxes = qortest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Flags, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
  // The question comes in Russian although no configuration has been read at this point, so its
  // language cannot come from the Language setting.
  EXPECT_EQ(boxes[0].Text.rfind("По крайней мере одна копия Vandrel уже загружена,", 0), 0u);
  EXPECT_TRUE(second->ConfigPath.empty()) << "no configuration was read";
  EXPECT_EQ(second->MappingHandle, nullptr);
  delete second;
}

}  // namespace
