// The generator's presets: named snapshots of the signal settings, kept in
// memory as an array of fixed 88-byte records and in the file
// "generator.sav" as the same records, little-endian, one after another.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace generator {

// One preset, byte for byte as it is stored.
struct SavedSignalRecord {
  char name[32];  // UTF-8, ended by a zero byte
  std::int32_t signalType;
  std::uint8_t reserved1[4];
  double amplitude;  // V
  double frequency;  // Hz
  double duration;   // s
  double offset;     // V
  std::uint8_t filter;  // 1 output filter on
  std::uint8_t reserved2[3];
  std::int32_t polarity;  // 0 positive, 1 negative, 2 bipolar
  std::uint8_t singleShot;
  std::uint8_t reserved3[3];
  std::uint8_t reserved4[4];
};
static_assert(std::endian::native == std::endian::little, "records are read and written as they lie in memory");
static_assert(sizeof(double) == 8);
static_assert(sizeof(SavedSignalRecord) == 88);
static_assert(offsetof(SavedSignalRecord, name) == 0);
static_assert(offsetof(SavedSignalRecord, signalType) == 32);
static_assert(offsetof(SavedSignalRecord, reserved1) == 36);
static_assert(offsetof(SavedSignalRecord, amplitude) == 40);
static_assert(offsetof(SavedSignalRecord, frequency) == 48);
static_assert(offsetof(SavedSignalRecord, duration) == 56);
static_assert(offsetof(SavedSignalRecord, offset) == 64);
static_assert(offsetof(SavedSignalRecord, filter) == 72);
static_assert(offsetof(SavedSignalRecord, reserved2) == 73);
static_assert(offsetof(SavedSignalRecord, polarity) == 76);
static_assert(offsetof(SavedSignalRecord, singleShot) == 80);
static_assert(offsetof(SavedSignalRecord, reserved3) == 81);
static_assert(offsetof(SavedSignalRecord, reserved4) == 84);

inline constexpr std::size_t kPresetRecordSize = sizeof(SavedSignalRecord);
// A name of this many characters or more is refused.
inline constexpr std::size_t kPresetNameLimit = 30;

// A zeroed record.
SavedSignalRecord EmptyPresetRecord();
// The record's name: at most 32 bytes up to the first zero, an incomplete
// last UTF-8 character dropped.
std::string PresetName(const SavedSignalRecord& record);
// Writes `name` into the record's name field, zero-ended: cut at the last
// whole UTF-8 character that fits in 31 bytes; the rest of the field is
// zeroed.
void SetPresetName(SavedSignalRecord& record, const std::string& name);
// The number of UTF-8 characters of `text`.
std::size_t Utf8Length(const std::string& text);

// Results of the store's operations.
enum PresetResult : int { kPresetOk = 1, kPresetNothing = 0, kPresetFailed = -1, kPresetShort = -2 };

class PresetsStore {
 public:
  // An empty store for the file at `path`, loaded at once.
  explicit PresetsStore(std::string path);
  // Writes the file (see Save).
  ~PresetsStore();
  PresetsStore(const PresetsStore&) = delete;
  PresetsStore& operator=(const PresetsStore&) = delete;

  // Reads the whole file: kPresetFailed when it cannot be opened,
  // kPresetNothing when it holds no whole record (the store keeps what it
  // had), kPresetShort when fewer bytes arrive than its length (the store
  // keeps its presets), else kPresetOk with preset 1 current. A file whose
  // length is not a whole number of records is damaged (Damaged()): it is
  // not read and kPresetFailed is returned.
  int Load();
  // Writes every record, reserved bytes zeroed, into a new file that then
  // replaces the old one, so that a failed write keeps the old file
  // (kPresetFailed, WriteError() says why); the folder is created when
  // missing. A file that exists but could not be read whole, or is damaged,
  // is left as it is (kPresetNothing) until presets were saved, renamed or
  // deleted.
  int Save();
  // The last Load found a file that is not a whole number of records.
  bool Damaged() const { return damaged_; }
  // Why the last Save could not write the file; empty when it did or did
  // not try.
  const std::string& WriteError() const { return writeError_; }
  // No presets; none current.
  void Clear();

  int GetCount() const { return static_cast<int>(records_.size()); }
  // Preset n (from 1) becomes current: kPresetOk, else kPresetFailed.
  int Select(int n);
  // Select(n) and the record.
  int GetRecord(int n, SavedSignalRecord& out);
  int GetCurrent(SavedSignalRecord& out) const;
  int Current() const { return current_; }
  // Renames preset n (from 1): kPresetFailed for a name of kPresetNameLimit
  // characters or more, or no such preset. The current copy is not touched.
  int SetName(const std::string& name, int n);
  // Inserts `record` as preset number `position` (0 acts as 1), the others
  // following one place further; at position == count it is appended.
  // kPresetFailed outside 0..count. The current preset stays as it was.
  int Insert(const SavedSignalRecord& record, int position);
  int Append(const SavedSignalRecord& record) { return Insert(record, GetCount()); }
  // Removes preset n (from 1). When it was current, the one before it (or
  // the new first one) becomes current.
  int Delete(int n);

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::vector<SavedSignalRecord> records_;
  int current_ = 0;
  SavedSignalRecord currentRecord_;
  // The file exists but was not read whole: it is kept until presets change.
  bool keepFile_ = false;
  bool damaged_ = false;
  bool changed_ = false;
  // Saved since the last change: the destructor does not write again.
  bool saved_ = false;
  std::string writeError_;
};

}  // namespace generator
