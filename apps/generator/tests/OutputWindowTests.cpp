// The generator's output on the simulated boards (start, stop, transfer,
// restart, single shot) and the additional parameters window.
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "apps/generator/logic/OutputRequest.h"
#include "apps/generator/tests/GeneratorWindowFixture.h"
#include "boards/SimCallLog.h"
#include "platform/vcl/WinUser.h"
#include "sdk/QorKPXData.h"

namespace generator {
namespace {

// Presses the start button on simulated boards and reads the board's call log to see which calls
// were made, in what order and with what arguments. A test writes the settings, creates both
// windows, clears the log of start-up calls and only then presses; the transfer runs on its own
// thread, so TransferEnded comes before the log is judged. The remaining tests work the additional
// parameters window, which shares its settings with the main form.
class GeneratorOutput : public GeneratorWindow {
 public:
  // Reads the log file anew on each call, so it also serves as a polling condition. An empty name
  // lets every record through.
  std::vector<simboard::CallRecord> Calls(const std::string& name = {}) {
    std::vector<simboard::CallRecord> out;
    for (simboard::CallRecord& r : simboard::ReadCallLog(log_)) {
      if (name.empty() || r.call == name) out.push_back(std::move(r));
    }
    return out;
  }
  // Keeps only the four calls that make up an output, so that presence queries, which come at
  // their own times, cannot disturb the comparisons of order.
  std::vector<std::string> CallNames() {
    std::vector<std::string> out;
    for (const simboard::CallRecord& r : Calls()) {
      if (r.call == "Init" || r.call == "GetData" || r.call == "Start" || r.call == "Stop") out.push_back(r.call);
    }
    return out;
  }
  // Forgets the calls made so far.
  void ClearCalls() { std::ofstream(log_, std::ios::trunc); }
  // The same handler starts and stops: what a press does depends on whether the output is running.
  void Press() { form->StartButtonClick(form->StartButton); }
  // A failed assertion here leaves only this helper; the calling test goes on, though it is marked
  // as failed.
  void SavePicture(TForm* window, const std::string& name) {
    ASSERT_TRUE(window->SaveToPng(root_ + "/" + name));
    if (const char* keep = std::getenv("QOR_KEEP_PICTURES")) {
      std::filesystem::copy_file(root_ + "/" + name, std::string(keep) + "/" + name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
};

TEST_F(GeneratorOutput, StartsASineOnTheUsbBoardAndStops) {
  // NullBits and NonSigned are given the opposite of what a synthesised start leaves, so the
  // checks further down prove that the start changed them.
  Config("SignalType=1\r\nAmplitude=1\r\nFrequency=1000\r\nNullBits=0\r\nNonSigned=1\r\n");
  CreateWindows();
  ClearCalls();
  Press();
  EXPECT_EQ(form->StartButton->Caption(), "Стоп");
  ASSERT_TRUE(TransferEnded());
  EXPECT_TRUE(Boxes().empty()) << BoxTexts();
  // The board is initialised twice: first with the frequency from the settings, then, after the
  // synthesis, with the sampling frequency that the module chose.
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Init", "Init", "GetData", "Start"}));
  const auto inits = Calls("Init");
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_EQ(inits[0].Number("start"), 1u);
  EXPECT_EQ(inits[0].Real("frequency"), form->settings.FrequencyD);
  EXPECT_EQ(inits[0].Number("attenuator"), static_cast<std::uint64_t>(form->attenuatorIndex));
  // Continuous output (4) with the synthesizer (1) of this board.
  EXPECT_EQ(inits[0].Number("control"), 5u);
  EXPECT_EQ(inits[1].Real("frequency"), form->synthesis.samplingFrequency);
  // The block sent is what the module computes for the same request.
  QorKPXDataWavesmithBase request;
  FillSynthesisRequest(request, form->settings, form->Period, form->settings.Offset, form->attenuatorIndex,
                       form->generationMode, form->deviceInfo);
  // The module writes into a buffer that the caller provides, so the output gets the board's full
  // memory size before Execute.
  ASSERT_EQ(request.output.Allocate(static_cast<std::uint32_t>(form->deviceInfo.memorySize)), 0u);
  request.output.SetLength(static_cast<std::uint32_t>(form->deviceInfo.memorySize));
  ASSERT_EQ(form->kpx->Execute(&request), 0u);
  const auto data = Calls("GetData");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].Field("hash"),
            simboard::HashText(simboard::HashSamples(request.output.data, request.output.Length())));
  EXPECT_EQ(data[0].Field("mode"), "0x0");
  // The real values, and the file settings a synthesised start leaves.
  EXPECT_EQ(form->FreqRez->Caption(), FormatValue(form->realFrequency, "Гц"));
  EXPECT_NE(form->realFrequency, 0);
  EXPECT_FALSE(form->settings.NonSigned);
  EXPECT_TRUE(form->settings.NullBits);
  EXPECT_FALSE(form->parametersChanged);
  EXPECT_FALSE(form->ImgLoadingIndicator->Visible());

  ClearCalls();
  Press();
  // Stopping needs no new initialisation. It marks the parameters as changed, so the next press
  // sends the signal again.
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Stop"}));
  EXPECT_EQ(form->StartButton->Caption(), "Старт");
  EXPECT_FALSE(form->outputRunning);
  EXPECT_TRUE(form->parametersChanged);
}

TEST_F(GeneratorOutput, AmplitudeCodesTheConstantSignalAndThePciBoard) {
  struct Case {
    const char* config;
    // A negative value means that the case doesn't check the code. The 4 is the smallest code, 1,
    // shifted left by 2, which a sine of amplitude 0 still gets; the constant signal keeps 0.
    std::int32_t amplitudeCode;
    bool synthesizerBit;
  } cases[] = {
      {"SignalType=1\r\nAmplitude=0\r\n", 4, true},
      {"SignalType=0\r\nAmplitude=0\r\nFrequency=0\r\n", 0, true},
      {"DeviceName=KVON7PCI\r\nSignalType=1\r\nAmplitude=1\r\n", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    TearDown();
    SetUp();
    Config(c.config);
    CreateWindows();
    ClearCalls();
    Press();
    ASSERT_TRUE(TransferEnded());
    EXPECT_TRUE(Boxes().empty()) << BoxTexts();
    if (c.amplitudeCode >= 0) {
      EXPECT_EQ(form->synthesis.amplitudeCode, c.amplitudeCode);
    }
    const auto inits = Calls("Init");
    ASSERT_FALSE(inits.empty());
    // Bit 0 of the control value is the synthesizer, which the PCI board lacks.
    EXPECT_EQ((*inits[0].Number("control") & 1) != 0, c.synthesizerBit);
    if (form->settings.SignalType == kSignalConstant) {
      // A constant signal without a frequency is sent with the lower limit.
      EXPECT_EQ(form->settings.Frequency, form->limits.current.FreqMin);
      EXPECT_EQ(form->synthesis.frequency != 0, true);
    }
  }
}

TEST_F(GeneratorOutput, SingleShotReplayStartsAloneAndTheNextStopStopsTwice) {
  Config("SignalType=1\r\nAmplitude=1\r\nPlayLoop=1\r\n");
  CreateWindows();
  ClearCalls();
  Press();
  ASSERT_TRUE(TransferEnded());
  // Timer 3 ends the single shot: the button is back.
  ASSERT_TRUE(Pump([this] { return !form->outputRunning; }));
  EXPECT_EQ(form->StartButton->Caption(), "Старт");
  EXPECT_TRUE(form->N16->Enabled());
  ClearCalls();
  Press();
  // Nothing has changed since the shot ended and the board still holds the samples, so Start alone
  // repeats it, without initialisation or transfer.
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Start"}));
  EXPECT_FALSE(form->outputStopped);
  // Stopped before timer 3 comes: the replay's Stop is made twice.
  ClearCalls();
  Press();
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Stop", "Stop"}));
  EXPECT_TRUE(form->outputStopped);
}

TEST_F(GeneratorOutput, ChangesWithAutoStartRestartOnce) {
  Config("SignalType=1\r\nAmplitude=1\r\nAutoStart=1\r\n");
  CreateWindows();
  Press();
  ASSERT_TRUE(TransferEnded());
  ClearCalls();
  const auto begin = std::chrono::steady_clock::now();
  // Three changes in a row, no messages handled in between, must be gathered into one restart.
  form->SetAmplitude(2);
  form->SetFrequency(2000);
  additional->ButtonPlusPolar->Click();
  // Guards the premise: on a machine too slow to make the changes quickly, more than one restart
  // could be justified, so the test ends here.
  ASSERT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(150));
  ASSERT_TRUE(Pump([this] { return Calls("GetData").size() == 1; }));
  // Goes on handling messages after the first transfer, giving an unwanted second restart time to
  // appear in the log.
  PumpFor(400);
  ASSERT_TRUE(TransferEnded());
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Stop", "Init", "Init", "GetData", "Start"}));
  EXPECT_EQ(form->synthesis.polarity, 0u);
}

TEST_F(GeneratorOutput, TransfersThatTakeTimeFailOrMeetAStop) {
  // A start while a transfer runs waits for it.
  Control("transfertime = 300\n");
  Config("SignalType=1\r\nAmplitude=1\r\n");
  CreateWindows();
  ClearCalls();
  Press();
  // Marks the signal as changed so that the second start sends everything and isn't a bare replay.
  // StartOutput is called directly, because another press would stop the output.
  form->parametersChanged = true;
  form->StartOutput();
  ASSERT_TRUE(TransferEnded());
  // The second group begins only after the first Start, which shows that the two transfers did not
  // overlap.
  EXPECT_EQ(CallNames(),
            (std::vector<std::string>{"Init", "Init", "GetData", "Start", "Init", "Init", "GetData", "Start"}));
  EXPECT_TRUE(Boxes().empty()) << BoxTexts();

  // A slow transfer ended by Stop: the thread ends quietly.
  TearDown();
  SetUp();
  Control("transfertime = 20000\n");
  Config("SignalType=1\r\nAmplitude=1\r\n");
  CreateWindows();
  Press();
  const auto begin = std::chrono::steady_clock::now();
  Press();
  // Far less than the transfer was set to take, so the stop must have cut it short instead of
  // waiting for its end. The thread is already gone when the press returns.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  EXPECT_FALSE(form->TransferThreadExists());
  // A box posted by the thread would appear only now, so messages are handled before the list is
  // checked.
  PumpFor(50);
  EXPECT_TRUE(Boxes().empty()) << BoxTexts();

  // A failing transfer reports text 209; a Stop right after still ends, and
  // so does closing.
  for (bool close : {false, true}) {
    TearDown();
    SetUp();
    Control("fail = getdata\n");
    Config("SignalType=1\r\nAmplitude=1\r\n");
    CreateWindows();
    Press();
    // The failure is being reported when the stop or the close comes.
    for (int i = 0; i < 500 && Calls("GetData").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (close) {
      // The additional window works on the main form's settings, so it is deleted first.
      delete additional;
      additional = nullptr;
      delete form;
      form = nullptr;
    } else {
      Press();
    }
    PumpFor(50);
    // The message must arrive in both rounds, even when the form that started the transfer no
    // longer exists.
    EXPECT_NE(BoxTexts().find("Ошибка при отправке данных в устройство."), std::string::npos) << BoxTexts();
  }
}

TEST_F(GeneratorOutput, OutOfRangeTurnsTheButtonBack) {
  Config("SignalType=1\r\nAmplitude=5\r\nMaxVolts=1\r\nMinVolts=-1\r\n");
  CreateWindows();
  // An amplitude of 5 V lies outside the -1 to 1 V set in the configuration; the form knows this
  // before the button is pressed.
  ASSERT_FALSE(form->parametersInRange);
  ClearCalls();
  Press();
  ASSERT_EQ(Boxes().size(), 1u) << BoxTexts();
  EXPECT_EQ(Boxes()[0].Text, "Превышение");
  EXPECT_EQ(Boxes()[0].Caption, "");
  EXPECT_EQ(form->StartButton->Caption(), "Старт");
  EXPECT_FALSE(form->outputRunning);
  // The refusal comes before any board call, so the board is left as it was.
  EXPECT_TRUE(Calls("Init").empty());
}

TEST_F(GeneratorOutput, AdditionalWindowValuesLimitsAndSwitches) {
  Config("FilterActive=1\r\nOffset=0.5\r\nPolarity=0\r\n");
  CreateWindows();
  TForm4* w = additional;
  EXPECT_TRUE(w->SpeedButton1->Down());
  EXPECT_TRUE(form->settings.FilterActive);
  EXPECT_TRUE(w->ButtonPlusPolar->Down());
  EXPECT_EQ(w->GetValue(kParamAdditional), 0.5);
  EXPECT_EQ(w->Enter0->Caption(), FormatValue(0.5, "В"));
  // The same value again changes nothing, not even the setting.
  EXPECT_TRUE(w->SetValue(kParamAdditional, 1.5));
  // The setting is changed behind the window's back. If SetValue applied 1.5 again, the 7 would be
  // lost; that it stays shows the early return.
  form->settings.Offset = 7;
  EXPECT_FALSE(w->SetValue(kParamAdditional, 1.5));
  EXPECT_EQ(form->settings.Offset, 7);
  // Other indexes: no value, no limits.
  EXPECT_EQ(w->GetValue(5), 0);
  // All four start with values that differ from the expected ones, so the checks prove that
  // GetLimits writes each of them even for an unknown index.
  bool has = true;
  double max = 9, min = 9;
  int unit = 9;
  w->GetLimits(5, has, max, min, unit);
  EXPECT_FALSE(has);
  EXPECT_EQ(max, 0);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(unit, 0);
  w->GetLimits(kParamAdditional, has, max, min, unit);
  EXPECT_TRUE(has);
  // The offset may reach twice the amplitude at the load in either direction.
  EXPECT_EQ(max, 2 * form->deviceInfo.amplitudeAtLoad);
  EXPECT_EQ(min, -max);
  EXPECT_EQ(unit, 18);

  // "*" selects the offset and wraps.
  EXPECT_EQ(w->ParamList->ItemIndex(), -1);
  WORD star = VK_MULTIPLY;
  // Nothing is selected at first, so the key goes to index 0; pressed again, it comes round to 0.
  w->FormKeyDown(star);
  EXPECT_EQ(w->ParamList->ItemIndex(), 0);
  EXPECT_EQ(form->selectedParameter, kParamAdditional);
  EXPECT_TRUE(form->IsAdditionalChoose->Checked());
  EXPECT_EQ(form->UnitName->Caption(), "В");
  w->FormKeyDown(star);
  EXPECT_EQ(w->ParamList->ItemIndex(), 0);

  // Polarity applies the amplitude again; the offset applied again still
  // refreshes the real amplitude.
  form->AmpRez->SetCaption("x");
  w->ButtonMinusPolar->Click();
  EXPECT_EQ(form->settings.Polarity, 1);
  EXPECT_NE(form->AmpRez->Caption(), "x");
  form->AmpRez->SetCaption("x");
  form->SetAdditionalValue(w->GetValue(kParamAdditional));
  EXPECT_NE(form->AmpRez->Caption(), "x");
  // Set through the main form and read back through the window, so the two must stay in step.
  form->SetAdditionalValue(-1);
  EXPECT_EQ(w->GetValue(kParamAdditional), -1);
  w->SpeedButton1->Click();
  EXPECT_FALSE(form->settings.FilterActive);

  // The file signal hides the polarity.
  form->SelectSignal(kSignalFile);
  EXPECT_FALSE(w->ButtonPlusPolar->Visible());
  EXPECT_FALSE(w->Label1->Visible());
  form->SelectSignal(kSignalSine);
  EXPECT_TRUE(w->ButtonPlusPolar->Visible());
  w->Show();
  SavePicture(w, "generator-additional.png");
}

TEST_F(GeneratorOutput, AdditionalWindowInEnglishKeepsRussianUnits) {
  Config("Language=1\r\n");
  CreateWindows();
  EXPECT_EQ(additional->Caption(), "Additional parameters");
  std::string a, b, c;
  // The language switches the window's captions but not the units: volts, millivolts and
  // microvolts keep their Russian abbreviations.
  additional->GetUnitCaptions(kParamAdditional, a, b, c);
  EXPECT_EQ(a + " " + b + " " + c, "В мВ мкВ");
  additional->Show();
  SavePicture(additional, "generator-additional-english.png");
}

}  // namespace
}  // namespace generator
