// The generator's windows together, as the program creates them, on the
// simulated boards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/generator/forms/GeneratorWindows.h"
#include "apps/generator/tests/FormsTestSupport.h"
#include "apps/generator/tests/GeneratorWindowFixture.h"

namespace generator {
namespace {

// Runs the main window together with the windows that depend on it and checks what passes between
// them: stored settings, a change of board, keypad keys, an applied preset, the language and a
// playback file. CreateAll() makes the main window first, then lets CreateGeneratorWindows() fill
// its Form2 to Form7 pointers, which are kept here under their concrete types. Those typed
// pointers own nothing and must not be used once the windows are destroyed. Tests that need stored
// settings write them before CreateAll().
class GeneratorWindows : public GeneratorWindow {
 protected:
  void TearDown() override {
    // The dependent windows go while the main window still exists, because the base TearDown()
    // deletes it. After Close() the pointer is null and this step is skipped.
    if (form != nullptr) DestroyGeneratorWindows(*form);
    GeneratorWindow::TearDown();
  }
  void CreateAll() {
    Create();
    CreateGeneratorWindows(nullptr, *form);
    keypad = dynamic_cast<TForm2*>(form->Form2);
    settingsWindow = dynamic_cast<TForm3*>(form->Form3);
    presets = dynamic_cast<TForm5*>(form->Form5);
    preview = dynamic_cast<TForm6*>(form->Form6);
    fileSettings = dynamic_cast<TForm7*>(form->Form7);
    // A dynamic_cast gives null for a missing window as well as for one of another type, so this
    // one check covers both.
    ASSERT_TRUE(keypad && settingsWindow && form->Form4 && presets && preview && fileSettings);
  }
  // The window is shown, made active and the messages are run, so that the form already counts as
  // active when a test sends it keys.
  void Activate(TForm* f) {
    f->Show();
    QApplication::setActiveWindow(f->Widget());
    Application->ProcessMessages();
  }
  void Close() {
    DestroyGeneratorWindows(*form);
    delete form;
    // Null tells TearDown() that the windows are already gone, which prevents a second delete.
    form = nullptr;
  }

