/*
 * Resolves colours and hints, and implements the string list that controls build their items on.
 * The list keeps text and object pairs in one vector; a change to the texts goes through Notify,
 * which picks the hook that a derived list overrides to mirror it. Between BeginUpdate and
 * EndUpdate the hooks stay silent, and the outermost EndUpdate reports one change of everything.
 * Access by index passes Check first, which throws EListError before anything is touched.
 */
#include "platform/vcl/VclTypes.h"

#include <algorithm>

#include "platform/win32/WinString.h"

namespace {
// A classic light scheme for the system colours (0x00BBGGRR).
constexpr DWORD kSysColors[] = {
    0xC8C8C8,  // scroll bar
    0xA56E3A,  // desktop
    0x6A240A,  // active caption
    0x808080,  // inactive caption
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xB4B4B4,  // active border
    0xFCF7F4,  // inactive border
    0xABABAB,  // app workspace
    0xD77800,  // highlight
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // grey text
    0x000000,  // button text
    0x000000,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3D dark shadow
    0xE3E3E3,  // 3D light
    0x000000,  // info text
    0xE1FFFF,  // info background
};
}  // namespace

// The table's order must follow the COLOR_ constants: index 15, COLOR_BTNFACE, gives 0xF0F0F0. An
// index outside the table gives 0, which is black.
DWORD GetSysColor(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kSysColors))) return 0;
  return kSysColors[index];
}

COLORREF ColorToRGB(TColor color) {
  // Tested before the mask below, which would turn clDefault (0x20000000) into 0, black.
  if (color == clNone || color == clDefault) return 0xFFFFFF;
  // A full top byte marks a system colour and the low byte is its index: clHighlight is
  // 0xFF00000D, so entry 13, 0xD77800, is returned.
  if ((static_cast<std::uint32_t>(color) & 0xFF000000u) == 0xFF000000u) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color) & 0x00FFFFFFu;
}

std::string GetShortHint(const std::string& hint) {
  auto bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

// The first bar alone splits the hint: "a|b|c" has the long part "b|c", and "Open|" has an empty
// one.
std::string GetLongHint(const std::string& hint) {
  auto bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// With allowEnd the index may equal Count(), so that Insert can append, or put the first item into
// an empty list at 0.
void TStrings::Check(int index, bool allowEnd) const {
  int limit = Count() + (allowEnd ? 1 : 0);
  if (index < 0 || index >= limit)
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TStrings::Notify(Op op, int index) {
  // A change made during an update is dropped, not queued; EndUpdate makes up for it with a single
  // Changed.
  if (updating_ > 0) return;
  switch (op) {
    case Op::Insert: ItemInserted(index); break;
    case Op::Delete: ItemDeleted(index); break;
    case Op::Set: ItemSet(index); break;
    case Op::All: Changed(); break;
  }
}

const std::string& TStrings::Strings(int index) const {
  Check(index);
  return items_[static_cast<std::size_t>(index)].first;
}

void TStrings::SetString(int index, const std::string& text) {
  Check(index);
  items_[static_cast<std::size_t>(index)].first = text;
  Notify(Op::Set, index);
}

void* TStrings::Objects(int index) const {
  Check(index);
  return items_[static_cast<std::size_t>(index)].second;
}

// Replaces the pointer alone and calls no hook. The list never deletes the objects attached to it.
void TStrings::SetObject(int index, void* object) {
  Check(index);
  items_[static_cast<std::size_t>(index)].second = object;
}

int TStrings::AddObject(const std::string& text, void* object) {
  items_.emplace_back(text, object);
  int index = Count() - 1;
  Notify(Op::Insert, index);
  return index;
}

void TStrings::Insert(int index, const std::string& text) {
  Check(index, true);
  items_.insert(items_.begin() + index, {text, nullptr});
  Notify(Op::Insert, index);
}

// The hook runs after the item is gone, so the index it gets already belongs to the item that
// followed.
void TStrings::Delete(int index) {
  Check(index);
  items_.erase(items_.begin() + index);
  Notify(Op::Delete, index);
}

void TStrings::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Notify(Op::All, 0);
}

// Compares without regard to case and returns the first match, or -1.
int TStrings::IndexOf(const std::string& text) const {
  for (int i = 0; i < Count(); ++i)
    if (win32::EqualsNoCase(items_[static_cast<std::size_t>(i)].first, text)) return i;
  return -1;
}

int TStrings::IndexOfObject(const void* object) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)].second == object) return i;
  return -1;
}

std::string TStrings::Text() const {
  std::string out;
  for (const auto& item : items_) {
    out += item.first;
    out += "\r\n";
  }
  return out;
}

// Drops the old items with their objects. A line end closes a line and starts none:
// "a\r\n\r\nb\r\n" gives "a", "" and "b", so the result of Text() reads back as the same lines.
void TStrings::SetText(const std::string& text) {
  items_.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      items_.emplace_back(text.substr(start), nullptr);
      break;
    }
    items_.emplace_back(text.substr(start, end - start), nullptr);
    // Steps over the LF of a CR LF pair, which would otherwise count as an empty line.
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  Notify(Op::All, 0);
}

std::string TStrings::CommaText() const {
  std::string out;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const std::string& s = items_[i].first;
    if (i) out += ',';
    // An empty item is written as two quotes, to keep it apart from no item at all. Inner quotes
    // are doubled: x"y becomes "x""y".
    if (s.empty() || s.find_first_of(" ,\"") != std::string::npos) {
      out += '"';
      for (char c : s) {
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    } else {
      out += s;
    }
  }
  return out;
}

void TStrings::SetCommaText(const std::string& text) {
  items_.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::string item;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          // Two quotes in a row inside a quoted item stand for one; a single quote ends the item.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      while (i < text.size() && text[i] != ',') ++i;
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != ' ') item += text[i++];
      while (i < text.size() && text[i] != ',') ++i;
    }
    items_.emplace_back(item, nullptr);
    if (i < text.size() && text[i] == ',') {
      ++i;
      // A comma at the very end announces one more, empty item: "a," gives "a" and "".
      if (i == text.size()) items_.emplace_back("", nullptr);
    }
  }
  Notify(Op::All, 0);
}

void TStrings::Assign(const TStrings& other) {
  if (&other == this) return;
  items_ = other.items_;
  Notify(Op::All, 0);
}

void TStrings::AddStrings(const TStrings& other) {
  // Copied first so that a list can be added to itself; a vector must not insert from its own
  // range.
  auto copy = other.items_;
  items_.insert(items_.end(), copy.begin(), copy.end());
  Notify(Op::All, 0);
}

void TStrings::EndUpdate() {
  // Only the outermost call reports, and a call without BeginUpdate does nothing.
  if (updating_ > 0 && --updating_ == 0) Changed();
}

std::string TStrings::Values(const std::string& name) const {
  for (const auto& item : items_) {
    auto eq = item.first.find('=');
    // Splits at the first equals sign, so "a=b=c" has the value "b=c". The first matching name
    // wins, whatever its case.
    if (eq != std::string::npos && win32::EqualsNoCase(item.first.substr(0, eq), name)) return item.first.substr(eq + 1);
  }
  return {};
}

std::vector<std::string> TStrings::ToVector() const {
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const auto& item : items_) out.push_back(item.first);
  return out;
}

void TStringList::Changed() {
  // Calling an empty std::function would throw.
  if (OnChange) OnChange(this);
}
