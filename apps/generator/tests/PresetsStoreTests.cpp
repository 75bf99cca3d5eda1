// The presets file and the store that holds it in memory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "apps/generator/logic/PresetsStore.h"
#include "tests/support/ScratchFolder.h"

namespace generator {
namespace {

class PresetsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = qortest::MakeScratchFolder("generator-presets");
    ASSERT_FALSE(root_.empty());
    path_ = root_ + "/generator.sav";
  }
  void TearDown() override { qortest::RemoveScratch(root_); }
  void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string Read() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static SavedSignalRecord Record(const std::string& name, int type) {
    SavedSignalRecord r = EmptyPresetRecord();
    SetPresetName(r, name);
    r.signalType = type;
    r.amplitude = 1.5;
    r.frequency = 1000;
    r.duration = 0.001;
    r.offset = -0.25;
    r.filter = 1;
    r.polarity = 2;
    r.singleShot = 0;
    return r;
  }
  static std::string Bytes(const SavedSignalRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }
  static std::vector<std::string> Names(PresetsStore& s) {
    std::vector<std::string> names;
    SavedSignalRecord r;
    for (int n = 1; s.GetRecord(n, r) == kPresetOk; ++n) names.push_back(PresetName(r));
    return names;
  }
  std::string root_, path_;
};

TEST_F(PresetsStoreTest, AFileWithAPartOfARecordIsDamagedAndKept) {
  // Shorter than one record, or whole records and a part of one: nothing is
  // read and the file stays as it was.
  const std::string whole = Bytes(Record("first", 1));
  for (const std::string& bytes : {std::string(87, 'x'), std::string(1, 'x'), whole + whole + std::string(24, 'y')}) {
    SCOPED_TRACE(bytes.size());
    Write(bytes);
    {
      PresetsStore store(path_);
      EXPECT_TRUE(store.Damaged());
      EXPECT_EQ(store.GetCount(), 0);
      EXPECT_EQ(store.Load(), kPresetFailed);
    }
    EXPECT_EQ(Read(), bytes);
  }
  // An empty file is no damage: it holds no preset.
  Write("");
  PresetsStore store(path_);
  EXPECT_FALSE(store.Damaged());
  EXPECT_EQ(store.Load(), kPresetNothing);
}

TEST_F(PresetsStoreTest, LoadingAndWritingBack) {
  // Two records; the file comes back byte for byte but for the reserved
  // bytes.
  SavedSignalRecord a = Record("first", 1), b = Record("второй", 6);
  std::memset(a.reserved1, 0xAA, 4);
  std::memset(b.reserved2, 0xBB, 3);
  std::memset(b.reserved3, 0xCC, 3);
  std::memset(b.reserved4, 0xDD, 4);
  // Bytes after the name's terminator are kept as they were read.
  a.name[20] = 'z';
  Write(Bytes(a) + Bytes(b));
  {
    PresetsStore store(path_);
    ASSERT_EQ(store.GetCount(), 2);
    EXPECT_FALSE(store.Damaged());
    EXPECT_EQ(store.Current(), 1);
    EXPECT_EQ(Names(store), (std::vector<std::string>{"first", "второй"}));
    SavedSignalRecord r;
    ASSERT_EQ(store.GetRecord(2, r), kPresetOk);
    EXPECT_EQ(r.signalType, 6);
    EXPECT_EQ(r.offset, -0.25);
    EXPECT_EQ(store.GetRecord(3, r), kPresetFailed);
    EXPECT_EQ(store.GetRecord(0, r), kPresetFailed);
  }
  const std::string written = Read();
  ASSERT_EQ(written.size(), 176u);
  SavedSignalRecord ca = a, cb = b;
  std::memset(ca.reserved1, 0, 4);
  std::memset(cb.reserved2, 0, 3);
  std::memset(cb.reserved3, 0, 3);
  std::memset(cb.reserved4, 0, 4);
  EXPECT_EQ(written, Bytes(ca) + Bytes(cb));
}

