// The generator's separate windows bound to its main window: what each takes
// from it, and their creation in the program's order.
#pragma once

#include <functional>
#include <string>

#include "apps/generator/forms/FileSettingsWindow.h"
#include "apps/generator/forms/KeypadWindow.h"
#include "apps/generator/forms/PresetsWindow.h"
#include "apps/generator/forms/PreviewWindow.h"
#include "apps/generator/forms/SettingsWindow.h"

namespace generator {

class TForm1;

KeypadHost KeypadHostOf(TForm1& main);
SettingsHost SettingsHostOf(TForm1& main);
PresetsHost PresetsHostOf(TForm1& main);
PreviewHost PreviewHostOf(TForm1& main);
std::function<void(bool accepted)> FileSettingsFinishOf(TForm1& main);
// The presets file: "generator.sav" beside the configuration file.
std::string PresetsPathOf(const std::string& configPath);

// Creates the keypad, settings, additional, presets, preview and file
// settings windows, in this order, owned by `owner`, and registers them with
// the main window.
void CreateGeneratorWindows(TComponent* owner, TForm1& main);
// Frees them, last first (before the main window).
void DestroyGeneratorWindows(TForm1& main);

}  // namespace generator
