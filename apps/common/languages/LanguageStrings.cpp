/*
 * Keeps the texts of one language as blocks of 16 pointers, filled by Load from the table and read
 * by Get, which cuts each text on its way out. The blocks point at the table's own strings, so
 * those must outlive the loaded language. Load gathers the blocks locally and moves them into
 * place only when the language is complete. The free functions all work on one shared object, and
 * a new table has no effect on Get until the next Load.
 */
#include "apps/common/languages/LanguageStrings.h"

#include <algorithm>
#include <cstring>

namespace languages {

namespace {

constexpr std::size_t kBlockSize = 16;

// An unknown language gives null for every row, so Load then finds its blocks missing.
const char* TextOf(const LanguageText& row, WORD language) {
  if (language == kLanguageRussian) return row.russian;
  if (language == kLanguageEnglish) return row.english;
  return nullptr;
}

// Length in bytes of the UTF-8 sequence that starts with `lead` (1 for a stray
// byte, which is then taken as one unit).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  // Bytes 0xF8 to 0xFF reach this line too and count as stray bytes.
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string CutToUtf16Units(const char* text, std::size_t maxUnits) {
  const std::size_t size = std::strlen(text);
  std::size_t pos = 0;
  std::size_t units = 0;
  while (pos < size) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(text[pos]));
    // A 4-byte sequence becomes a surrogate pair in UTF-16, hence 2 units.
    const std::size_t needed = length == 4 ? 2 : 1;
    // A character that does not fit is left out whole: with 1022 of 1023 units used, a 4-byte one
    // would need 1024. A sequence broken off by the end of the text is dropped as well.
    if (units + needed > maxUnits || pos + length > size) break;
    units += needed;
    pos += length;
  }
  return std::string(text, pos);
}

void LanguageStrings::Load(WORD language) {
  currentLanguage_ = language;
  loaded_ = false;
  blocks_.clear();

  // The blocks that the table has in any language, each of which the language
  // asked for must have too.
  std::size_t blockCount = 0;
  // The highest number decides: 33 / 16 + 1 gives 3 blocks.
  for (const LanguageText& row : table_) blockCount = std::max<std::size_t>(blockCount, row.id / kBlockSize + 1);
  std::vector<std::vector<const char*>> blocks(blockCount);
  std::vector<bool> anyLanguage(blockCount, false);
  for (const LanguageText& row : table_) {
    const std::size_t block = row.id / kBlockSize;
    if (row.russian != nullptr || row.english != nullptr) anyLanguage[block] = true;
    const char* text = TextOf(row, language);
    if (text == nullptr) continue;
    // A block gets its 16 slots with its first text, so an empty vector marks a block without
    // texts in this language.
    if (blocks[block].empty()) blocks[block].assign(kBlockSize, nullptr);
    blocks[block][row.id % kBlockSize] = text;
  }
  if (blockCount == 0) return;
  for (std::size_t b = 0; b < blockCount; ++b) {
    if (anyLanguage[b] && blocks[b].empty()) return;  // a block missing: nothing loaded
  }
  blocks_ = std::move(blocks);
  loaded_ = true;
}

std::string LanguageStrings::Get(int id) const {
  if (!loaded_ || id < 0) return {};
  const std::size_t block = static_cast<std::size_t>(id) / kBlockSize;
  // Even a complete language can have an empty block, where the table has no text in either
  // language.
  if (block >= blocks_.size() || blocks_[block].empty()) return {};
  const char* text = blocks_[block][static_cast<std::size_t>(id) % kBlockSize];
  if (text == nullptr) return {};
  return CutToUtf16Units(text, kMaxTextLength);
}

LanguageStrings& ProgramLanguageStrings() {
  static LanguageStrings strings;
  return strings;
}

void SetLanguageTable(LanguageTable table) { ProgramLanguageStrings().SetTable(table); }
void LoadLanguageStrings(WORD language) { ProgramLanguageStrings().Load(language); }
std::string GetLanguageString(int id) { return ProgramLanguageStrings().Get(id); }
WORD CurrentLanguage() { return ProgramLanguageStrings().CurrentLanguage(); }

}  // namespace languages