TEST_F(PresetsStoreTest, InsertDeleteAndSelect) {
  PresetsStore store(path_);
  EXPECT_EQ(store.Load(), kPresetFailed);  // no file yet
  EXPECT_EQ(store.Append(Record("a", 1)), kPresetOk);
  EXPECT_EQ(store.Append(Record("c", 1)), kPresetOk);
  EXPECT_EQ(store.Append(Record("d", 1)), kPresetOk);
  // Before the record numbered by the position; 0 acts as 1; count appends.
  EXPECT_EQ(store.Insert(Record("b", 1), 2), kPresetOk);
  EXPECT_EQ(store.Insert(Record("0", 1), 0), kPresetOk);
  EXPECT_EQ(store.Insert(Record("z", 1), 5), kPresetOk);
  EXPECT_EQ(store.Insert(Record("bad", 1), 7), kPresetFailed);
  EXPECT_EQ(store.Insert(Record("bad", 1), -1), kPresetFailed);
  EXPECT_EQ(Names(store), (std::vector<std::string>{"0", "a", "b", "c", "d", "z"}));
  // Deleting the current one makes the one before it current.
  ASSERT_EQ(store.Select(3), kPresetOk);
  EXPECT_EQ(store.Delete(3), kPresetOk);
  EXPECT_EQ(store.Current(), 2);
  SavedSignalRecord r;
  store.GetCurrent(r);
  EXPECT_EQ(PresetName(r), "a");
  // The first, when current, leaves the new first current; the last one
  // leaves none.
  ASSERT_EQ(store.Select(1), kPresetOk);
  EXPECT_EQ(store.Delete(1), kPresetOk);
  EXPECT_EQ(store.Current(), 1);
  EXPECT_EQ(store.Delete(7), kPresetFailed);
  while (store.GetCount() > 0) store.Delete(1);
  EXPECT_EQ(store.Current(), 0);
  EXPECT_EQ(store.Delete(1), kPresetFailed);
}

TEST_F(PresetsStoreTest, Names) {
  PresetsStore store(path_);
  store.Append(Record("x", 1));
  struct Case {
    std::string name;
    int result;
    std::string stored;
  };
  std::string cyrillic20;
  for (int i = 0; i < 20; ++i) cyrillic20 += "ж";
  const Case cases[] = {
      {std::string(29, 'n'), kPresetOk, std::string(29, 'n')},
      {std::string(30, 'n'), kPresetFailed, std::string(29, 'n')},
      // 20 letters of two bytes each: the 31 bytes hold 15 of them.
      {cyrillic20, kPresetOk, cyrillic20.substr(0, 30)},
      {"имя", kPresetOk, "имя"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store.SetName(c.name, 1), c.result) << c.name;
    SavedSignalRecord r;
    store.GetRecord(1, r);
    EXPECT_EQ(PresetName(r), c.stored) << c.name;
  }
  EXPECT_EQ(store.SetName("y", 2), kPresetFailed);
  // Reading takes at most 32 bytes and drops an incomplete last character.
  SavedSignalRecord r = EmptyPresetRecord();
  std::memset(r.name, 'a', 31);
  r.name[31] = '\xD0';  // the first byte of a two-byte letter
  EXPECT_EQ(PresetName(r), std::string(31, 'a'));
  std::memset(r.name, 'b', 32);
  EXPECT_EQ(PresetName(r), std::string(32, 'b'));
}

TEST_F(PresetsStoreTest, TheFolderIsCreatedAndAFailedWriteSaysWhy) {
  // A fresh system: the maker's folder is not there yet.
  const std::string fresh = root_ + "/config/maker/generator.sav";
  {
    PresetsStore store(fresh);
    store.Append(Record("first", 1));
    EXPECT_EQ(store.Save(), kPresetOk);
    EXPECT_EQ(store.WriteError(), "");
  }
  EXPECT_EQ(std::filesystem::file_size(fresh), kPresetRecordSize);
  // A file where the folder should be: the folder cannot be made.
  std::ofstream(root_ + "/blocked") << "x";
  PresetsStore blocked(root_ + "/blocked/generator.sav");
  blocked.Append(Record("first", 1));
  EXPECT_EQ(blocked.Save(), kPresetFailed);
  EXPECT_NE(blocked.WriteError(), "");
  // Nothing to write: no reason either.
  PresetsStore none("");
  EXPECT_EQ(none.Save(), kPresetFailed);
  EXPECT_EQ(none.WriteError(), "");
}

TEST_F(PresetsStoreTest, AFileThatWasNotReadWholeIsKeptUntilPresetsChange) {
  Write(Bytes(Record("kept", 1)));
  {
    // A failed write (a file-size limit below two records) keeps the old file
    // and leaves nothing beside it.
    PresetsStore store(path_);
    store.Append(Record("new", 2));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit small{kPresetRecordSize + 1, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = store.Save();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(result, kPresetFailed);
    EXPECT_EQ(store.WriteError(), std::system_category().message(EFBIG));
  }
  EXPECT_EQ(Read(), Bytes(Record("kept", 1)));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_), std::filesystem::directory_iterator()), 1);
  {
    PresetsStore store(path_);
    EXPECT_EQ(store.GetCount(), 1);
    store.Append(Record("new", 2));
  }
  EXPECT_EQ(Read().size(), 2 * kPresetRecordSize);
  // An unreadable file (here a folder in its place) stays as it is.
  std::filesystem::remove(path_);
  std::filesystem::create_directory(path_);
  {
    PresetsStore store(path_);
    EXPECT_EQ(store.GetCount(), 0);
  }
  EXPECT_TRUE(std::filesystem::is_directory(path_));
}

}  // namespace
}  // namespace generator
