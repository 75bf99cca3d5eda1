// The converter's window with the settings library installed in a scratch
// registry store and a configuration folder of each test's own; boxes and
// dialogs answered by script.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QString>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "apps/converter/forms/AboutWindow.h"
#include "apps/converter/forms/MainWindow.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinRegistry.h"
#include "sdk/QorInfoFile.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SimBoards.h"

using namespace converter;
using qortest::Boxes;
using qortest::ReadFile;
namespace fs = std::filesystem;

namespace {

// Drives the converter's real main window through its own controls and checks what the user would
// see and what ends up on disk. Each test builds the form with Create, which swaps ending the
// process and raising priority for a flag and a counter. It then writes a synthetic recording,
// picks it through a scripted open dialog and clicks the convert button. The form's job block and
// worker carry the conversion, and WaitIdle brings the window back to rest before results are
// compared. Message boxes and dialogs are read back from the shared dialog service, whose records
// tests clear once the steps leading up to a check are done.
class ConverterWindow : public qortest::SimBoardsSuite {
 protected:
  static void SetUpTestSuite() { RegisterBoards({QOR_MODULE_QORSETTINGS}); }
  // The locale is fixed before a form exists, with a comma for decimals and a colon for times, so
  // expected texts such as "2500,5" and "01:15" hold on any machine. Only the data folder is made
  // here; the configuration folder is left for the window to create when it saves.
  void SetUp() override {
    SimBoardsSuite::SetUp();
    qortest::StartApplication();
    win32::SetLocaleOverride(',', ':', std::nullopt);
    dir_ = qortest::MakeScratchFolder("converter-window");
    ASSERT_FALSE(dir_.empty());
    fs::create_directories(dir_ + "/data");
    config_ = dir_ + "/config/JSC Kelmar-Osten/converter.cfg";
  }
  // The order matters: the form goes first, while the application object and its scratch files
  // still exist, and the folder is removed last. Deleting a null form is harmless, so a test that
  // never reached Create ends here as well.
  void TearDown() override {
    delete form;
    form = nullptr;
    win32::SetLocaleOverride(std::nullopt, std::nullopt, std::nullopt);
    qortest::EndApplication();
    qortest::RemoveScratch(dir_);
  }