  TForm2* keypad = nullptr;
  TForm3* settingsWindow = nullptr;
  TForm5* presets = nullptr;
  TForm6* preview = nullptr;
  TForm7* fileSettings = nullptr;
};

TEST_F(GeneratorWindows, StartUpAndEnd) {
  Config("Data16=0\r\nSave_X=40\r\nSave_Y=50\r\n");
  CreateAll();
  EXPECT_TRUE(Boxes().empty()) << BoxTexts();
  // A ready board is connected by the main window and by the settings window.
  EXPECT_EQ(CallsWith(" Connect(").size(), 2u);
  EXPECT_TRUE(form->settings.Data16);
  EXPECT_EQ(presets->Left(), 40);
  Close();
  const std::string config = ConfigText();
  // Both checks are needed: if the key were missing, the search for the value 0 would find nothing
  // and pass by itself.
  EXPECT_NE(config.find("\r\nData16="), std::string::npos) << config;
  EXPECT_EQ(config.find("\r\nData16=0"), std::string::npos) << config;
  EXPECT_NE(config.find("\r\nSave_X=40\r\n"), std::string::npos) << config;
}

TEST_F(GeneratorWindows, ABoardReadAgainSetsTheModeChoiceAndKeepsNothingOfTheBoardBefore) {
  // The USB board has the synthesizer; the PCI board has none, and here its
  // texts cannot be asked.
  Config("SinQuality=1\r\n");
  CreateAll();
  TRadioButton* nearest = settingsWindow->RadioButton1;
  TRadioButton* synthesizer = settingsWindow->RadioButton4;
  EXPECT_TRUE(synthesizer->Enabled());
  // The stored quality 1 shows as the second button. The board changes below must replace it,
  // first by 0 and then by 3.
  EXPECT_TRUE(settingsWindow->RadioButton2->Checked());
  const std::string usbDriver = form->deviceInfo.driverFile;
  ASSERT_NE(usbDriver, kNotDefined);
  Control("KVON7PCI.texts = fail\n");
  const auto choose = [this](int item) {
    settingsWindow->CBDeviceSelect->SetItemIndex(item);
    // In the VCL, setting ItemIndex from code raises no OnChange, so the handler is called
    // directly.
    settingsWindow->CBDeviceSelect->OnChange(settingsWindow->CBDeviceSelect);
  };
  choose(0);
  ASSERT_EQ(form->settings.DeviceName, "KVON7PCI");
  EXPECT_FALSE(synthesizer->Enabled());
  // With the synthesizer not offered, the choice falls back to the nearest button and quality 0.
  EXPECT_TRUE(nearest->Checked());
  EXPECT_FALSE(synthesizer->Checked());
  EXPECT_EQ(form->settings.SinQuality, 0);
  // The library list shows no text of the USB board.
  EXPECT_EQ(form->deviceInfo.driverFile, kNotDefined);
  EXPECT_EQ(form->deviceInfo.coreLibraryFile, kNotDefined);
  // Index 2 is the third line of the memo; it joins two texts with a colon, and here both must be
  // the "not defined" one.
  const std::string libraries = qortest::Texts(settingsWindow->Memo1->Lines()).at(2);
  EXPECT_EQ(libraries, std::string(kNotDefined) + ": " + kNotDefined);
  EXPECT_EQ(libraries.find(usbDriver), std::string::npos);
  // Back to the USB board: the synthesizer is offered and chosen.
  choose(1);
  ASSERT_EQ(form->settings.DeviceName, "KVON8USB");
  EXPECT_TRUE(synthesizer->Enabled());
  EXPECT_TRUE(synthesizer->Checked());
  EXPECT_FALSE(nearest->Checked());
  EXPECT_EQ(form->settings.SinQuality, 3);
  EXPECT_EQ(form->deviceInfo.driverFile, usbDriver);
  EXPECT_TRUE(Boxes().empty()) << BoxTexts();
}

TEST_F(GeneratorWindows, TheKeypadDrivesTheMainWindow) {
  Config("SignalType=1\r\nFrequency=1000\r\n");
  CreateAll();
  // The unit keys follow the chosen parameter.
  form->IsFreqChooseClick();
  EXPECT_EQ(keypad->KeyO->Caption(), form->GetUnitTexts()[0]);
  EXPECT_EQ(keypad->KeyM->Caption(), form->GetUnitTexts()[2]);
  EXPECT_EQ(keypad->KeyO->Caption(), "Гц");
  form->IsAmpChooseClick();
  EXPECT_EQ(keypad->KeyO->Caption(), form->GetUnitTexts()[0]);
  // "5" typed while the keypad is active goes into the digit row of the
  // frequency; the keypad's focus stays.
  form->IsFreqChooseClick();
  ASSERT_EQ(form->FocusedDigit(), 1);
  Activate(keypad);
  ASSERT_TRUE(keypad->Active());
  const int focus = keypad->focusState;
  // The key goes to the widget of Key0, yet a 5 must arrive: what counts is the key typed, not the
  // button that receives it.
  QTest::keyClick(keypad->Key0->Widget(), Qt::Key_5);
  EXPECT_EQ(form->Num1->Text(), "5");
  EXPECT_EQ(form->FocusedDigit(), 2);
  EXPECT_EQ(keypad->focusState, focus);
  // The Enter key of the keypad starts and stops the output.
  keypad->KeyEntr->Click();
  EXPECT_TRUE(form->outputRunning);
  EXPECT_EQ(keypad->focusState, 9);
  // The second press waits until the transfer thread has been joined. The output still counts as
  // running then, so the press stops it instead of starting it again.
  ASSERT_TRUE(TransferEnded());
  keypad->KeyEntr->Click();
  EXPECT_FALSE(form->outputRunning);
  EXPECT_EQ(keypad->focusState, 9);
}

TEST_F(GeneratorWindows, APresetAppliedReachesTheMainWindowAndTheOffset) {
  CreateAll();
  SavedSignalRecord r = EmptyPresetRecord();
  SetPresetName(r, "sine");
  r.signalType = kSignalSine;
  r.amplitude = 1.5;
  r.frequency = 2000;
  r.duration = 0.001;
  r.offset = 0.25;
  r.polarity = 2;
  // The store and the visible list are filled separately here, so list row 0 has to stand for the
  // record just appended. The click handler then takes up the selection before the apply button
  // uses it.
  presets->Store()->Append(r);
  presets->storeValid = true;
  presets->SaveList->Items()->Add("sine");
  presets->SaveList->SetItemIndex(0);
  presets->SaveListClick(presets->SaveList);
  presets->ApplyButton->Click();
  EXPECT_EQ(form->settings.SignalType, kSignalSine);
  EXPECT_EQ(form->SignalButton->ItemIndex(), kSignalSine);
  // The value is scaled to the unit shown: 2000 Hz becomes 2 kHz with five decimals.
  EXPECT_EQ(form->FreqMain->Caption(), "2.00000 кГц");
  EXPECT_EQ(form->AmpMain->Caption(), "1.50000 В");
  // The offset is kept in two places, the additional parameters window and the settings, and the
  // preset must reach both.
  EXPECT_EQ(form->Form4->GetValue(kParamAdditional), 0.25);
  EXPECT_EQ(form->settings.Offset, 0.25);
  EXPECT_TRUE(Boxes().empty()) << BoxTexts();
}

TEST_F(GeneratorWindows, EnglishRecaptionsEveryWindow) {
  CreateAll();
  // Item 1 of this list is English and item 0 is Russian; the handler is called directly after
  // each selection.
  settingsWindow->ListBox2->SetItemIndex(1);
  settingsWindow->ListBox2Click(settingsWindow->ListBox2);
  const auto latin = [](const std::string& s) { return s.find_first_of("\xD0\xD1") == std::string::npos; };
  // A braced list in a range-for needs a single element type, hence the casts of the two pointers
  // with concrete types to TForm*.
  for (TForm* f : {static_cast<TForm*>(form), form->Form2, form->Form3, static_cast<TForm*>(form->Form4), form->Form5,
                   form->Form7}) {
    EXPECT_TRUE(latin(f->Caption())) << f->Name() << ": " << f->Caption();
  }
  settingsWindow->ListBox2->SetItemIndex(0);
  settingsWindow->ListBox2Click(settingsWindow->ListBox2);
  EXPECT_EQ(keypad->Caption(), "Клавиатура");
  EXPECT_EQ(fileSettings->Caption(), "Настройки файла");
  EXPECT_EQ(presets->Caption(), "Сохранение");
}

TEST_F(GeneratorWindows, APlaybackFileInThePreview) {
  CreateAll();
  const std::string path = root_ + "/signal.dat";
  {
    std::vector<std::int16_t> words(30000);
    // The argument grows by 0.001 a sample, so 30000 samples cover 30 radians, a little under five
    // periods, with peaks near 20000, inside the 16-bit range.
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::int16_t>(20000 * std::sin(i * 0.001));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the window opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(words.data()),
                                                static_cast<std::streamsize>(words.size() * 2));
  }
  form->settings.AutoView = true;
  TDialogAnswer open;
  open.Result = 1;
  open.FileName = path;
  // The answer must be queued before N6Click(), which asks for the file name during the call.
  TDialogService::Instance().PushAnswer(open);
  form->N6Click();
  ASSERT_TRUE(fileSettings->Visible());
  // The file is taken up only after this agreement; the view is checked afterwards.
  fileSettings->Agree->Click();
  EXPECT_FALSE(fileSettings->Visible());
  ASSERT_TRUE(form->viewAvailable);
  EXPECT_TRUE(preview->Visible());
  // The block is the whole file: its markers at the file's ends.
  EXPECT_EQ(std::bit_cast<float>(form->previewMarkers[1].position), 0.0f);
  // The position field holds the bits of a float, so it is read with bit_cast and not converted.
  // The file's 60000 bytes are 30000 samples, numbered 0 to 29999.
  EXPECT_EQ(std::bit_cast<float>(form->previewMarkers[2].position), 29999.0f);
  preview->SetBounds(0, 0, 600, 320);
  Application->ProcessMessages();
  SavePicture(preview, "generator-preview-file.png");
}

}  // namespace
}  // namespace generator
