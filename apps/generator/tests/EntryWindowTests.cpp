// The generator's entry on the window: typed keys through the main thread's
// hooks, the wheel, the pictures, the parameter choices and the slider; the
// signal choice, the file playback and the menus.
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include "apps/generator/logic/FilePlayback.h"
#include "apps/generator/tests/FormsTestSupport.h"
#include "apps/generator/tests/GeneratorWindowFixture.h"
#include "boards/SimCallLog.h"
#include "platform/vcl/WinUser.h"

namespace generator {
namespace {

// Drives the generator's main form, with its additional window beside it, and checks the digit
// row, the stored settings and the calls logged by the simulated board. Where a test needs a
// configuration it writes it before CreateWindows, then acts through key, wheel and mouse events
// or by calling the form's handlers directly. Dialog answers are queued before the click that
// opens the dialogs, because the click runs through them before it returns. The helpers read the
// row as one string, send the input events and pick calls out of the log, which a test deletes
// when it wants to count from a given moment.
class GeneratorEntry : public GeneratorWindow {
 public:
  // Joins the sign, the five digits and the exponent without the decimal point, which stands after
  // the third digit: 000.05 reads "00005e0" and -1.05 reads "-00105e0".
  std::string Row() {
    std::string row = form->LMinus->Visible() ? "-" : "";
    for (int k = 1; k <= 5; ++k) row += form->DigitField(k)->Text();
    return row + "e" + form->NumPower->Text();
  }
  void Activate(TForm* window) {
    window->Show();
    QApplication::setActiveWindow(window->Widget());
    // A failed ASSERT leaves only this helper, so the calling test would still go on with its next
    // line.
    ASSERT_EQ(GetActiveWindow(), window->Handle());
  }
  void Type(TWinControl* target, Qt::Key key) { QTest::keyClick(target->Widget(), key); }
  // A delta of 120 is one notch of an ordinary wheel. sendEvent delivers the event before it
  // returns, so the row can be compared right after the call.
  void Wheel(TWinControl* target, int delta) {
    QPoint local(5, 5), global = target->Widget()->mapToGlobal(local);
    QWheelEvent wheel(local, global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(target->Widget(), &wheel);
  }
  // Reads the log again on each call and keeps the records in log order, so back() on the result
  // is the latest call of that name.
  std::vector<simboard::CallRecord> Calls(const std::string& name) {
    std::vector<simboard::CallRecord> out;
    for (simboard::CallRecord& r : simboard::ReadCallLog(log_)) {
      if (r.call == name) out.push_back(std::move(r));
    }
    return out;
  }
  // Writes each word as two bytes in the machine's own order. The stream closes when the function
  // returns, so the file is complete before the caller hands its path on.
  std::string WriteFile(const std::string& name, const std::vector<std::int16_t>& words) {
    const std::string path = root_ + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 2));
    return path;
  }
};

TEST_F(GeneratorEntry, TypedKeysReachTheRowThroughTheHook) {
  Config("SignalType=1\r\nFrequency=1000\r\n");
  CreateWindows();
  Activate(form);
  form->IsFreqChooseClick();
  ASSERT_EQ(form->FocusedDigit(), 1);
  // Each key is sent to Num1 although the focus moves on after every digit. The row still fills as
  // 12345, so the digit that takes a key is chosen by the form's focus and not by the widget that
  // got the event.
  for (Qt::Key k : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5}) Type(form->Num1, k);
  EXPECT_EQ(Row().substr(0, 6), "12345e");
  // Position 6 is the exponent, which follows the five digits; typing it below brings the focus
  // round to digit 1.
  EXPECT_EQ(form->FocusedDigit(), 6);
  Type(form->NumPower, Qt::Key_2);
  EXPECT_EQ(Row(), "12345e2");
  EXPECT_EQ(form->FocusedDigit(), 1);
  // The row 12345e2 stands for 123.45 times 10 to the power 2, which is 12345.
  EXPECT_DOUBLE_EQ(form->settings.Frequency, 12345);
  // Backspace gives the field its slot back.
  Type(form->Num1, Qt::Key_7);
  EXPECT_EQ(Row(), "72345e2");
  // The 7 had moved the focus to digit 2, so the first Backspace only steps back to digit 1. The
  // second one, in Num1 itself, brings back the 1 that stood there before the 7.
  Type(form->Num2, Qt::Key_Backspace);
  EXPECT_EQ(form->FocusedDigit(), 1);
  Type(form->Num1, Qt::Key_Backspace);
  EXPECT_EQ(form->Num1->Text(), "1");
  for (Qt::Key k : {Qt::Key_1, Qt::Key_2}) Type(form->Num1, k);
  form->DigitField(3)->SetFocus();
  EXPECT_EQ(Row(), "12345e2");

