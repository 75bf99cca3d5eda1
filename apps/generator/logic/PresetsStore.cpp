/*
 * Holds the preset records in a vector numbered from 1 and moves them to and from disk as one
 * block. The constructor loads, edits touch memory only, and the destructor writes unless a Save
 * has run since the last edit. Load sets keepFile_ for a file it found but could not take over,
 * edits set changed_ and clear saved_, and Save weighs keepFile_ against changed_ before it
 * touches the disk. The current preset is a copy in currentRecord_, so an edit in the vector does
 * not reach it by itself.
 */
#include "apps/generator/logic/PresetsStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/win32/WinFolders.h"
#include "platform/win32/WinReplace.h"

namespace generator {

namespace {

// The length of the longest prefix of `text` (at most `limit` bytes) that
// ends at a whole UTF-8 character.
std::size_t WholeCharacters(const char* text, std::size_t length, std::size_t limit) {
  // Only lead bytes are examined; a byte that starts no valid sequence counts as one character, so
  // the loop keeps advancing. For a one-byte letter followed by a two-byte one and limit 2, the
  // second would end at 3, so the result is 1.
  std::size_t end = 0;
  std::size_t i = 0;
  while (i < length && i < limit) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (i + n > length || i + n > limit) break;
    i += n;
    end = i;
  }
  return end;
}

}  // namespace

SavedSignalRecord EmptyPresetRecord() {
  SavedSignalRecord r;
  std::memset(&r, 0, sizeof r);
  return r;
}

std::string PresetName(const SavedSignalRecord& record) {
  const std::size_t length = strnlen(record.name, sizeof record.name);
  return std::string(record.name, WholeCharacters(record.name, length, length));
}

void SetPresetName(SavedSignalRecord& record, const std::string& name) {
  std::memset(record.name, 0, sizeof record.name);
  // The limit of 31 leaves the last byte of the field to the zero set above. Sixteen two-byte
  // letters (32 bytes) are cut to fifteen, 30 bytes.
  const std::size_t n = WholeCharacters(name.data(), strnlen(name.c_str(), name.size()), sizeof record.name - 1);
  std::memcpy(record.name, name.data(), n);
}

std::size_t Utf8Length(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts once,
    // by its lead byte.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

PresetsStore::PresetsStore(std::string path) : path_(std::move(path)), currentRecord_(EmptyPresetRecord()) {
  if (!path_.empty()) Load();
}

PresetsStore::~PresetsStore() {
  if (!saved_) Save();
}

int PresetsStore::Load() {
  keepFile_ = false;
  damaged_ = false;
  saved_ = false;
  std::error_code ec;
  // The error_code overload reports trouble as false instead of throwing. keepFile_ stays false
  // here, so a later Save may create the file.
  if (path_.empty() || !std::filesystem::is_regular_file(path_, ec)) return kPresetFailed;
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    keepFile_ = true;
    return kPresetFailed;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length < 0) {
    keepFile_ = true;
    return kPresetFailed;
  }
  // For example, 200 bytes are two records of 88 and 24 bytes over.
  if (static_cast<std::size_t>(length) % kPresetRecordSize != 0) {
    // A part of a record: the file is damaged, and kept as it is.
    keepFile_ = true;
    damaged_ = true;
    return kPresetFailed;
  }
  if (length == 0) return kPresetNothing;
  const std::size_t n = static_cast<std::size_t>(length) / kPresetRecordSize;
  // The bytes go into a local vector first; records_ is replaced only once all of them have
  // arrived.
  std::vector<SavedSignalRecord> records(n);
  in.seekg(0, std::ios::beg);
  in.read(reinterpret_cast<char*>(records.data()), static_cast<std::streamsize>(n * kPresetRecordSize));
  if (static_cast<std::size_t>(in.gcount()) != n * kPresetRecordSize) {
    keepFile_ = true;
    return kPresetShort;
  }
  records_ = std::move(records);
  current_ = 1;
  currentRecord_ = records_[0];
  return kPresetOk;
}

