// The captions and hints of the main window by control name, set again from
// the loaded texts whenever the interface language changes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"

namespace strommel {

// A control's caption and hint text numbers (kNoText: the control gets none).
constexpr int kNoText = -1;
struct InterfaceText {
  const char* control;
  int caption;
  int hint;
};

// The main window's fixed captions and hints, in the order they are set.
std::span<const InterfaceText> MainWindowTexts();

// Sets the captions and hints of the listed controls and menu items of `form`
// that exist (found by name).
void ApplyTextTable(TComponent* form, std::span<const InterfaceText> table);

// The texts that follow the window's state: ErrorLabel (ready after a board
// setup, "unplugged" for a USB board, else "error"), the three stop-value unit
// radios for the pressed stop mode, the packet-mode label, the channel view
// button, and the X and Y axis buttons.
void ApplyStateTexts(TComponent* form, bool setupDone, bool usbBoard);

// The language menu's choice: writes "Russian" or "English" to the debug
// log, loads the texts of 1049 or 1033 and ticks the chosen item (the window
// then sets its texts again).
void ChooseLanguage(bool russian, TMenuItem* russianItem, TMenuItem* englishItem);

// The main window's caption: the program's name, " Board: " and the driver.
std::string MainWindowCaption(const std::string& driver);

// What the board panel's information group shows of the board and its
// driver's libraries.
struct BoardInfoTexts {
  std::string libraryFile;
  std::string libraryVersion;
  std::string libraryPath;
  std::string coreLibraryFile;
  std::string coreLibraryVersion;
  std::string coreLibraryPath;
  std::uint32_t serialNumber = 0;
};

// Fills the information group by control name: the labels' texts, the
// values (text 105, "unknown", for an empty one or a serial number of 0) and
// the two file hints with their paths.
void ShowBoardInfo(TComponent* form, const BoardInfoTexts& info);

}  // namespace strommel
