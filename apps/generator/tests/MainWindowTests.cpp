// The generator's main window on the simulated boards, installed into a
// registry store of each test's own by the install step.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/forms/MainWindow.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinRegistry.h"
#include "apps/generator/tests/GeneratorWindowFixture.h"
#include "tests/support/ScratchRegistry.h"

// Drives the generator's main window through start-up, start-up failures, board presence, closing
// and value entry, and judges it by the form's fields, the recorded dialog boxes and the simulated
// board's call log. Settings, registry keys and board control text are prepared before Create,
// because start-up acts on them; deleting the form ends the window's life and leaves the settings
// file to be read back. Later changes to the control text show up when the presence timer's
// procedure is called by hand. The function here is looked up by LeakSanitizer, hence the C
// linkage and default visibility, and leaks from fontconfig and D-Bus are then ignored.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libdbus\n";
}

namespace generator {
namespace {

TEST_F(GeneratorWindow, StartsOnTheUsbBoard) {
  Create();
  EXPECT_FALSE(startupFailed);
  EXPECT_TRUE(Boxes().empty()) << BoxTexts();
  EXPECT_EQ(form->Caption(), "Генератор");
  EXPECT_TRUE(form->deviceInfo.connected);
  EXPECT_TRUE(form->deviceInfo.ready);
  EXPECT_EQ(form->deviceInfo.kind, kBoardUsb);
  // The memory size tells the boards apart: 131072 here, 262144 once the PCI board is selected in
  // a later test.
  EXPECT_EQ(form->deviceInfo.memorySize, 131072);
  EXPECT_EQ(form->deviceInfo.moduleFile, "kpx_wavesmith.so");
  EXPECT_TRUE(form->viewAvailable);
  EXPECT_EQ(form->plugGlyph, 0);
  EXPECT_TRUE(form->StartButton->Enabled());
  EXPECT_TRUE(form->PowerPlug->Visible());
  EXPECT_TRUE(form->N16->Visible());
  EXPECT_EQ(form->StartButton->Caption(), "Старт");
  EXPECT_EQ(form->SignalButton->Items()->Strings(0), "Постоянный сигнал");
  EXPECT_EQ(form->FreqMain->Caption(), "5.00000 МГц");
  EXPECT_EQ(form->limits.current.AmpMax, 10.0);
  EXPECT_TRUE(form->PresenceTimer->Enabled());
  ASSERT_TRUE(form->SaveToPng(root_ + "/generator-main.png"));
  // When the variable names a directory, the picture is copied there, because the test's own root
  // is only scratch space; without it the test leaves nothing behind.
  const char* keep = std::getenv("QOR_KEEP_PICTURES");
  if (keep != nullptr) std::filesystem::copy_file(root_ + "/generator-main.png", std::string(keep) + "/generator-main.png",
                                                  std::filesystem::copy_options::overwrite_existing);
}

TEST_F(GeneratorWindow, StartUpFailures) {
  // One way for start-up to go wrong: setup breaks something before Create, box is text that must
  // occur somewhere among the boxes, and fatal tells whether the program gives up. A null check
  // means the common expectations of the loop are enough.
  struct Case {
    const char* what;
    std::function<void(GeneratorWindow*)> setup;
    const char* box;
    bool fatal;
    std::function<void(TForm1*)> check;
  };
  // Yields a blank record when no box was shown, so a missing box fails the comparison instead of
  // indexing an empty list.
  const auto firstBox = [] { return Boxes().empty() ? TDialogRecord{} : Boxes()[0]; };
  const Case cases[] = {
      {"no memory for the error box object",
       [](GeneratorWindow* t) { t->makeErrorRoutine_ = [](ErrorBoxSink) { return std::unique_ptr<CErrorRoutine>(); }; },
       "Не могу создать объект для обработки ошибок", true,
       [&](TForm1* f) {
         EXPECT_EQ(firstBox().Text, "Не могу создать объект для обработки ошибок");
         EXPECT_EQ(firstBox().Caption, "Ошибка");
         EXPECT_EQ(firstBox().Flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
         // The size is checked as well as the text: giving up must not be followed by boxes from
         // later start-up steps.
         EXPECT_EQ(Boxes().size(), 1u);
         EXPECT_EQ(f->errorRoutine, nullptr);
       }},
      {"no settings library", [](GeneratorWindow* t) { t->RemoveKey(kLibraries + "QorSimpleConfig"); },
       "Не удалось загрузить библиотеку QorSettings.dll", true,
       [&](TForm1*) {
         // The loader's code with its SDK text.
         EXPECT_NE(firstBox().Text.find("Код ошибки: [0x0C01"), std::string::npos) << firstBox().Text;
         EXPECT_EQ(firstBox().Caption, "Ошибка");
       }},
      {"no synthesis module", [](GeneratorWindow* t) { t->RemoveKey(kLibraries + "KPX\\KPX_Wavesmith"); },
       "Не могу загрузить библиотеку Wavesmith.dll", true,
       [&](TForm1*) { EXPECT_NE(firstBox().Text.find("Код ошибки: [0x0C01"), std::string::npos) << firstBox().Text; }},
      {"no driver of an unknown name", [](GeneratorWindow* t) { t->Config("DeviceName=NOSUCH\r\n"); },
       "Не могу загрузить драйвер", false,
       [](TForm1* f) {
         // An unknown device name still opens the window, with the catch-all board kind and plug
         // glyph 7; only the output is blocked.
         EXPECT_EQ(f->deviceInfo.kind, kBoardOther);
         EXPECT_FALSE(f->StartButton->Enabled());
         EXPECT_EQ(f->plugGlyph, 7);
       }},
      {"no display library", [](GeneratorWindow* t) { t->RemoveKey(kLibraries + "LUPEXE"); },
       "Библиотека Lupexe.dll не найдена, просмотр будет не доступен.", false,
       [&](TForm1* f) {
         EXPECT_EQ(firstBox().Caption, "Внимание!");
         EXPECT_EQ(firstBox().Flags, 0u);  // no icon
         EXPECT_FALSE(f->viewAvailable);
         // Only the viewing is lost with this library, so the start button stays usable, unlike in
         // the missing driver cases.
         EXPECT_TRUE(f->StartButton->Enabled());
       }},
      {"empty frequency list", [](GeneratorWindow* t) { t->Control("frequencies = empty\n"); },
       "Не могу загрузить таблицу частот", true, nullptr},
      {"empty base list", [](GeneratorWindow* t) { t->Control("fail = baselist\n"); }, "Устройство КВОН не обнаружено!",
       false, [](TForm1* f) { EXPECT_FALSE(f->StartButton->Enabled()); }},
      {"a board that does not connect", [](GeneratorWindow* t) { t->Control("fail = connect\n"); },
       "Устройство не настроено, или не обнаружено", false,
       [](TForm1* f) {
         EXPECT_FALSE(f->deviceInfo.connected);
         EXPECT_FALSE(f->deviceInfo.ready);
         EXPECT_FALSE(f->StartButton->Enabled());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already run SetUp once for the whole test, so each round tears down first
    // and begins with a new registry and settings, free of the previous case's removed keys.
    TearDown();
    SetUp();
    c.setup(this);
    Create();
    // Both flags must agree: a fatal step marks the start-up as failed and also asks the program
    // to terminate, while a milder one does neither.
    EXPECT_EQ(startupFailed, c.fatal);
    EXPECT_EQ(terminated_, c.fatal);
    EXPECT_NE(BoxTexts().find(c.box), std::string::npos) << BoxTexts();
    if (c.check) c.check(form);
    // A fatal step leaves the window unseen; the others show it.
    EXPECT_EQ(form->Widget()->isVisible(), !c.fatal);
    // The form goes before the settings file is looked for, because the file is expected as the
    // result of the window's whole life. The pointer is cleared so that the next round's TearDown
    // cannot meet a dangling one.
    delete form;
    form = nullptr;
    // The settings are written unless the settings object was never made.
    const std::string what = c.what;
    EXPECT_EQ(std::filesystem::exists(configFile_),
              what != "no settings library" && what != "no memory for the error box object");
  }
  // Without a driver: Start disabled, the kind from the name.
  TearDown();
  SetUp();
  Config("DeviceName=VLTR3ISA\r\n");
  // The name stays known while its driver key is gone. Unlike the NOSUCH case, the kind can then
  // still be told, so the glyph is 6 and not 7.
  RemoveKey("SOFTWARE\\Ostwind LTD\\Drivers\\2.0\\VLTR3ISA");
  Create();
  EXPECT_FALSE(startupFailed);
  EXPECT_EQ(form->deviceInfo.kind, kBoardIsa);
  EXPECT_FALSE(form->StartButton->Enabled());
  EXPECT_EQ(form->plugGlyph, 6);
}

TEST_F(GeneratorWindow, AStartGlyphThatCannotBeMadeIsReportedAndTheWindowStillShows) {
  Create([](TForm1&) {});  // no pictures at all
  EXPECT_FALSE(startupFailed);
  EXPECT_FALSE(terminated_);
  ASSERT_EQ(Boxes().size(), 1u) << BoxTexts();
  // The prefix comparison stops just before the source line number, so the test survives edits
  // that move the reporting line.
  EXPECT_EQ(Boxes()[0].Text.rfind("Не хватает памяти \n Файл: MainWindow.cpp, Строка: ", 0), 0u) << BoxTexts();
  EXPECT_TRUE(form->Widget()->isVisible());
  EXPECT_TRUE(form->StartButton->Enabled());
}

TEST_F(GeneratorWindow, AnotherThreadsErrorBoxIsPostedToTheMainThread) {
  Create();
  ASSERT_TRUE(Boxes().empty()) << BoxTexts();
  // The indicator animates while shown.
  EXPECT_TRUE(form->ImgLoadingIndicator->Animate());
  EXPECT_FALSE(form->ImgLoadingIndicator->Visible());
  EXPECT_GT(form->ImgLoadingIndicator->FrameCount(), 1);
  // Show is called off the main thread on purpose. While the main thread sits in join it handles
  // no messages, so a report that waited for its box would hang here.
  std::thread worker([this] {
    form->errorRoutine->SetLocation(77, "/src/Transfer.cpp", 0x01160000u);
    form->errorRoutine->Show("Передача прервана", "Ошибка");
  });
  worker.join();  // the report returned without waiting for its box
  EXPECT_TRUE(Boxes().empty()) << "the box waits for the main thread";
  // Handling messages is what finally delivers the posted box; the limit of 10000 turns a lost
  // message into a failure instead of an endless wait.
  ASSERT_TRUE(Application->ProcessMessagesUntil([] { return !Boxes().empty(); }, 10000));
  const TDialogRecord box = Boxes()[0];
  // The directory of the path given to SetLocation is dropped, so "/src/Transfer.cpp" is shown as
  // "Transfer.cpp". The text after "[Qor]: " is left unchecked.
  EXPECT_EQ(box.Text.rfind("Передача прервана\nФайл: Transfer.cpp, Строка: 77\nКод ошибки: [0x01160000]\n[Qor]: ", 0),
            0u)
      << box.Text;
  EXPECT_EQ(box.Caption, "Ошибка");
  EXPECT_EQ(box.Flags, static_cast<UINT>(MB_ICONWARNING));
}

TEST_F(GeneratorWindow, UsbStateFollowsTheBoard) {
  // A board that is present but has no power: it counts as ready and keeps the normal glyph, yet
  // Start is disabled until the power returns.
  Control("power = 0\n");
  Create();
  EXPECT_EQ(form->plugGlyph, 0);
  EXPECT_FALSE(form->powerIconLit);
  EXPECT_TRUE(form->deviceInfo.ready);
  EXPECT_FALSE(form->StartButton->Enabled());
  Control("");
  // Called directly so that the test doesn't depend on when the real timer fires.
  form->PresenceTimerProc();
  EXPECT_TRUE(form->StartButton->Enabled());
  EXPECT_TRUE(form->powerIconLit);
  EXPECT_TRUE(form->N15->Enabled());
  EXPECT_FALSE(form->N16->Enabled()) << "no file loaded: nothing to write";
  // Unplugged while the output runs: Start and the output go (stopping the
  // output enables "Записать" again).
  form->StartButton->Click();
  ASSERT_TRUE(form->outputRunning);
  // The transfer has to be over before the board is unplugged, since the timer procedure asks
  // nothing while one runs and would miss the change.
  ASSERT_TRUE(TransferEnded());
  // Cleared so that the later check proves the unplugging set it; the next start must then send
  // everything again.
  form->parametersChanged = false;
  Control("present = 0\n");
  form->PresenceTimerProc();
  EXPECT_EQ(form->plugGlyph, 4);
  EXPECT_FALSE(form->deviceInfo.ready);
  EXPECT_FALSE(form->StartButton->Enabled());
  EXPECT_FALSE(form->N15->Enabled());
  EXPECT_FALSE(form->PowerPlug->Visible());
  EXPECT_TRUE(form->parametersChanged);
  EXPECT_FALSE(form->outputRunning);
  // Plugged in again with a file loaded: "Записать" follows the file.
  form->fileLoaded = true;
  Control("present = undefined\npower = undefined\n");
  form->PresenceTimerProc();
  EXPECT_EQ(form->plugGlyph, 0);
  EXPECT_TRUE(form->StartButton->Enabled());
  EXPECT_TRUE(form->N16->Enabled());
  EXPECT_TRUE(form->PowerPlug->Visible());
  // No presence query while a transfer runs.
  std::filesystem::remove(log_);
  Control("");
  form->transferBusy = true;
  form->PresenceTimerProc();
  // The direct update path obeys the same rule as the timer.
  form->UpdateDeviceState();
  EXPECT_TRUE(CallsWith("IS_PRESENT").empty());
  form->transferBusy = false;
  form->PresenceTimerProc();
  EXPECT_EQ(CallsWith("IS_PRESENT").size(), 1u);
}

TEST_F(GeneratorWindow, ClosingWhileTheOutputRuns) {
  Create();
  bool canClose = true;
  // With no output running the close is allowed without a question.
  form->FormCloseQuery(form, canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(Boxes().empty());

  form->outputRunning = true;
  form->outputStopped = false;
  // The answer is queued before the call, because the dialog takes it while FormCloseQuery is
  // still running.
  TDialogService::Instance().PushAnswer(IDCANCEL);
  form->FormCloseQuery(form, canClose);
  EXPECT_FALSE(canClose);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "В данный момент сигнал проигрывается.\nВы хотите оставить сигнал после выхода?");
  EXPECT_EQ(Boxes()[0].Caption, "Внимание!");
  std::filesystem::remove(log_);
  TDialogService::Instance().PushAnswer(IDNO);
  // canClose enters as false from the cancelled attempt, so the handler has to set it to true
  // itself and cannot rely on the caller's default.
  form->FormCloseQuery(form, canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(CallsWith("Stop()").size(), 1u);
  delete form;
  form = nullptr;

  // Yes: the board goes on generating.
  Create();
  form->outputRunning = true;
  form->outputStopped = false;
  std::filesystem::remove(log_);
  TDialogService::Instance().PushAnswer(IDYES);
  form->FormCloseQuery(form, canClose);
  EXPECT_TRUE(canClose);
  // The form is deleted before the log is read, so the check covers its destruction too: neither
  // the query nor the teardown may stop the board.
  delete form;
  form = nullptr;
  EXPECT_TRUE(CallsWith("Stop()").empty());
}

TEST_F(GeneratorWindow, ValuesAndLanguage) {
  Create();
  // Frequency and period are reciprocals and each setter refreshes both captions: 1000 Hz gives 1
  // ms, and a period of 0.002 s gives 500 Hz.
  form->SetFrequency(1000);
  EXPECT_EQ(form->FreqMain->Caption(), "1.00000 кГц");
  EXPECT_EQ(form->PerMain->Caption(), "1.00000 мс");
  form->SetPeriod(0.002);
  EXPECT_EQ(form->PerMain->Caption(), "2.00000 мс");
  EXPECT_EQ(form->FreqMain->Caption(), "500.000 Гц");
  // Zero has no reciprocal, so the frequency becomes 0 and the period keeps its last value, 0.002.
  form->SetFrequency(0);
  EXPECT_EQ(form->settings.Frequency, 0.0);
  EXPECT_EQ(form->Period, 0.002);
  form->parametersChanged = false;
  form->SetDuration(form->settings.Duration);  // the same value: nothing to do
  EXPECT_FALSE(form->parametersChanged);
  form->SetAmplitude(2.0);
  EXPECT_EQ(form->AmpMain->Caption(), "2.00000 В");
  EXPECT_EQ(form->attenuatorIndex, 2);
  delete form;
  form = nullptr;

  // A base address of 2 does not survive start-up on this board: it becomes 0 in the settings, and
  // 0 is also what the file holds after the window is gone.
  Config("Language=1\r\nDeviceName=KVON7PCI\r\nBaseAddress=2\r\n");
  Create();
  EXPECT_EQ(form->Caption(), "Generator");
  EXPECT_EQ(form->N5->Caption(), "File");
  EXPECT_EQ(form->plugGlyph, 3);
  EXPECT_EQ(form->settings.BaseAddress, 0);
  EXPECT_FALSE(form->PresenceTimer->Enabled());
  EXPECT_EQ(form->settings.SinQuality, 0);  // no synthesizer on this board
  delete form;
  form = nullptr;
  const std::string text = ConfigText();
  EXPECT_NE(text.find("Language=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("DeviceName=KVON7PCI\r\n"), std::string::npos);
  EXPECT_NE(text.find("BaseAddress=0\r\n"), std::string::npos);

  // Language 2 gives the Russian captions again.
  Config("Language=2\r\n");
  Create();
  EXPECT_EQ(form->Caption(), "Генератор");
  EXPECT_EQ(form->N5->Caption(), "Файл");
}

TEST_F(GeneratorWindow, AnotherBoardAndThePlaybackFrequency) {
  Create();
  // The name and the kind are changed together, as ReselectDevice works from settings that already
  // describe the new board.
  form->settings.DeviceName = "KVON7PCI";
  form->deviceInfo.kind = kBoardPci;
  EXPECT_EQ(form->ReselectDevice(), 0);
  EXPECT_TRUE(form->deviceInfo.connected);
  EXPECT_EQ(form->deviceInfo.memorySize, 262144);
  EXPECT_FALSE(form->deviceInfo.hasSynthesizer);
  EXPECT_EQ(form->plugGlyph, 3);
  EXPECT_TRUE(form->StartButton->Enabled());
  EXPECT_FALSE(form->PresenceTimer->Enabled());
  // 37.5 MHz lies midway between 25 and 50 MHz. FreqMain keeps the entered value while FreqRez
  // shows the clock really chosen.
  form->SetPlaybackFrequency(3.75e7);  // halfway between two clocks: the upper one
  EXPECT_EQ(form->FreqMain->Caption(), "37.5000 МГц");
  EXPECT_EQ(form->FreqRez->Caption(), "50.0000 МГц");
  form->settings.Amplitude = 12.0;
  form->settings.Offset = 25.0;
  // Both values are cut to the board's limits: amplitude 12 to 10, and offset 25 to 20, twice the
  // amplitude limit.
  form->ApplyLoadLimits();
  EXPECT_EQ(form->settings.Amplitude, 10.0);
  EXPECT_EQ(form->settings.Offset, 20.0);

  form->settings.DeviceName = "NOSUCH";
  form->deviceInfo.kind = kBoardOther;
  // Earlier boxes are dropped so that the driver message found next can only come from this
  // selection.
  TDialogService::Instance().ClearRecords();
  // The result is 0 even though no driver was loaded; the failure shows in the box and in
  // deviceInfo, not in the return value.
  EXPECT_EQ(form->ReselectDevice(), 0);
  EXPECT_NE(BoxTexts().find("Не могу загрузить драйвер"), std::string::npos) << BoxTexts();
  EXPECT_FALSE(form->deviceInfo.connected);
  EXPECT_FALSE(form->StartButton->Enabled());
  EXPECT_EQ(form->plugGlyph, 7);
  form->SetPlaybackFrequency(1234.0);  // without a board the entered value stands
  EXPECT_EQ(form->FreqRez->Caption(), "1.23400 кГц");
  // Without a board the amplitude cannot be set.
  const std::string shown = form->AmpMain->Caption();
  const double amplitude = form->settings.Amplitude;
  form->SetAmplitude(amplitude + 1.0);
  EXPECT_EQ(form->settings.Amplitude, amplitude);
  EXPECT_EQ(form->AmpMain->Caption(), shown);
}

}  // namespace
}  // namespace generator