int PresetsStore::Save() {
  writeError_.clear();
  // Set before anything can fail, so the destructor does not repeat a failed attempt.
  saved_ = true;
  if (path_.empty()) return kPresetFailed;
  if (keepFile_ && !changed_) return kPresetNothing;
  // The reserved bytes are zeroed in a copy, which leaves the records in memory as they were
  // loaded or inserted.
  std::vector<SavedSignalRecord> out = records_;
  for (SavedSignalRecord& r : out) {
    std::memset(r.reserved1, 0, sizeof r.reserved1);
    std::memset(r.reserved2, 0, sizeof r.reserved2);
    std::memset(r.reserved3, 0, sizeof r.reserved3);
    std::memset(r.reserved4, 0, sizeof r.reserved4);
  }
  // The folder (the maker's, on a fresh system) may not be there yet.
  const std::string folder = std::filesystem::path(path_).parent_path().string();
  if (!folder.empty() && !win32::EnsureFolder(folder)) {
    // errno is taken at once, before building the message can change it.
    const int err = errno;
    writeError_ = std::system_category().message(err != 0 ? err : ENOTDIR);
    return kPresetFailed;
  }
  // Cleared so that an old error is not reported as the cause; if it is still 0 after a failure,
  // EIO stands in.
  errno = 0;
  // A device in the file's place is written where it stands; a named pipe
  // or a socket is never replaced by a file.
  if (!win32::WriteFileReplacing(path_,
                                 std::string_view(reinterpret_cast<const char*>(out.data()),
                                                  out.size() * kPresetRecordSize),
                                 0666, win32::NotRegular::Keep)) {
    const int err = errno;
    writeError_ = win32::SaveProblemText(err != 0 ? err : EIO);
    return kPresetFailed;
  }
  keepFile_ = false;
  return kPresetOk;
}

void PresetsStore::Clear() {
  // Clearing an empty store is no change, so a file held by keepFile_ stays protected.
  if (!records_.empty()) changed_ = true;
  saved_ = false;
  records_.clear();
  current_ = 0;
}

int PresetsStore::Select(int n) {
  if (n < 1 || n > GetCount()) return kPresetFailed;
  current_ = n;
  currentRecord_ = records_[static_cast<std::size_t>(n - 1)];
  return kPresetOk;
}

int PresetsStore::GetRecord(int n, SavedSignalRecord& out) {
  if (Select(n) != kPresetOk) return kPresetFailed;
  out = currentRecord_;
  return kPresetOk;
}

int PresetsStore::GetCurrent(SavedSignalRecord& out) const {
  // With nothing selected yet this is the zeroed record from the constructor.
  out = currentRecord_;
  return kPresetOk;
}

int PresetsStore::SetName(const std::string& name, int n) {
  if (n < 1 || n > GetCount() || Utf8Length(name) >= kPresetNameLimit) return kPresetFailed;
  SetPresetName(records_[static_cast<std::size_t>(n - 1)], name);
  changed_ = true;
  saved_ = false;
  return kPresetOk;
}

int PresetsStore::Insert(const SavedSignalRecord& record, int position) {
  if (position < 0 || position > GetCount()) return kPresetFailed;
  // Position 2 of 3 goes to index 1, in front of the old second preset; position 3 equals the
  // count and goes to index 3, the end.
  const std::size_t at = position == GetCount() ? records_.size() : static_cast<std::size_t>(position == 0 ? 0 : position - 1);
  records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), record);
  changed_ = true;
  saved_ = false;
  return kPresetOk;
}

int PresetsStore::Delete(int n) {
  if (n < 1 || n > GetCount()) return kPresetFailed;
  records_.erase(records_.begin() + (n - 1));
  changed_ = true;
  saved_ = false;
  if (n != current_) return kPresetOk;
  // n equals current_ here, and the preset before it was not moved by the erase.
  if (n > 1) return Select(current_ - 1);
  if (!records_.empty()) return Select(1);
  current_ = 0;
  return kPresetOk;
}

}  // namespace generator
