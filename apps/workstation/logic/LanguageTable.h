// The interface texts that the main window switches between English and
// Russian: one row per property of a control of the main window, the
// settings window or the captions of the markers and hot-plug windows. Kept
// as data; the main window applies the column of the chosen language.
#pragma once

#include <span>

namespace vandrel {

enum class TextWindow { Main, Settings, Markers, HotPlug };

enum class TextProperty {
  Caption,     // the control's (or, without a control name, the window's) caption
  Hint,        // "short|long"
  Filter,      // a file dialog's filter
  DefaultExt,  // a file dialog's default extension
  RadioItem,   // button `index` of a radio group (its choice is kept)
  ListItem,    // item `index` of a list (its selection is kept)
  AddedItem,   // an item the list is rebuilt with, in row order (its choice is kept)
};

struct LanguageRow {
  TextWindow window;
  const char* control;  // null: the window itself
  TextProperty property;
  int index;
  // The texts; null where that language leaves the property as it is.
  // kDesignedText: the text the control was designed with.
  const char* english;
  const char* russian;
};

// English for the captions whose English text is the one designed on the form.
// One object for the whole program, so that every table row compares equal to it.
inline constexpr char kDesignedText[] = "\x01";

std::span<const LanguageRow> LanguageRows();

// The caption of the main window's run button.
const char* RunButtonCaption(bool running, int language);

}  // namespace vandrel
