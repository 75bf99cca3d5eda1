// The interface texts of a program in its languages, handed out by number.
//
// A program keeps its texts in a table of rows (number, Russian text, English
// text) and hands the table in once at start (SetLanguageTable). The texts
// form blocks of 16 numbers per language, block b holding the numbers 16 b to
// 16 b + 15; a language is loaded whole or not at all: when one block that the
// table has in any language is missing in the language asked for, nothing is
// loaded and every text is empty until a complete language is chosen. A number
// that the loaded language does not hold gives the empty text.
//
// The module is used on the main thread only; it takes no lock.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

namespace languages {

constexpr WORD kLanguageRussian = 1049;
constexpr WORD kLanguageEnglish = 1033;

// Longest text handed out, in UTF-16 units.
constexpr std::size_t kMaxTextLength = 1023;

// One number's texts in UTF-8; a null text is absent in that language (an
// empty text "" is present and empty).
struct LanguageText {
  WORD id;
  const char* russian;
  const char* english;
};

using LanguageTable = std::span<const LanguageText>;

// The loaded texts of one language (one per process serves the program; tests
// make their own).
class LanguageStrings {
 public:
  void SetTable(LanguageTable table) { table_ = table; }
  LanguageTable Table() const { return table_; }

  // Loads the texts of `language`, replacing what was loaded before.
  void Load(WORD language);
  // The text of `id` in the loaded language, UTF-8; empty when nothing is
  // loaded or the language does not hold it.
  std::string Get(int id) const;

  WORD CurrentLanguage() const { return currentLanguage_; }
  bool Loaded() const { return loaded_; }
  // Blocks of the loaded language (0 when nothing is loaded).
  std::size_t BlockCount() const { return loaded_ ? blocks_.size() : 0; }

 private:
  LanguageTable table_;
  WORD currentLanguage_ = 0;
  bool loaded_ = false;
  // blocks_[b][i]: the text of 16 b + i, or null.
  std::vector<std::vector<const char*>> blocks_;
};

// The program's texts.
LanguageStrings& ProgramLanguageStrings();

// Hands in the program's table (once, before the first load).
void SetLanguageTable(LanguageTable table);
void LoadLanguageStrings(WORD language);
std::string GetLanguageString(int id);
WORD CurrentLanguage();

// A text cut to at most `maxUnits` UTF-16 units, at a character boundary.
std::string CutToUtf16Units(const char* text, std::size_t maxUnits);

}  // namespace languages