  // `stopWaitMs`: how long a stop waits for the worker.
  void Create(unsigned stopWaitMs = 3000) {
    ConverterServices services;
    services.appData = dir_ + "/config";
    services.programPath = [] { return std::string(QOR_MODULE_CONVERTERNX); };
    // The form reports its wish to end the program through this callback; here it just sets a
    // flag, so the test process goes on and can check it.
    services.terminate = [this] { terminated_ = true; };
    services.raisePriority = [this] { ++priorityRequests_; };
    // One assignment sets both the buffer size and its lower limit to 4096; with a small buffer
    // the recordings of these tests are read in many pieces.
    services.tuning.readBufferBytes = services.tuning.minimumReadBufferBytes = 4096;
    services.stopWaitMs = stopWaitMs;
    form = new TForm1(nullptr, std::move(services));
    form->SetLeft(0);
    form->SetTop(0);
    if (!form->StartupFailed()) form->Show();
  }
  // Typed into a field as the user does (its change handler runs).
  static void Type(TEdit* edit, const std::string& text) { edit->SetText(text); }
  // Put into a field without its change handler, as no rule would leave it.
  static void Force(TEdit* edit, const std::string& text) {
    TNotifyEvent handler = edit->OnChange;
    edit->OnChange = nullptr;
    edit->SetText(text);
    edit->OnChange = handler;
  }
  // In the VCL, setting ItemIndex from code does not raise OnChange, so the handler is called by
  // hand to act as a user's choice would. The combo must have a handler assigned.
  static void Choose(TComboBox* combo, int index) {
    combo->SetItemIndex(index);
    combo->OnChange(combo);
  }
  std::string Panel(int index) const { return form->sbMain->Panels()->Items(index)->Text(); }
  std::vector<std::string> Panels() const {
    std::vector<std::string> texts;
    for (int i = 0; i < 5; ++i) texts.push_back(Panel(i));
    return texts;
  }
  // Row 0 holds the heading, so a table for three channels gives four strings, and the row of
  // channel n is row n.
  std::vector<std::string> Column(int col) const {
    std::vector<std::string> cells;
    for (int r = 0; r < form->RangeTable->RowCount(); ++r) cells.push_back(form->RangeTable->Cells(col, r));
    return cells;
  }
  // A recording of `frames` frames of signed 16-bit words in `channels`
  // channels, with its description unless `described` is false.
  std::string Recording(const std::string& name, int frames, int channels, bool described = true) {
    const std::string path = dir_ + "/data/" + name;
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < frames * channels; ++i) {
      // The step 977 is odd, so the words run through all 65536 values before repeating: word 0 is
      // -32768, word 1 is -31791, and word 68 has wrapped to -31868. The 64-bit product keeps the
      // multiplication from overflowing for long recordings.
      const std::int16_t word = static_cast<std::int16_t>((static_cast<std::int64_t>(i) * 977) % 65536 - 32768);
      out.write(reinterpret_cast<const char*>(&word), 2);
    }
    // Closed before the description is written and before the window measures the file, so that
    // its full size is on disk.
    out.close();
    if (!described) return path;
    QorInfoFile info;
    std::strcpy(info.application, "Strommel2");
    std::strcpy(info.fullDeviceName, "QSB-1614U");
    info.year = 2026;
    info.month = 12;
    info.day = 17;
    info.hour = 4;
    info.minute = 30;
    info.second = 5;
    info.sampleSizeBytes = 2;
    info.isSigned = 1;
    info.analogDataBits = 12;
    info.analogDataLSB = 4;
    info.samplingRatePerChannel = 2500.5;
    info.maxInputRange = 10.0;
    info.channelNumberDevice = 4;
    info.channelNumberInFile = static_cast<std::uint8_t>(channels);
    const std::uint16_t gains[] = {1, 4, 0, 8};
    for (int c = 0; c < 4; ++c) {
      // Channel 1 is skipped so that channel numbers and positions in the file differ. With
      // channels = 3 the used ones are 0, 2 and 3; with 2 they are 0 and 2; with 1 only 0. The
      // count matches channelNumberInFile for 1 to 3 channels, which is the range this rule
      // supports.
      info.used[c] = c != 1 && c < channels + 1;
      info.gain[c] = gains[c];
    }
    // The description is saved through the settings library the form has loaded, so a described
    // recording needs a form that started successfully. The file takes the recording's full name
    // plus ".txt", which is where the window finds it.
    EXPECT_EQ(info.Save(form->Settings(), (path + ".txt").c_str()), 0u);
    return path;
  }
  // Chooses the input through the open dialog, answered by script.
  void ChooseInput(const std::string& path) {
    TDialogAnswer answer(IDOK);
    answer.FileName = path;
    TDialogService::Instance().PushAnswer(answer);
    form->SpeedButton1->Click();
  }
  // Handles messages until the job is no longer running, then waits for the thread itself and
  // delivers what it posted. The last step calls the timer's handler directly, so the window
  // notices the end without waiting for the next 750 ms tick. The result says only whether the job
  // ended within 60 seconds.
  bool WaitIdle() {
    const bool ended = Application->ProcessMessagesUntil([this] { return !form->Job().running.load(); }, 60000);
    form->Worker().WaitFinished(5000);
    Application->ProcessMessages();
    form->Timer1Timer(form->Timer1);
    return ended;
  }
  // Writes the picture into the current directory, not the scratch folder, so it outlives the
  // test. Reading it back and comparing widths shows that a real image of the whole form was
  // stored.
  std::string Png(TForm* which, const std::string& name) {
    const std::string path = name + ".png";
    EXPECT_TRUE(which->SaveToPng(path));
    QImage image(QString::fromStdString(path));
    EXPECT_EQ(image.width(), which->Width());
    return path;
  }

  // Owned by the fixture: TearDown deletes it, and tests that rebuild the window delete it
  // themselves and set it to null first.
  TForm1* form = nullptr;
  std::string dir_;
  std::string config_;
  bool terminated_ = false;
  int priorityRequests_ = 0;
};

}  // namespace