  // A key that is not an entry key leaves the field as it was.
  form->DigitField(3)->SetFocus();
  Type(form->Num3, Qt::Key_A);
  EXPECT_EQ(form->Num3->Text(), "3");

  // With another window active the keys are not taken.
  Activate(additional);
  // The 9 goes to a control of the additional window while that window is active, so the main
  // form's row must not change.
  Type(additional->ParamList, Qt::Key_9);
  EXPECT_EQ(Row(), "12345e2");

  // The wheel over a digit, the exponent and the slider.
  Activate(form);
  // One notch up raises the digit under the pointer, here the second. Over the slider a notch
  // moves the last digit, so 133.45 becomes 133.46.
  Wheel(form->Num2, 120);
  EXPECT_EQ(Row(), "13345e2");
  Wheel(form->NumPower, -120);
  EXPECT_EQ(Row(), "13345e1");
  Wheel(form->Bar, 120);
  EXPECT_EQ(Row(), "13346e1");
}

TEST_F(GeneratorEntry, PicturesStepAndRepeatUntilTheButtonIsReleased) {
  Config("SignalType=1\r\nAmplitude=1\r\n");
  CreateWindows();
  form->Show();
  // The offset typed as 000.05: its units digit stepped down passes zero.
  form->IsAdditionalChooseClick();
  ASSERT_EQ(form->selectedParameter, kParamAdditional);
  form->KeypadCommand(11);
  for (int code : {10, 10, 10, 10, 5}) form->KeypadCommand(code);
  EXPECT_EQ(Row(), "00005e0");
  // The step changes the digit and the sign but keeps the fraction: 000.05 becomes -001.05, not
  // the -0.95 that plain subtraction of 1 would give.
  QTest::mousePress(form->Num3Down->Widget(), Qt::LeftButton, {}, QPoint(5, 3));
  EXPECT_EQ(Row(), "-00105e0");
  EXPECT_DOUBLE_EQ(additional->GetValue(kParamAdditional), -1.05);
  // The release has to come before the next press, since a picture held down goes on stepping.
  QTest::mouseRelease(form->Num3Down->Widget(), Qt::LeftButton, {}, QPoint(5, 3));
  // The exponent held down runs to its lowest value, then stops.
  QTest::mousePress(form->NumPowerDown->Widget(), Qt::LeftButton, {}, QPoint(5, 3));
  ASSERT_TRUE(Pump([this] { return form->NumPower->Text() == "-9"; }, 8000));
  QTest::mouseRelease(form->NumPowerDown->Widget(), Qt::LeftButton, {}, QPoint(5, 3));
  // Leaves time for a step that might still come after the release; the exponent must stay at its
  // lowest value.
  PumpFor(400);
  EXPECT_EQ(form->NumPower->Text(), "-9");
}

