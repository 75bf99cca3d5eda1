/*
 * Connects the separate windows to the main window through host structures of callbacks, so that
 * those windows mostly need not know its type. The callbacks hold a reference to the main window
 * and read its state when called, which means it must outlive them. Creation registers each window
 * with the main one, and destruction clears those entries again.
 */
#include "apps/generator/forms/GeneratorWindows.h"

#include <filesystem>

#include "apps/generator/forms/AdditionalWindow.h"
#include "apps/generator/forms/MainWindow.h"
#include "apps/generator/logic/FilePlayback.h"
#include "apps/generator/logic/GeneratorParameters.h"

#ifndef GENERATOR_MAKER_ADDRESS
#define GENERATOR_MAKER_ADDRESS ""
#endif

namespace generator {

namespace {

// The additional window owns the entered offset while it exists; before its creation and after its
// destruction the settings hold it.
double OffsetOf(TForm1& main) { return main.Form4 != nullptr ? main.Form4->GetValue(kParamAdditional) : main.settings.Offset; }

}  // namespace

std::string PresetsPathOf(const std::string& configPath) {
  // Only the folder is taken from the configuration path: "conf/a.cfg" gives "generator.sav"
  // inside "conf".
  return (std::filesystem::path(configPath).parent_path() / "generator.sav").string();
}

KeypadHost KeypadHostOf(TForm1& main) {
  KeypadHost host;
  host.settings = &main.settings;
  host.command = [&main](int code) { main.KeypadCommand(code); };
  host.unitTexts = [&main] { return main.GetUnitTexts(); };
  return host;
}

SettingsHost SettingsHostOf(TForm1& main) {
  SettingsHost host;
  host.restart = [&main] {
    // A changed setting restarts the output only if it is running and AutoStart is on; otherwise
    // it waits for the next start.
    if (main.outputRunning && main.settings.AutoStart) main.ScheduleRestart();
  };
  host.generationMode = [&main] { return main.generationMode; };
  host.setGenerationMode = [&main](std::uint32_t mode) { main.generationMode = mode; };
  host.localizeKeypad = [&main] {
    // Form2 is kept as a plain TForm pointer. The cast also gives null for a window that does not
    // exist, so a language change is harmless then.
    if (auto* keypad = dynamic_cast<TForm2*>(main.Form2)) keypad->LocalizeKeypadWindow();
  };
  host.localizeAdditional = [&main] {
    if (main.Form4 != nullptr) main.Form4->LocalizeAdditionalWindow();
  };
  host.localizePresets = [&main] {
    if (auto* presets = dynamic_cast<TForm5*>(main.Form5)) presets->LocalizePresetsWindow();
  };
  host.localizeFileSettings = [&main] {
    if (auto* file = dynamic_cast<TForm7*>(main.Form7)) file->LocalizeFileSettingsWindow();
  };
  host.makerAddress = GENERATOR_MAKER_ADDRESS;
  return host;
}

PresetsHost PresetsHostOf(TForm1& main) {
  PresetsHost host;
  host.settings = &main.settings;
  host.presetPath = PresetsPathOf(main.configPath);
  host.maxFrequency = [&main] { return static_cast<double>(main.deviceInfo.maxFrequency); };
  host.offset = [&main] { return OffsetOf(main); };
  host.setOffset = [&main](double x) {
    // Follows the same ownership as OffsetOf, so that a preset's offset is read back from the
    // place it was written to.
    if (main.Form4 != nullptr) {
      main.Form4->SetValue(kParamAdditional, x);
    } else {
      main.settings.Offset = x;
    }
  };
  host.showAllParameters = [&main] { main.ShowAllParameters(); };
  host.owner = &main;
  return host;
}

PreviewHost PreviewHostOf(TForm1& main) {
  PreviewHost host;
  host.settings = &main.settings;
  host.display = [&main] { return main.display; };
  host.file = [&main] { return &main.signalFile; };
  host.conversion = [&main] { return FileConversionOf(main.settings, OffsetOf(main), main.deviceInfo); };
  host.selectedParameter = [&main] { return main.selectedParameter; };
  host.memorySize = [&main] { return main.deviceInfo.memorySize; };
  host.setBlockStart = [&main](double x) { main.SetBlockStart(x); };
  host.setBlockSize = [&main](double x) { main.SetBlockSize(x); };
  host.showParameter = [&main](int p) {
    main.ShowParameter(p);
    main.DigitsChanged();
  };
  // These two are taken once, when the host is made, while the callbacks above ask the main window
  // each time.
  host.previewRange = main.previewRange;
  host.previewMarkers = main.previewMarkers;
  return host;
}

std::function<void(bool)> FileSettingsFinishOf(TForm1& main) {
  return [&main](bool accepted) { main.FinishFileSettings(accepted); };
}

void CreateGeneratorWindows(TComponent* owner, TForm1& main) {
  auto* keypad = new TForm2(owner, KeypadHostOf(main));
  main.Form2 = keypad;
  // The captions come as first, second, third unit and go to KeyO, KeyK, KeyM, the order the
  // keypad's constructor uses too. The lambda holds a raw pointer to the keypad.
  main.setKeypadCaptions = [keypad](const std::array<std::string, 3>& captions) {
    keypad->KeyO->SetCaption(captions[0]);
    keypad->KeyK->SetCaption(captions[1]);
    keypad->KeyM->SetCaption(captions[2]);
  };
  auto* settings = new TForm3(owner, main, SettingsHostOf(main));
  main.Form3 = settings;
  main.showSettingsPage = [settings](int page) { settings->ShowPage(page); };
  main.showSynthesizerChoice = [settings](bool has) { settings->ShowSynthesizerChoice(has); };
  new TForm4(owner, main);  // registers itself
  main.Form5 = new TForm5(owner, PresetsHostOf(main));
  main.Form6 = new TForm6(owner, PreviewHostOf(main));
  main.Form7 = new TForm7(owner, main.settings, FileSettingsFinishOf(main));
}

// Must run before the main window is destroyed: the keypad's destructor writes its position into
// the main window's settings, which are saved in that window's own destructor.
void DestroyGeneratorWindows(TForm1& main) {
  for (TForm** w : {&main.Form7, &main.Form6, &main.Form5}) {
    delete *w;
    *w = nullptr;
  }
  delete main.Form4;  // clears its own entry
  for (TForm** w : {&main.Form3, &main.Form2}) {
    delete *w;
    *w = nullptr;
  }
  // These callbacks hold raw pointers to the deleted windows. Emptying them lets a test such as
  // the one in ReadDeviceInfo see that there is nobody to call.
  main.setKeypadCaptions = nullptr;
  main.showSettingsPage = nullptr;
  main.showSynthesizerChoice = nullptr;
}

}  // namespace generator