TEST_F(ConverterWindow, OpensWithTheDesignValues) {
  Create();
  ASSERT_FALSE(form->StartupFailed());
  EXPECT_FALSE(terminated_);
  EXPECT_EQ(priorityRequests_, 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(form->Caption(), "Конвертер данных");
  EXPECT_EQ(form->Position(), poScreenCenter);
  EXPECT_EQ(form->BorderStyle(), bsSingle);
  EXPECT_EQ(form->SettingsPath(), config_);
  EXPECT_EQ(form->DataSize->Text(), "16 бит");
  EXPECT_EQ(form->editFirstBit->Text(), "0");
  EXPECT_EQ(form->editDataBits->Text(), "16");
  EXPECT_EQ(form->editChCnt->Text(), "1");
  EXPECT_EQ(form->editFreq->Text(), "1000");
  EXPECT_TRUE(form->radioSigned->Checked());
  EXPECT_EQ(form->cmbFirstColumn->Text(), "Отсчеты");
  EXPECT_EQ(form->cbPrecision->Text(), "3 -  [3.141]");
  EXPECT_EQ(form->cbPoint->Text(), "запятая - [,]");
  EXPECT_EQ(form->editDiv->Text(), ";");
  EXPECT_FALSE(form->cb_SplitFiles->Checked());
  EXPECT_FALSE(form->editFileLines->Enabled());
  EXPECT_EQ(form->editFileLines->Text(), "10000");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Канал", "1"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Диапазон, В", "10"}));
  EXPECT_EQ(form->RangeTable->ColWidths(1), 110);
  EXPECT_EQ(form->btnConvert->Caption(), "Конвертировать");
  EXPECT_EQ(form->btnExit->Caption(), "Выход");
  EXPECT_EQ(form->Timer1->Interval(), 750u);
  EXPECT_FALSE(form->Timer1->Enabled());
  EXPECT_EQ(form->OD->Filter(), "Файлы *.dat|*.dat|Файлы *.bin|*.bin|Все файлы|*.*");
  EXPECT_EQ(ShortCutToText(form->N6->ShortCut()), "Alt+F4");
  const struct {
    int width;
    TAlignment alignment;
  } panels[] = {{150, taLeftJustify}, {200, taRightJustify}, {150, taRightJustify},
                {180, taRightJustify}, {50, taRightJustify}};
  ASSERT_EQ(form->sbMain->Panels()->Count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(form->sbMain->Panels()->Items(i)->Width(), panels[i].width) << i;
    EXPECT_EQ(form->sbMain->Panels()->Items(i)->Alignment(), panels[i].alignment) << i;
  }
  // Opening the window with no configuration must leave the disk untouched; the file and its
  // folder first appear on Close.
  EXPECT_FALSE(fs::exists(config_));
  form->Close();
  EXPECT_TRUE(fs::exists(config_));
  // The folder must be open to its owner alone, mode 0700. The mask keeps just the nine permission
  // bits, so a set-group or sticky bit would not disturb the comparison.
  EXPECT_EQ(fs::status(fs::path(config_).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(ConverterWindow, FieldsKeepTheirRulesAsTheUserTypes) {
  Create();
  struct Case {
    const char* what;
    std::function<void(TForm1*)> act;
    std::function<std::string(TForm1*)> shown;
    const char* expected;
  };
  const auto channels = [](TForm1* f) { return f->editChCnt->Text(); };
  const auto first = [](TForm1* f) { return f->editFirstBit->Text(); };
  const auto bits = [](TForm1* f) { return f->editDataBits->Text(); };
  const auto frequency = [](TForm1* f) { return f->editFreq->Text(); };
  const auto rows = [](TForm1* f) { return f->editFileLines->Text(); };
  // The bit fields depend on each other within the word. For 16 bits, first bit 20 is cut to 15,
  // which leaves 16 - 15 = 1 data bit, while first bit 4 leaves 12. A refused frequency gives back
  // the last accepted one: 2500,5 after emptying the field, the initial 1000 after 0 or -7.
  // Choosing 32-bit words sets the data bits to the full 32 even though the first bit had been 3.
  const Case cases[] = {
      {"40 channels", [](TForm1* f) { Type(f->editChCnt, "40"); }, channels, "32"},
      {"0 channels", [](TForm1* f) { Type(f->editChCnt, "0"); }, channels, "1"},
      {"no number of channels", [](TForm1* f) { Type(f->editChCnt, "abc"); }, channels, "1"},
      {"first bit 20", [](TForm1* f) { Type(f->editFirstBit, "20"); }, first, "15"},
      {"data bits after first bit 20", [](TForm1* f) { Type(f->editFirstBit, "20"); }, bits, "1"},
      {"first bit 4", [](TForm1* f) { Type(f->editFirstBit, "4"); }, bits, "12"},
      {"first bit below 0", [](TForm1* f) { Type(f->editFirstBit, "-3"); }, first, "0"},
      {"data bits 20", [](TForm1* f) { Type(f->editDataBits, "20"); }, bits, "16"},
      {"data bits 0", [](TForm1* f) { Type(f->editDataBits, "0"); }, bits, "1"},
      {"frequency emptied", [](TForm1* f) { Type(f->editFreq, "2500,5"); Type(f->editFreq, ""); }, frequency,
       "2500,5"},
      {"frequency 0", [](TForm1* f) { Type(f->editFreq, "0"); }, frequency, "1000"},
      {"frequency negative", [](TForm1* f) { Type(f->editFreq, "-7"); }, frequency, "1000"},
      {"rows 0", [](TForm1* f) { Type(f->editFileLines, "0"); }, rows, "1"},
      {"32-bit words", [](TForm1* f) { Type(f->editFirstBit, "3"); Choose(f->DataSize, 2); }, bits, "32"},
      {"spinner above its field", [](TForm1* f) { f->ChannelUpDown->ClickButton(btNext); }, channels, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new window, so a value left by one rule cannot hide or cause the
    // result of the next.
    delete form;
    form = nullptr;
    Create();
    c.act(form);
    EXPECT_EQ(c.shown(form), c.expected);
  }
  // The range table follows the channel count; the switches enable their fields.
  Type(form->editChCnt, "3");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Канал", "1", "2", "3"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Диапазон, В", "10", "10", "10"}));
  form->cb_SplitFiles->SetChecked(true);
  EXPECT_TRUE(form->editFileLines->Enabled());
  EXPECT_TRUE(form->lblFileLines->Enabled());
  form->chkEnableFirstColumn->SetChecked(false);
  EXPECT_FALSE(form->cmbFirstColumn->Enabled());
  EXPECT_EQ(form->BitsUpDown->Max(), 16);
  Type(form->editFirstBit, "6");
  // The spinner's limit follows the first bit: 16 - 6 = 10. Its position, 16 until now, is pulled
  // down with the limit.
  EXPECT_EQ(form->BitsUpDown->Max(), 10);
  EXPECT_EQ(form->BitsUpDown->Position(), 10);
}