TEST_F(GeneratorEntry, ChoicesSetLimitsUnitsKeypadAndSlider) {
  Config("SignalType=2\r\nAmplitude=1\r\nFrequency=1000\r\nDuration=0.0001\r\n");
  CreateWindows();
  std::array<std::string, 3> captions;
  form->Form2 = additional;  // any window: the keypad's captions are asked for
  form->setKeypadCaptions = [&](const std::array<std::string, 3>& c) { captions = c; };
  struct Case {
    std::function<void()> choose;
    int parameter;
    const char* unit;
    std::array<std::string, 3> keys;
    bool sliderVisible;
  } cases[] = {
      {[this] { form->IsFreqChooseClick(); }, 1, "Гц", {"Гц", "кГц", "МГц"}, false},
      {[this] { form->IsPerChooseClick(); }, 2, "с", {"с", "мс", "мкс"}, false},
      {[this] { form->IsAdditionalChooseClick(); }, 6, "В", {"В", "мВ", "мкВ"}, true},
      {[this] { form->IsDurChooseClick(); }, 3, "с", {"с", "мс", "мкс"}, true},
      {[this] { form->IsAmpChooseClick(); }, 0, "В", {"В", "мВ", "мкВ"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    c.choose();
    EXPECT_EQ(form->selectedParameter, c.parameter);
    EXPECT_EQ(form->UnitName->Caption(), c.unit);
    EXPECT_EQ(captions, c.keys);
    EXPECT_EQ(form->GetUnitTexts(), c.keys);
    EXPECT_EQ(form->Bar->Visible(), c.sliderVisible);
    // The offset is the one choice in the table with a linear slider; the other four have
    // parameter numbers below kParamAdditional and use the logarithmic scale.
    EXPECT_EQ(form->digitRow->slider.logScale, c.parameter < kParamAdditional);
  }
  // The block choices show whole numbers; the point comes back after them.
  EXPECT_TRUE(form->Zpt3->Visible());
  form->BlockStartClick();
  EXPECT_FALSE(form->Zpt1->Visible() || form->Zpt2->Visible() || form->Zpt3->Visible() || form->Zpt4->Visible());
  // No file is loaded in this test, so both ends of the block's slider read 0.
  EXPECT_EQ(form->MinBar->Caption(), "0");
  EXPECT_EQ(form->MaxBar->Caption(), "0");
  form->IsFreqChooseClick();
  EXPECT_TRUE(form->Zpt3->Visible());

  // The slider: the amplitude's logarithmic scale, the bar's ends and the
  // margins of a click.
  form->IsAmpChooseClick();
  const double max = form->limits.current.AmpMax;
  form->Bar->SetPosition(100);
  form->BarChange1();
  // Position p of 200 gives max * (1.03^p - 1) / (1.03^200 - 1). At 100 that is 18.22 / 368.36, so
  // the middle of the bar is only about 4.9 % of the maximum.
  EXPECT_NEAR(form->settings.Amplitude, max * (std::pow(1.03, 100) - 1) / (std::pow(1.03, 200) - 1), 1e-3);
  form->MaxBarClick();
  EXPECT_EQ(form->settings.Amplitude, max);
  form->IsAdditionalChooseClick();
  form->Show();
  // Both clicks lie in the left margin and must give the lowest offset exactly. Going to the
  // maximum before each click makes sure that the second one cannot pass on the value left by the
  // first.
  for (int x : {5, 12}) {
    form->MaxBarClick();
    QTest::mousePress(form->Bar->Widget(), Qt::LeftButton, {}, QPoint(x, 5));
    QTest::mouseRelease(form->Bar->Widget(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(additional->GetValue(kParamAdditional), -2 * form->deviceInfo.amplitudeAtLoad) << x;
  }
}

TEST_F(GeneratorEntry, SlashWalksTheEnabledChoices) {
  Config("SignalType=0\r\n");
  CreateWindows();
  additional->Show();
  EXPECT_TRUE(form->IsAmpChoose->Checked());
  // Signal 0 has frequency, period and duration disabled, so the walk goes from the amplitude
  // straight to the offset and then round to the amplitude again.
  form->SelectNextParameter();
  EXPECT_TRUE(form->IsAdditionalChoose->Checked());
  EXPECT_EQ(form->selectedParameter, kParamAdditional);
  form->SelectNextParameter();
  EXPECT_TRUE(form->IsAmpChoose->Checked());
  EXPECT_EQ(form->selectedParameter, kParamAmplitude);
}

TEST_F(GeneratorEntry, SignalLayouts) {
  Config("SignalType=1\r\nSinQuality=2\r\nImpulseQuality=1\r\n");
  CreateWindows();
  // The order of the rows matters for the mode: signal 0 keeps the mode of the signal before it,
  // so it expects 1 after signal 2 and 3 after signal 6.
  struct Case {
    int signal;
    bool frequency, duration;
    std::uint32_t mode;
  } cases[] = {
      {2, true, true, 1}, {0, false, false, 1}, {1, true, false, 2}, {6, true, false, 3}, {0, false, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    // A marker text, so that the "0" expected below must have been written by this change of
    // signal and not be left from the row before.
    form->FreqRez->SetCaption("x");
    form->SignalButton->SetItemIndex(c.signal);
    form->SignalButtonChange();
    EXPECT_EQ(form->FreqRez->Caption(), "0");
    EXPECT_EQ(form->settings.SignalType, c.signal);
    EXPECT_EQ(form->IsFreqChoose->Enabled(), c.frequency);
    EXPECT_EQ(form->IsPerChoose->Enabled(), c.frequency);
    EXPECT_EQ(form->IsDurChoose->Enabled(), c.duration);
    EXPECT_EQ(form->FreqMain->Visible(), c.frequency);
    EXPECT_EQ(form->DurMain->Visible(), c.duration);
    EXPECT_TRUE(form->IsAmpChoose->Checked());
    EXPECT_FALSE(form->BlockStart->Visible());
    EXPECT_EQ(form->Bevel1->Height(), form->Bevel2->Height());
    EXPECT_TRUE(form->N4->Enabled());
    EXPECT_FALSE(form->N18->Enabled());
    EXPECT_EQ(form->generationMode, c.mode);
    const std::string item = form->SignalButton->Items()->Strings(c.signal);
    // fromStdString decodes UTF-8, so the size counts characters; item.size() would count bytes
    // and differ for Cyrillic text.
    EXPECT_EQ(QString::fromStdString(item).size(), 19) << item;
  }
  // The file signal: its own layout; while the output runs without a file
  // it stops the output.
  form->StartButtonClick(form->StartButton);
  ASSERT_TRUE(form->outputRunning);
  ASSERT_TRUE(TransferEnded());
  // The output is running at this point and no file has been loaded, so choosing the file signal
  // has to stop it and reset the button's caption.
  form->SignalButton->SetItemIndex(kSignalFile);
  form->SignalButtonChange();
  EXPECT_FALSE(form->outputRunning);
  EXPECT_EQ(form->StartButton->Caption(), "Старт");
  EXPECT_FALSE(form->IsPerChoose->Visible());
  EXPECT_TRUE(form->BlockStart->Visible());
  EXPECT_TRUE(form->StartBlockMain->Visible());
  EXPECT_LT(form->Bevel1->Height(), form->Bevel2->Height());
  EXPECT_FALSE(form->N4->Enabled());
  EXPECT_EQ(form->N18->Enabled(), form->viewAvailable);
  EXPECT_EQ(form->IsFreqChoose->Caption(), "ЧД");
  form->SignalButton->SetItemIndex(kSignalSine);
  form->SignalButtonChange();
  EXPECT_EQ(form->IsFreqChoose->Caption(), "Частота");
}

TEST_F(GeneratorEntry, PlaysAFileBlockAfterItsSettingsAreAccepted) {
  Config("SignalType=7\r\nNullBits=1\r\nNonSigned=0\r\nBlockStart=5\r\nBlockSize=600\r\n");
  CreateWindows();
  std::vector<std::int16_t> words(1000);
  // The values run from -4000 to 8987, inside 16 bits. As 13 is odd, the two low bits change from
  // word to word, which lets the hash below show whether they were cleared.
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::int16_t>(i * 13 - 4000);
  const std::string path = WriteFile("signal.dat", words);
  form->Show();
  // Start without a file: the question, then the file, then its settings.
  TDialogService::Instance().PushAnswer(IDYES);
  TDialogAnswer file(IDOK);
  file.FileName = path;
  TDialogService::Instance().PushAnswer(file);
  // Starts an empty log, so the counts of Init and GetData below cover this Start alone.
  std::filesystem::remove(log_);
  form->StartButtonClick(form->StartButton);
  ASSERT_TRUE(form->fileLoaded);
  EXPECT_TRUE(form->startAfterLoad);
  EXPECT_FALSE(form->Visible()) << "hidden while the file's settings are asked for";
  EXPECT_EQ(form->StartButton->Caption(), "Стоп");
  EXPECT_TRUE(Calls("GetData").empty());
  form->FinishFileSettings(true);
  EXPECT_TRUE(form->Visible());
  // The kept block start stays; accepted, the block runs from it to the
  // file's end.
  EXPECT_EQ(form->settings.BlockStart, 5);
  // From word 5 on, 995 of the 1000 words are left, and the size is rounded down to an even 994.
  // The configured 600 is not kept.
  EXPECT_EQ(form->settings.BlockSize, 994);
  EXPECT_EQ(form->SizeBlockMain->Caption(), "994");
  ASSERT_TRUE(TransferEnded());
  EXPECT_TRUE(Boxes().size() == 2) << BoxTexts();
  const auto inits = Calls("Init");
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].Real("frequency"), form->settings.FrequencyD);
  EXPECT_EQ(inits[0].Number("attenuator"), static_cast<std::uint64_t>(form->fileAttenuatorIndex));
  const auto data = Calls("GetData");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].Field("mode"), "0x0");
  std::vector<std::int16_t> block(994);
  FileConversion conversion = FileConversionOf(form->settings, additional->GetValue(kParamAdditional),
                                               form->deviceInfo);
  // Builds the expected block from the words in memory, starting at word 5 and without the
  // preview's shift, so the hash covers the start, the length and the conversion together.
  ConvertFileBlock(words.data() + 5, block.data(), block.size(), false, conversion);
  EXPECT_EQ(data[0].Field("hash"), simboard::HashText(simboard::HashSamples(block.data(), block.size())));
  EXPECT_FALSE(form->presencePollAllowed);
  // With the log deleted while the output runs, a single IS_PRESENT from the timer would show up;
  // none may be sent while presencePollAllowed is false.
  std::filesystem::remove(log_);
  form->PresenceTimerProc();
  EXPECT_TRUE(CallsWith("IS_PRESENT").empty());
  form->StartButtonClick(form->StartButton);

  // Without the two low bits cleared the block keeps them.
  form->settings.NullBits = false;
  // The file is still loaded, so this Start plays at once and no dialog answers are queued for it.
  form->StartButtonClick(form->StartButton);
  ASSERT_TRUE(TransferEnded());
  EXPECT_EQ(Calls("GetData").back().Field("mode"), "0x10000");
  form->StartButtonClick(form->StartButton);

  // Cancelled after a Start press: "Стоп" without output.
  TearDown();
  SetUp();
  Config("SignalType=7\r\n");
  CreateWindows();
  // The fixture was set up anew, so the file is written again under the current root_ and the
  // stored answer gets the new path.
  file.FileName = WriteFile("signal.dat", words);
  TDialogService::Instance().PushAnswer(IDYES);
  TDialogService::Instance().PushAnswer(file);
  form->StartButtonClick(form->StartButton);
  form->FinishFileSettings(false);
  EXPECT_EQ(form->StartButton->Caption(), "Стоп");
  // Gives an output that starts late the chance to reach the log before it is checked for being
  // empty.
  PumpFor(200);
  EXPECT_TRUE(Calls("GetData").empty());
  form->StartButtonClick(form->StartButton);
  EXPECT_EQ(form->StartButton->Caption(), "Старт");
}

TEST_F(GeneratorEntry, FlashMenuSaysNothingWasDone) {
  CreateWindows();
  struct Case {
    std::function<void()> click;
    const char* question;
    const char* told;
  } cases[] = {
      {[this] { form->N16Click(); }, "Вы действительно хотите записать во флэш?", "Запись не выполнена"},
      {[this] { form->N17Click(); }, "Вы действительно хотите стереть флэш?", "Ошибка при стирании."},
  };
  // Each command is clicked twice. After No there is just the question; after Yes a second box
  // reports the failure. Clearing the records before each click makes the counts start from zero.
  for (const Case& c : cases) {
    TDialogService::Instance().ClearRecords();
    TDialogService::Instance().PushAnswer(IDNO);
    c.click();
    ASSERT_EQ(Boxes().size(), 1u) << BoxTexts();
    TDialogService::Instance().ClearRecords();
    TDialogService::Instance().PushAnswer(IDYES);
    c.click();
    ASSERT_EQ(Boxes().size(), 2u) << BoxTexts();
    EXPECT_EQ(Boxes()[0].Text, c.question);
    EXPECT_EQ(Boxes()[1].Text, c.told);
  }
  // Opening the flash menu with the board there disables erasing before it can be chosen.
  form->Show();
  Application->ProcessMessages();
  // The direct N17Click calls above do not depend on the item's enabled state, while a script step
  // goes through the menu. Opening that menu disables the item, so the step is refused with its
  // number and the item's name.
  EXPECT_EQ(Steps("choose Form1.N15 Стереть\n"),
            "run script steps:1: choose Form1.N15 Стереть: N15: the item Стереть is disabled");
  EXPECT_FALSE(form->N17->Enabled());
}

}  // namespace
}  // namespace generator