TEST_F(ConverterWindow, TheConfigurationIsSavedOnCloseAndLoadedWhenShown) {
  Create();
  Choose(form->DataSize, 2);
  Type(form->editChCnt, "4");
  Type(form->editFreq, "250,5");
  Type(form->editDiv, "→|");
  Choose(form->cbPrecision, 5);
  form->radioUnsgn->SetChecked(true);
  form->Close();
  // The whole file is compared, so the order of keys and the line ends count too. The frequency is
  // stored with a point although the field shows 250,5, and combo boxes are stored as item
  // indexes, not as their texts.
  EXPECT_EQ(ReadFile(config_),
            "[General]\r\nSplitFiles=false\r\nLinesInFile=10000\r\nDataBits=32\r\nIsSigned=false\r\nLSB=0\r\n"
            "BitNumber=32\r\nChannels=4\r\nFrequency=250.5\r\nTableHeader=true\r\nFirstColumn=true\r\n"
            "TimeIndex=0\r\nPrecision=5\r\nDecimalSeparator=0\r\nColumnDiv=→|\r\n");
  delete form;
  form = nullptr;
  Create();
  EXPECT_EQ(form->DataSize->Text(), "32 бита");
  EXPECT_EQ(form->editDataBits->Text(), "32");
  EXPECT_EQ(form->editChCnt->Text(), "4");
  EXPECT_EQ(form->editFreq->Text(), "250,5");
  EXPECT_EQ(form->editDiv->Text(), "→|");
  EXPECT_EQ(form->cbPrecision->ItemIndex(), 5);
  EXPECT_TRUE(form->radioUnsgn->Checked());
  // One heading row plus the four channels loaded from the file.
  EXPECT_EQ(form->RangeTable->RowCount(), 5);
  // Shown again without being hidden (restored from its icon): typed fields stay;
  // hidden and shown again, the window loads the file once more.
  Type(form->editChCnt, "7");
  form->FormShow(form);
  EXPECT_EQ(form->editChCnt->Text(), "7");
  form->Hide();
  form->Show();
  // The typed 7 was not saved by hiding, so loading again brings back the 4 stored on Close.
  EXPECT_EQ(form->editChCnt->Text(), "4");

  const struct {
    const char* file;
    std::function<void(TForm1*)> check;
  } cases[] = {
      {"[General]\r\nTimeIndex=7\r\nPrecision=12\r\n",
       [](TForm1* f) {
         EXPECT_EQ(f->cmbFirstColumn->Text(), "Отсчеты");
         EXPECT_EQ(f->cbPrecision->Text(), "0 -  [3]");
       }},
      {"[General]\r\nTimeIndex=-2\r\n", [](TForm1* f) { EXPECT_EQ(f->cmbFirstColumn->Text(), "Отсчеты"); }},
      {"[General]\r\nDataBits=16\r\nLSB=4\r\nBitNumber=12\r\n",
       [](TForm1* f) {
         EXPECT_EQ(f->editFirstBit->Text(), "4");
         EXPECT_EQ(f->editDataBits->Text(), "12");
         EXPECT_EQ(f->ShiftUpDown->Position(), 4);
       }},
      {nullptr,
       [](TForm1* f) {
         EXPECT_EQ(f->DataSize->Text(), "16 бит");
         EXPECT_EQ(f->editFreq->Text(), "1000");
         EXPECT_EQ(f->editChCnt->Text(), "1");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    delete form;
    form = nullptr;
    fs::remove(config_);
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Create shows the window and loads it. The folder already exists from the Close above.
    if (c.file) std::ofstream(config_, std::ios::binary) << c.file;
    Create();
    c.check(form);
  }
}

TEST_F(ConverterWindow, ChoosingAnInputReadsItsDescription) {
  Create();
  const std::string input = Recording("rec.dat", 1000, 3);
  ChooseInput(input);
  EXPECT_TRUE(Boxes().size() == 1 && Boxes()[0].Kind == "OpenDialog");
  EXPECT_EQ(form->editInputFile->Text(), input);
  EXPECT_EQ(form->editOutputFile->Text(), input + "_converted.txt");
  // The memo lists only used channels, so channel 1 with its gain of 4 is missing, and it shows
  // the stored gain of 0 as it is.
  const std::vector<std::string> memo = {
      "Программа сбора данных: Strommel2",      "Дата и время сбора: 17.12.2026, 04:30:05",
      "Устройство: QSB-1614U",                  "Количество каналов устройства: 4",
      "Количество каналов в файле: 3",          "Входной диапазон (при к.у.=1): 10В",
      "Список каналов: 0 (к.у.=1); 2 (к.у.=0); 3 (к.у.=8); "};
  std::vector<std::string> shown;
  for (int i = 0; i < form->memoInfo->Lines()->Count(); ++i) shown.push_back(form->memoInfo->Lines()->Strings(i));
  EXPECT_EQ(shown, memo);
  EXPECT_EQ(form->editFreq->Text(), "2500,5");
  EXPECT_EQ(form->DataSize->Text(), "16 бит");
  EXPECT_EQ(form->editFirstBit->Text(), "4");
  EXPECT_EQ(form->editDataBits->Text(), "12");
  EXPECT_EQ(form->editChCnt->Text(), "3");
  // Maximum range over the gain of each used channel; a gain of 0 counts as 1.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Диапазон, В", "10", "10", "1,25"}));
  // 1000 frames of 3 channels at 2 bytes are 6000 bytes, or 5.9 KB at 1024 bytes each; 3000
  // samples over 3 channels give 1000 rows.
  EXPECT_EQ(form->lblFileInfo->Caption(),
            "Размер: 5.9 КБ\nКоличество отсчетов: 3 000\nСтрок после конвертации: 1 000");
  EXPECT_EQ(form->lblFileCount->Caption(), "Результат преобразования будет записан в один файл");
  form->cb_SplitFiles->SetChecked(true);
  Type(form->editFileLines, "300");
  // 1000 rows at 300 per file fill three files and leave 100 rows for a fourth.
  EXPECT_EQ(form->lblFileCount->Caption(), "Будет создано файлов: 4");

  // Without a description only a warning: the options stay as typed.
  const std::string bare = Recording("bare.bin", 512, 1, false);
  Type(form->editFirstBit, "2");
  TDialogService::Instance().ClearRecords();
  ChooseInput(bare);
  // The first record is the open dialog itself, the second the warning.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].Text, "Не удалось прочитать информационный файл.\nНеобходимо ввести параметры конвертации вручную.");
  EXPECT_EQ(Boxes()[1].Caption, "Error");
  // The mask 0xF0 picks the icon out of the message box flags, so the button choice does not
  // affect the comparison.
  EXPECT_EQ(Boxes()[1].Flags & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(form->editFirstBit->Text(), "2");
  EXPECT_EQ(form->InputSize(), 1024u);
  // The channel count of 3 from the earlier recording is still in force, so 512 samples make 170
  // full rows and the 2 left over are not counted.
  EXPECT_EQ(form->lblFileInfo->Caption(), "Размер: 1.0 КБ\nКоличество отсчетов: 512\nСтрок после конвертации: 170");
  Png(form, "converter-file-chosen");
}

TEST_F(ConverterWindow, TheJobBlockTakesTheFieldsAtStart) {
  Create();
  const std::string input = Recording("job.dat", 2000, 2);
  ChooseInput(input);
  // The word size is chosen first because choosing it resets the data bits to the whole word; done
  // later, it would replace the 20 typed below.
  Choose(form->DataSize, 2);
  Type(form->editFirstBit, "4");
  Type(form->editDataBits, "20");
  Type(form->editFreq, "4000");
  form->RangeTable->SetCells(1, 2, "2,5");
  Choose(form->cbPoint, 1);
  Choose(form->cmbFirstColumn, 2);
  form->btnConvert->Click();
  // A copy taken right after the click, so it shows the fields as the start read them, whatever
  // the worker does meanwhile.
  const ConversionSettings job = form->Job().Settings();
  EXPECT_EQ(job.wordBits, 32);
  EXPECT_EQ(job.wordBytes, 4);
  EXPECT_EQ(job.firstBit, 4);
  // The shift comes from the word and data widths, 32 - 20 = 12; the first bit of 4 does not enter
  // into it.
  EXPECT_EQ(job.alignShift, 12);
  EXPECT_EQ(job.samplePeriod, 1.0 / 4000);
  EXPECT_TRUE(job.pointSeparator);
  EXPECT_EQ(job.channelCount, 2u);
  EXPECT_EQ(job.channelRange[0], 10.0);
  // Table row 2 belongs to the second channel, so the "2,5" typed there lands at index 1, read
  // with the decimal comma.
  EXPECT_EQ(job.channelRange[1], 2.5);
  EXPECT_EQ(job.firstColumnKind, 2u);
  EXPECT_EQ(job.firstColumnTitle, "Время, мс");
  EXPECT_EQ(job.inputFileName, input);
  EXPECT_EQ(job.outputFileName, input + "_converted.txt");
  EXPECT_TRUE(WaitIdle());
}

TEST_F(ConverterWindow, AFieldThatDoesNotReadLeavesTheWindowIdle) {
  Create();
  const std::string input = Recording("fields.dat", 100, 2);
  ChooseInput(input);
  TDialogService::Instance().ClearRecords();
  // Four of the cases bypass the change handlers with Force, since typing such texts would be
  // corrected on the spot; the range table is set directly. What is tested is therefore the check
  // made at the start of a conversion.
  const struct {
    std::function<void(TForm1*)> spoil;
    const char* text;
  } cases[] = {
      {[](TForm1* f) { Force(f->editChCnt, "два"); }, "В поле \"Количество каналов\" должно быть введено целое число."},
      {[](TForm1* f) { Force(f->editFreq, "1.000.0"); },
       "В поле \"Частота дискретизации\" должно быть введено число с плавающей точкой,\n"
       "целая и дробная части должны быть отделены запятой."},
      {[](TForm1* f) { Force(f->editDataBits, ""); }, "В поле \"Биты\" должно быть введено целое число."},
      {[](TForm1* f) { Force(f->editFirstBit, "1,5"); },
       "В поле \"Первый значащий бит\" должно быть введено целое число."},
      {[](TForm1* f) { f->RangeTable->SetCells(1, 2, "десять"); },
       "В поле \"Входной диапазон\" должно быть введено число с плавающей точкой,\n"
       "целая и дробная части должны быть отделены запятой."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    delete form;
    form = nullptr;
    Create();
    ChooseInput(input);
    TDialogService::Instance().ClearRecords();
    c.spoil(form);
    form->btnConvert->Click();
    // Exactly one message: the start stops at the field that does not read. The checks below show
    // that no worker, timer or running flag was left behind.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, c.text);
    EXPECT_EQ(Boxes()[0].Caption, Application->Title());
    EXPECT_EQ(form->btnConvert->Caption(), "Конвертировать");
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_FALSE(form->Worker().IsRecorded());
    EXPECT_FALSE(form->Job().running.load());
  }
}

TEST_F(ConverterWindow, AConversionWritesWhatTheEngineWrites) {
  Create();
  const std::string input = Recording("small.dat", 1500, 3);
  ChooseInput(input);
  TDialogService::Instance().ClearRecords();
  form->cb_SplitFiles->SetChecked(true);
  Type(form->editFileLines, "1000");
  form->btnConvert->Click();
  EXPECT_EQ(form->btnConvert->Caption(), "Остановить");
  // No messages have been handled since the click, so the timer has not ticked and the panels
  // still show the starting state.
  EXPECT_EQ(Panels(), (std::vector<std::string>{"Инициализация", "", "", "", ""}));
  EXPECT_TRUE(form->Timer1->Enabled());
  // The settings are copied while they describe this run, then reused below with another output
  // name, so the engine called directly works from exactly the same values.
  ConversionSettings expected = form->Job().Settings();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Panels(), (std::vector<std::string>{"Конвертация завершена", "", "", "", ""}));
  EXPECT_EQ(form->btnConvert->Caption(), "Конвертировать");
  EXPECT_FALSE(form->Timer1->Enabled());
  EXPECT_FALSE(form->Worker().IsRecorded());
  EXPECT_TRUE(Boxes().empty());

  expected.outputFileName = dir_ + "/data/engine.txt";
  StopEvent stop;
  ASSERT_EQ(Convert(expected, stop).status, ConversionStatus::Finished);
  // 1500 rows at 1000 per file give two files, numbered 0 and 1, with 1000 and 500 rows. Each must
  // begin with its own heading line, and the check after the loop makes sure no third one appears.
  for (int file = 0; file < 2; ++file) {
    const std::string written = ReadFile(SplitFileName(input + "_converted.txt", file));
    EXPECT_EQ(written, ReadFile(SplitFileName(expected.outputFileName, file))) << file;
    EXPECT_EQ(written.rfind("Отсчеты;Канал 0, В;Канал 1, В;Канал 2, В;\r\n", 0), 0u) << file;
  }
  EXPECT_FALSE(fs::exists(SplitFileName(input + "_converted.txt", 2)));
}

TEST_F(ConverterWindow, TheProgressAsTheTimerShowsIt) {
  Create();
  const std::string input = Recording("progress.dat", 30000, 1);
  ChooseInput(input);
  form->cb_SplitFiles->SetChecked(true);
  Type(form->editFileLines, "10000");
  // A reference, not a copy: values written here are what the timer handler reads. No worker is
  // started in this test, so nothing else changes them.
  ConvertationParameters& job = form->Job();
  // The job block as a running worker publishes it.
  job.running = true;
  job.progressPercent = 42;
  job.rowsDone = 12600;
  job.fileIndex = 1;
  job.remainingSeconds = 75.4;
  form->Timer1Timer(form->Timer1);
  // 30000 rows at 10000 per file make 3 files, and 75.4 seconds are shown as whole minutes and
  // seconds, 01:15.
  EXPECT_EQ(Panels(), (std::vector<std::string>{"Конвертация", "Строки: [12 600/30 000]", "Файлы: [1/3]",
                                                 "Примерное время: 01:15", "42%"}));
  EXPECT_EQ(form->ProgressBar->Position(), 42);
  job.remainingSeconds = 3 * 3600 + 62;
  form->Timer1Timer(form->Timer1);
  // 10862 seconds are 3 hours, 1 minute and 2 seconds; from an hour upwards the display changes to
  // three parts divided by points.
  EXPECT_EQ(Panel(3), "Примерное время: 03.01.02");
  Png(form, "converter-converting");
  job.running = false;
  form->Timer1Timer(form->Timer1);
  // A tick that finds the job no longer running ends the display: the panels other than the first
  // are emptied, and the bar and row counter return to 0 for the next start.
  EXPECT_EQ(Panels(), (std::vector<std::string>{"Конвертация завершена", "", "", "", ""}));
  EXPECT_EQ(form->ProgressBar->Position(), 0);
  EXPECT_EQ(job.rowsDone.load(), 0u);
}

TEST_F(ConverterWindow, StoppedFailedAndClosedConversions) {
  Create();
  // Large enough that the worker is still at work when it is stopped.
  const std::string input = Recording("large.dat", 1 << 20, 2);
  ChooseInput(input);
  TDialogService::Instance().ClearRecords();
  const std::string output = input + "_converted.txt";

  form->btnConvert->Click();
  form->btnConvert->Click();  // "Остановить"
  EXPECT_EQ(Panels(), (std::vector<std::string>{"Конвертация прервана", "", "", "", ""}));
  EXPECT_EQ(form->btnConvert->Caption(), "Конвертировать");
  EXPECT_FALSE(form->Timer1->Enabled());
  EXPECT_FALSE(form->Worker().IsRecorded());
  EXPECT_EQ(form->Worker().Outcome().status, ConversionStatus::Stopped);
  // Delivers whatever the worker may have posted, so a late message box would show up in the next
  // check. A stop by the user must not produce one.
  Application->ProcessMessages();
  EXPECT_TRUE(Boxes().empty());

  // An output in a folder that cannot be written: the engine's message.
  Type(form->editOutputFile, input + "/out.txt");
  form->btnConvert->Click();
  ASSERT_TRUE(WaitIdle());
  // The failure text may arrive after the job has ended, so messages are handled until a box
  // appears, for 5 seconds at most.
  ASSERT_TRUE(Application->ProcessMessagesUntil([] { return !Boxes().empty(); }, 5000));
  EXPECT_EQ(Boxes()[0].Text, FailureOutcome(ConversionFailure::OutputOpen).message);
  EXPECT_EQ(Boxes()[0].Caption, "Ошибка");
  EXPECT_EQ(Boxes()[0].Flags & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(Panel(0), "Конвертация прервана");

  // Closing stops the worker and waits for it: the output ends at a whole row.
  Type(form->editOutputFile, output);
  form->btnConvert->Click();
  form->Close();
  EXPECT_FALSE(form->Worker().IsRecorded());
  EXPECT_EQ(form->Worker().Outcome().status, ConversionStatus::Stopped);
  const std::string written = ReadFile(output);
  ASSERT_GE(written.size(), 2u);
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
  EXPECT_LT(written.size(), fs::file_size(input) * 8);
  EXPECT_TRUE(fs::exists(config_));
  Application->ProcessMessages();
  // The one box is the failed output from above; neither the stop nor the close added another.
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(ConverterWindow, AWorkerThatDoesNotEndInTimeKeepsNewStartsRefusedUntilItEnds) {
  // The stop wait is cut to 200 ms so that it runs out quickly in this test, where the worker is
  // held on purpose.
  Create(200);
  const std::string input = Recording("held.dat", 100, 2);
  ChooseInput(input);
  TDialogService::Instance().ClearRecords();
  // An output that nobody reads yet: the worker waits in its opening.
  const std::string fifo = dir_ + "/data/pipe.txt";
  // Opening a named pipe for writing blocks until someone opens it for reading, which holds the
  // worker at a known point for as long as the test needs.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Type(form->editOutputFile, fifo);
  form->btnConvert->Click();
  form->btnConvert->Click();  // "Остановить": the wait ends, the worker does not
  EXPECT_EQ(Panel(0), "Конвертация прервана");
  EXPECT_EQ(form->btnConvert->Caption(), "Конвертировать");
  EXPECT_FALSE(form->Job().running.load());
  // The window already counts as idle, but the thread still exists, so the worker stays recorded.
  // This record is what makes the next start refuse instead of running two workers over one job
  // block.
  EXPECT_TRUE(form->Worker().IsRecorded());

  // A start while it hangs: refused at once, with no second wait on the
  // main thread; the window stays idle.
  const std::string output = input + "_converted.txt";
  Type(form->editOutputFile, output);
  // Tried twice to show that a refusal changes nothing: the second click meets the same state and
  // gets the same answer, and no output file is created.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    TDialogService::Instance().ClearRecords();
    form->btnConvert->Click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text,
              "Прерванная конвертация ещё не завершилась.\nНовую конвертацию можно начать, когда она завершится.");
    EXPECT_EQ(Boxes()[0].Caption, "Ошибка");
    EXPECT_EQ(Boxes()[0].Flags & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(form->btnConvert->Caption(), "Конвертировать");
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_FALSE(form->Job().running.load());
    EXPECT_EQ(Panel(0), "Конвертация прервана");
    EXPECT_FALSE(fs::exists(output));
  }

  // Once it can go on it stops at its first word; the next start joins it.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(form->Worker().WaitFinished(30000));
  EXPECT_EQ(form->Worker().Outcome().status, ConversionStatus::Stopped);
  // Finishing alone does not clear the record; the thread still has to be joined, which the next
  // start does.
  EXPECT_TRUE(form->Worker().IsRecorded());
  TDialogService::Instance().ClearRecords();
  form->btnConvert->Click();
  EXPECT_EQ(form->btnConvert->Caption(), "Остановить");
  ASSERT_TRUE(WaitIdle());
  ::close(reader);
  EXPECT_EQ(Panel(0), "Конвертация завершена");
  EXPECT_FALSE(form->Worker().IsRecorded());
  Application->ProcessMessages();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadFile(output).rfind("Отсчеты;Канал 0, В;Канал 1, В;\r\n", 0), 0u);
}

// "Остановить" clicked after the worker has finished but before the timer has
// seen it: nothing starts and the finished output stays whole.
TEST_F(ConverterWindow, StopClickedJustAfterTheEndNeverStartsAgain) {
  Create();
  const std::string input = Recording("small.dat", 500, 2);
  ChooseInput(input);
  TDialogService::Instance().ClearRecords();
  const std::string output = input + "_converted.txt";
  form->btnConvert->Click();
  ASSERT_EQ(form->btnConvert->Caption(), "Остановить");
  // No message is handled meanwhile, so the timer cannot see the end.
  ASSERT_TRUE(form->Worker().WaitFinished(60000));
  EXPECT_FALSE(form->Job().running.load());
  const std::string whole = ReadFile(output);
  // More than 10 bytes for each of the 500 rows, so a file with just its heading would not pass as
  // whole.
  ASSERT_GT(whole.size(), 500u * 10);

  // The caption still says stop although the job has ended. The click must follow the caption;
  // going by the running flag would start a new conversion over the finished output.
  form->btnConvert->Click();
  EXPECT_EQ(form->btnConvert->Caption(), "Конвертировать");
  EXPECT_FALSE(form->Job().running.load());
  EXPECT_FALSE(form->Worker().IsRecorded());
  EXPECT_FALSE(form->Timer1->Enabled());
  EXPECT_EQ(Panels(), (std::vector<std::string>{"Конвертация завершена", "", "", "", ""}));
  // The condition is never met, so this simply handles messages for a full second, longer than the
  // timer's 750 ms interval.
  Application->ProcessMessagesUntil([] { return false; }, 1000);  // the timer would tick now
  EXPECT_EQ(form->btnConvert->Caption(), "Конвертировать");
  EXPECT_EQ(ReadFile(output), whole);
  EXPECT_TRUE(Boxes().empty());

  // The button then starts again as its caption says.
  form->btnConvert->Click();
  EXPECT_EQ(form->btnConvert->Caption(), "Остановить");
  ASSERT_TRUE(WaitIdle());
  // The same input and fields must give the same bytes, so comparing with the first output also
  // shows that the restart ran to its end.
  EXPECT_EQ(ReadFile(output), whole);
}

TEST_F(ConverterWindow, TheAboutBox) {
  Create();
  std::string name, png;
  std::vector<std::string> lines;
  // A modal window would hold up the test, so the handler must be in place before the menu click.
  // It runs while the box is open, copies out what is checked later, and closes it through its own
  // button.
  TDialogService::Instance().SetModalHandler([&](TForm* shown) {
    auto* about = dynamic_cast<TAbout*>(shown);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->Caption(), "О программе");
    name = about->lblName->Caption();
    for (int i = 0; i < about->memoInfo->Lines()->Count(); ++i) lines.push_back(about->memoInfo->Lines()->Strings(i));
    png = Png(about, "converter-about");
    about->btnClose->Click();
  });
  form->N5->Click();
  EXPECT_EQ(name, std::string("ConverterNX ") + QOR_SUITE_VERSION);
  EXPECT_EQ(lines, (std::vector<std::string>{"Программа для конвертирования бинарных файлов.", "",
                                             std::string("Последние обновления: ") + QOR_CONVERTER_UPDATE_ADDRESS}));
  EXPECT_FALSE(png.empty());
}

TEST_F(ConverterWindow, WithoutTheSettingsLibraryTheProgramEnds) {
  // Removing the library's registry key must come before Create, because the form looks for the
  // library while it is being built.
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\QorSimpleConfig"),
            ERROR_SUCCESS);
  Create();
  EXPECT_TRUE(form->StartupFailed());
  EXPECT_TRUE(terminated_);
  EXPECT_FALSE(form->Visible());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Не удалось загрузить библиотеку QorSettings.dll");
  EXPECT_EQ(Boxes()[0].Caption, "ConverterNX");
  EXPECT_EQ(Boxes()[0].Flags & 0xF0u, static_cast<UINT>(MB_ICONERROR));
  form->Close();
  // A window that failed to start must not write a configuration on Close, or design values could
  // replace a user's saved ones.
  EXPECT_FALSE(fs::exists(config_));
}
