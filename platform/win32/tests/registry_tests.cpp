/*
 * Exercises the Win32 registry calls over a store that is a folder of text files, one .reg file
 * per hive. A test typically creates a key through the fixture, writes values, closes the handle,
 * opens the key again and compares status codes, sizes and bytes. Some tests go round the calls:
 * they read the hive file directly, or change its mode, owner or content and then expect the next
 * open to notice. The store folder on disk and the environment variables that choose it are the
 * shared state, so two tests fork children to work on one store or to bound a wait.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/WinFolders.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinString.h"
#include "platform/win32/WinRegistryText.h"
#include "tests/support/ScratchRegistry.h"

namespace fs = std::filesystem;

namespace {

// Every test works in its own store folder.
class Registry : public qortest::ScratchRegistryTest {
 protected:
  Registry() : ScratchRegistryTest("qor-reg", "store") {}

  // The caller closes the returned handle. A failure is recorded without ending the test, because
  // ASSERT macros cannot be used in a function that returns a value; a test that cannot go on
  // without the key has to check for null itself.
  HKEY Create(const char* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, access, nullptr, &key, nullptr), 0);
    return key;
  }
  // The size passed is text.size(), so no terminator reaches the store. The status is returned
  // rather than checked here, which lets a forked child count failures and lets a test expect a
  // refusal.
  static LSTATUS SetString(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size()));
  }
  // Reads the file from disk on each call and so shows what was really written, not what the
  // registry calls report. A missing file gives an empty string.
  std::string HiveText() const {
    std::ifstream in(store_ + "/HKEY_LOCAL_MACHINE.reg");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(Registry, StringIsStoredAsGivenWithoutTerminator) {
  HKEY key = Create("SOFTWARE\\Ostwind LTD\\Base library\\2.0\\QorSimpleConfig");
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(SetString(key, "UIName", "IQorSimpleConfig"), 0);
  ASSERT_EQ(RegCloseKey(key), 0);

  // Intermediate keys exist on their own.
  HKEY mid = nullptr;
  // Only the deepest path was created, so this open succeeds only if the creation also made each
  // key on the way.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostwind LTD", 0, KEY_READ, &mid), 0);
  RegCloseKey(mid);

  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\QorSimpleConfig", 0,
                          KEY_READ, &key),
            0);
  char buffer[64];
  // The fill shows how far the call writes: 16 letters take bytes 0 to 15, and byte 16 must still
  // hold an X afterwards.
  std::memset(buffer, 'X', sizeof buffer);
  DWORD type = 0;
  DWORD size = sizeof buffer;
  // The size goes in as the room in the buffer, 64, and comes out as the bytes of the value, 16.
  ASSERT_EQ(RegQueryValueExA(key, "UIName", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), 0);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(std::string(buffer, 16), "IQorSimpleConfig");
  EXPECT_EQ(buffer[16], 'X');  // no terminator was stored or added

  // The wide form reports UTF-16 bytes, again without a terminator.
  char16_t wide[32];
  size = sizeof wide;
  // The value was stored as UIName and is found in lower case. Its 16 letters are two bytes each
  // in UTF-16, hence the 32 expected below.
  ASSERT_EQ(RegQueryValueExW(key, u"uiname", nullptr, &type, reinterpret_cast<BYTE*>(wide), &size), 0);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(std::u16string(wide, 16), u"IQorSimpleConfig");
  RegCloseKey(key);
  EXPECT_NE(HiveText().find("\"UIName\"=\"IQorSimpleConfig\""), std::string::npos) << HiveText();
}

TEST_F(Registry, ShortBufferGivesMoreDataWithSizeNeeded) {
  HKEY key = Create("SOFTWARE\\T");
  ASSERT_EQ(SetString(key, "path", "/opt/qor/modules/QorSettings.so"), 0);
  // The size is an in and out argument throughout: room on the way in, bytes needed on the way
  // out. The path has 31 characters and no terminator, so both the question with null data and the
  // failed read report 31.
  DWORD size = 0;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "path", nullptr, &type, nullptr, &size), 0);  // null data asks the size
  EXPECT_EQ(size, 31u);
  char small[8];
  // The size was overwritten with 31 by the question above and must be set back to the real room,
  // 8, or the call would believe the buffer is large enough.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "path", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 31u);
  // A buffer without a size says nothing about its room, so the call is refused instead of writing
  // into it.
  EXPECT_EQ(RegQueryValueExA(key, "path", nullptr, &type, reinterpret_cast<BYTE*>(small), nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirCase) {
  RegCloseKey(Create("SOFTWARE\\Ostwind LTD\\Base library\\2.0\\SIGMORK"));
  HKEY key = nullptr;
  // Each part of the path differs in case from the one created, and the call is the wide one
  // though the key was made through the narrow one.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\OSTWIND ltd\\base library\\2.0\\sigmork", 0, KEY_READ,
                          &key),
            0);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostwind LTD\\Base library\\2.0", 0, KEY_READ, &key), 0);
  char name[32];
  // On the way in the length counts the room including the terminator, 32; on the way out it
  // counts the name alone, 7 for SIGMORK.
  DWORD length = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), 0);
  // The name comes back as it was first given, although the key has since been opened in another
  // case.
  EXPECT_STREQ(name, "SIGMORK");
  EXPECT_EQ(length, 7u);
  RegCloseKey(key);
  // Creating it again in another case opens the same key.
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\ostwind ltd\\base library\\2.0\\Sigmork", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            0);
  // The disposition tells an opened key from a new one. Without it a second key that differs only
  // in case would go unnoticed, as both outcomes return 0.
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
}

TEST_F(Registry, EnumerationIsSortedAndEndsWith259) {
  // The keys are made out of order on purpose, so an enumeration in order of creation would fail.
  // The last name begins with a two-byte UTF-8 letter and must come after the Latin ones.
  for (const char* name : {"b", "Ab", "c", "A", "\xD0\x96urnal"}) {
    RegCloseKey(Create((std::string("SOFTWARE\\List\\") + name).c_str()));
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\List", 0, KEY_READ, &key), 0);
  std::vector<std::string> names;
  // Declared outside the loop because the status that ends it is checked afterwards: only
  // ERROR_NO_MORE_ITEMS is a proper end, and another error would otherwise look like a short list.
  LSTATUS r = 0;
  for (DWORD i = 0;; ++i) {
    char name[64];
    // Set again in each round, since the call replaces the room with the length of the name just
    // read.
    DWORD length = sizeof name;
    r = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (r != 0) break;
    names.emplace_back(name, length);
  }
  EXPECT_EQ(r, ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "Ab", "b", "c", "\xD0\x96urnal"}));
  // Index 1 is "Ab", which needs three characters with its terminator, so two bytes are one too
  // few.
  char small[2];
  DWORD length = sizeof small;
  EXPECT_EQ(RegEnumKeyExA(key, 1, small, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  char16_t wide[3];
  length = 3;  // "Ab" and its terminator fit exactly
  EXPECT_EQ(RegEnumKeyExW(key, 1, wide, &length, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(std::u16string(wide), u"Ab");
  RegCloseKey(key);
}

TEST_F(Registry, DeletingKeys) {
  RegCloseKey(Create("SOFTWARE\\D\\Leaf"));
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\D", 0, KEY_ALL_ACCESS, &parent), 0);
  // An empty name stands for the key behind the handle itself. Here that key still has Leaf below
  // it, and a deletion does not take subkeys along.
  EXPECT_EQ(RegDeleteKeyA(parent, ""), ERROR_ACCESS_DENIED);  // it has a subkey
  EXPECT_EQ(RegDeleteKeyA(parent, "Missing"), ERROR_FILE_NOT_FOUND);

  HKEY leaf = nullptr;
  ASSERT_EQ(RegOpenKeyExA(parent, "leaf", 0, KEY_READ, &leaf), 0);
  // The rights asked for when the handle was opened decide, not the state of the key: the same
  // deletion succeeds below through a handle opened with full access.
  EXPECT_EQ(RegDeleteKeyA(leaf, ""), ERROR_ACCESS_DENIED);  // opened for reading only
  RegCloseKey(leaf);
  ASSERT_EQ(RegOpenKeyExA(parent, "leaf", 0, KEY_ALL_ACCESS, &leaf), 0);
  ASSERT_EQ(RegDeleteKeyA(leaf, ""), 0);  // the empty name deletes the opened key
  DWORD size = 0;
  // The handle outlives its key. Until it is closed, calls through it must answer that the key is
  // deleted rather than that the value is missing.
  EXPECT_EQ(RegQueryValueExA(leaf, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  RegCloseKey(leaf);
  EXPECT_EQ(RegOpenKeyExA(parent, "Leaf", 0, KEY_READ, &leaf), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(parent, ""), 0);  // now empty: its parent stays
  RegCloseKey(parent);
  HKEY software = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &software), 0);
  RegCloseKey(software);
  // The predefined key is the root of the hive and cannot be deleted, whatever lies below it.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, ErrorsOfPathsHandlesAndRights) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // After the failed open the handle is still null, so a caller cannot mistake it for an open key.
  EXPECT_EQ(key, nullptr);
  // A path is relative to the handle given; a leading backslash is an error of its own and not a
  // key that was not found.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "\\SOFTWARE", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
  // The address of a local variable is no handle the registry gave out. The call has to find that
  // out and return an error.
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&key)), ERROR_INVALID_HANDLE);
  RegCloseKey(Create("SOFTWARE\\R"));
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\R", 0, KEY_READ, &key), 0);
  // The handle was opened for reading, so the write is refused at the call and not at a later
  // close.
  EXPECT_EQ(SetString(key, "v", "x"), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  // The user hive is a hive of its own.
  HKEY user = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\U", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &user, nullptr),
            0);
  RegCloseKey(user);
  // The same path was just made under the current user. Finding it here would mean that the two
  // hives share their keys.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\U", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(fs::exists(store_ + "/HKEY_CURRENT_USER.reg"));
}

// Values of every kind survive the text file byte for byte.
TEST_F(Registry, ValuesRoundTripThroughTheFile) {
  // The data is held as raw bytes, not text, so that strings of odd length and broken UTF-16 can
  // be stored and compared exactly.
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // Lays the text out low byte first, as the wide calls take it: the letter U+041D becomes the
  // bytes 1D 04. No terminator is added, so a case that wants one carries it in its text.
  auto utf16 = [](std::u16string_view s) {
    std::vector<BYTE> d;
    for (char16_t c : s) {
      d.push_back(static_cast<BYTE>(c & 0xFF));
      d.push_back(static_cast<BYTE>(c >> 8));
    }
    return d;
  };
  // Each row is something a text format could lose: a stored terminator, quotes and control
  // characters, a lone surrogate that has no UTF-8 form, empty data, the value without a name, a
  // number with its top bit set, and a string of three bytes that is no whole count of UTF-16
  // units. The order of the rows matters, because the values are read back by index.
  const std::vector<Case> cases = {
      {"plain", REG_SZ, utf16(u"/opt/qor/x.so")},
      {"terminated", REG_SZ, utf16(std::u16string(u"abc\0", 4))},
      {"escapes", REG_SZ, utf16(u"q\"uote\\back\nline\r\ttab\x01")},
      {"Русский", REG_SZ, utf16(u"Не удалось загрузить")},
      {"lone surrogate", REG_SZ, utf16(std::u16string(1, u'\xD800'))},
      {"empty", REG_SZ, {}},
      {"", REG_SZ, utf16(u"default value")},
      {"expand", REG_EXPAND_SZ, utf16(u"%HOME%/x")},
      {"number", REG_DWORD, {0x2A, 0, 0, 0x80}},
      {"odd string", REG_SZ, {0x41, 0x00, 0x42}},
      {"binary", REG_BINARY, {0x00, 0xFF, 0x10}},
  };
  HKEY key = Create("SOFTWARE\\Values");
  for (const auto& c : cases) {
    std::u16string name;
    for (const char* p = c.name; *p;) {
      // The names are UTF-8; the wide call takes UTF-16.
      unsigned char b = static_cast<unsigned char>(*p);
      if (b < 0x80) {
        name += static_cast<char16_t>(b);
        ++p;
      } else {
        // Joins a two-byte sequence: D0 A0 gives (0x10 << 6) | 0x20 = 0x420. Longer sequences are
        // not handled, so the names in the table must stay within ASCII and two-byte letters.
        name += static_cast<char16_t>(((b & 0x1F) << 6) | (static_cast<unsigned char>(p[1]) & 0x3F));
        p += 2;
      }
    }
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())), 0)
        << c.name;
  }
  RegCloseKey(key);
  std::vector<win32::regtext::Section> sections;
  std::string error;
  // The file is also parsed on its own, so a file that cannot be parsed fails with the parser's
  // own message before values are compared.
  ASSERT_TRUE(win32::regtext::Parse(HiveText(), sections, error)) << error;

  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Values", 0, KEY_READ, &key), 0);
  // Value i must be row i of the table: enumeration is expected to keep the order in which the
  // values were set, unlike the sorted list of subkeys.
  for (DWORD i = 0; i < cases.size(); ++i) {
    char16_t name[64];
    // The room for the name counts characters and the room for the data counts bytes. The longest
    // data in the table is 44 bytes, well within 128.
    DWORD nameLength = 64;
    DWORD type = 0;
    BYTE data[128];
    DWORD size = sizeof data;
    ASSERT_EQ(RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size), 0)
        << cases[i].name;
    EXPECT_EQ(type, cases[i].type) << cases[i].name;
    EXPECT_EQ(std::vector<BYTE>(data, data + size), cases[i].data) << cases[i].name;
  }
  RegCloseKey(key);
}

// Reading a value whole, however long, and always terminated.
TEST_F(Registry, QueryStringReadsWholeAndTerminates) {
  struct Case {
    std::string stored;
    DWORD type;
    std::string expected;
  };
  // 5016 characters, so the read has to cope with a value far longer than a usual path.
  const std::string longPath = "/" + std::string(5000, 'p') + "/QorSettings.so";
  // A stored terminator is dropped from the result: 16 bytes in, 15 characters out. The
  // environment variable in the expandable string is left as it stands. A number is no text, so it
  // gives an empty string, yet the call succeeds and reports the type.
  const std::vector<Case> cases = {
      {longPath, REG_SZ, longPath},
      {std::string("with terminator\0", 16), REG_SZ, "with terminator"},
      {"", REG_SZ, ""},
      {"%HOME%/x.so", REG_EXPAND_SZ, "%HOME%/x.so"},
      {"\x01\x02\x03\x04", REG_DWORD, ""},
  };
  HKEY key = Create("SOFTWARE\\Long");
  for (const auto& c : cases) {
    ASSERT_EQ(RegSetValueExA(key, "v", 0, c.type, reinterpret_cast<const BYTE*>(c.stored.data()),
                             static_cast<DWORD>(c.stored.size())),
              0);
    // Old content that must be gone afterwards; for the rows that expect an empty result it shows
    // that the text was really cleared.
    std::string text = "stale";
    DWORD type = 0;
    ASSERT_EQ(win32::RegQueryString(key, "v", text, &type), 0);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(text, c.expected);
    // The length up to the first zero byte equals the full size, so no terminator is left inside
    // the string.
    EXPECT_EQ(std::strlen(text.c_str()), c.expected.size());
  }
  std::string text;
  EXPECT_EQ(win32::RegQueryString(key, "missing", text, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

// Two processes write at once; each sees the other's values and none is lost.
TEST_F(Registry, ProcessesShareTheStore) {
  RegCloseKey(Create("SOFTWARE\\Shared"));
  auto writer = [&](const char* prefix) -> pid_t {
    // The child keeps to plain counting: an EXPECT that failed there would be recorded in the
    // child's memory and never reach the parent. The exit code carries the result instead.
    const pid_t pid = fork();
    if (pid == 0) {
      HKEY key = nullptr;
      // The comparison gives 0 or 1, and the loop stops at the first failure, so the exit code is
      // 0 or 1.
      int failures = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", 0, KEY_ALL_ACCESS, &key) != 0;
      for (int i = 0; i < 40 && failures == 0; ++i) {
        failures += SetString(key, (prefix + std::to_string(i)).c_str(), prefix) != 0;
      }
      // Leaves at once, without the exit handlers and buffered output that the child copied from
      // the test program.
      _exit(failures);
    }
    return pid;
  };
  // Both children are started before either is waited for, so that their writes can overlap.
  const pid_t a = writer("a");
  const pid_t b = writer("b");
  for (pid_t pid : {a, b}) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", 0, KEY_READ, &key), 0);
  for (const char* prefix : {"a", "b"}) {
    // All 80 values must be there. If a process wrote the hive back from a state read before the
    // other's last write, some of them would be missing.
    for (int i = 0; i < 40; ++i) {
      std::string text;
      ASSERT_EQ(win32::RegQueryString(key, (prefix + std::to_string(i)).c_str(), text, nullptr), 0);
      EXPECT_EQ(text, prefix);
    }
  }
  RegCloseKey(key);
  for (const auto& entry : fs::directory_iterator(store_)) {
    // Only hives and the lock file may remain, so a temporary file left by a writer fails here.
    // The name .lock has an empty extension, because a leading dot alone does not start one.
    EXPECT_EQ(entry.path().extension(), entry.path().filename() == ".lock" ? "" : ".reg") << "left behind: " << entry.path();
  }
}

// A store that others could have written to is refused, and why is told.
TEST_F(Registry, UntrustedStoreIsRefused) {
  // The function receives the store folder and spoils it; the words are a part of the explanation
  // the registry must then give.
  struct Case {
    const char* what;
    std::function<void(const std::string&)> spoil;
    const char* words;
  };
  // The modes single out one bit at a time where they can: 0770 opens the folder to the group
  // only, and 0646 opens the hive to others but not to the group.
  const std::vector<Case> cases = {
      {"world-writable folder", [](const std::string& s) { chmod(s.c_str(), 0777); }, "writable by group or others"},
      {"group-writable folder", [](const std::string& s) { chmod(s.c_str(), 0770); }, "writable by group or others"},
      {"world-writable hive",
       [](const std::string& s) { chmod((s + "/HKEY_LOCAL_MACHINE.reg").c_str(), 0646); },
       "writable by group or others"},
      {"hive of another user",
       [](const std::string& s) {
         // The skip returns from this lambda only, so the loop has to ask afterwards whether the
         // test was skipped.
         if (chown((s + "/HKEY_LOCAL_MACHINE.reg").c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs root";
       },
       "is owned by"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // Each round starts without a store, since the one before changed its modes or owner. Creating
    // the key below makes the folder anew.
    fs::remove_all(store_, ec);
    HKEY key = Create("SOFTWARE\\Trust");
    ASSERT_EQ(SetString(key, "path", "/opt/x.so"), 0);
    RegCloseKey(key);
    c.spoil(store_);
    if (::testing::Test::IsSkipped()) return;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Trust", 0, KEY_READ, &key), ERROR_ACCESS_DENIED);
    // Creation is refused like reading, so a store in this state is neither used nor added to.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_NE(win32::RegistryStoreProblem().find(c.words), std::string::npos) << win32::RegistryStoreProblem();
    // The modes and the owner are put back and the same process tries again. The open must
    // succeed, which shows that a refusal is not remembered.
    chmod(store_.c_str(), 0700);
    chmod((store_ + "/HKEY_LOCAL_MACHINE.reg").c_str(), 0600);
    if (chown((store_ + "/HKEY_LOCAL_MACHINE.reg").c_str(), geteuid(), getegid()) != 0) {
      // Not root: the file was never given away.
    }
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Trust", 0, KEY_READ, &key), 0);
    RegCloseKey(key);
  }
}

TEST_F(Registry, NewStoreFolderIsPrivateAndABrokenHiveIsReported) {
  RegCloseKey(Create("SOFTWARE\\P"));
  struct stat st {};
  ASSERT_EQ(stat(store_.c_str(), &st), 0);
  // The folder made by the registry gives no rights to group or others, which is also what the
  // registry demands when it opens a store.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  {
    // The inner block closes the stream, so the added text is in the file before the key is
    // opened.
    std::ofstream out(store_ + "/HKEY_LOCAL_MACHINE.reg", std::ios::app);
    out << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\P]\n\"v\"=dword:12\n";
  }
  HKEY key = nullptr;
  // The error differs from that of a missing key, so a hive that cannot be read is not taken for
  // an empty one. The explanation must point to a line of the file.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\P", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT);
  EXPECT_NE(win32::RegistryStoreProblem().find("line "), std::string::npos) << win32::RegistryStoreProblem();
}

// A hive that is a named pipe, or longer than any store, is never waited for nor read
// without end: the store is refused and why is told.
TEST_F(Registry, AHiveThatIsAPipeOrTooLongIsRefusedAtOnce) {
  RegCloseKey(Create("SOFTWARE\\P"));
  const std::string hive = store_ + "/HKEY_LOCAL_MACHINE.reg";
  struct Case {
    const char* what;
    // Puts the odd file in place of the hive. The path must be free at that moment, because mkfifo
    // fails on an existing name; the loop removes the old file first.
    std::function<void()> make;
    const char* words;
  };
  const std::vector<Case> cases = {
      {"named pipe", [&hive] { ASSERT_EQ(mkfifo(hive.c_str(), 0600), 0); }, "is a named pipe or a socket; it is not used"},
      {"longer than 16 MiB",
       [&hive] {
         std::ofstream out(hive, std::ios::binary);
         // The filler alone is exactly 16 MiB. The heading line and the final line break add 36
         // bytes and carry the file over the limit.
         out << "; Qor registry: HKEY_LOCAL_MACHINE\n" << std::string(std::size_t{16} << 20, ';') << "\n";
       },
       "it is longer than 16 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(hive);
    c.make();
    // The open runs in a child, because opening or reading a pipe without a writer could block for
    // good and would take the test program with it.
    const pid_t child = fork();
    if (child == 0) {
      HKEY key = nullptr;
      const LSTATUS status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\P", 0, KEY_READ, &key);
      // The explanation is checked here too, as it is held in the child's memory and the parent
      // could not ask for it.
      _exit(status != ERROR_SUCCESS && win32::RegistryStoreProblem().find(c.words) != std::string::npos ? 0 : 1);
    }
    int status = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With WNOHANG the call returns 0 while the child still runs. The loop looks every 10
    // milliseconds and gives up after 20 seconds.
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(child, SIGKILL);
        // Collects the killed child, so that no dead process stays behind for the next round.
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the registry waited on the hive";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A killed child did not exit normally, so it fails here as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST_F(Registry, DefaultStoreLiesUnderXdgDataHome) {
  // With this variable gone the folder is worked out from XDG_DATA_HOME. The change takes effect
  // within the running process.
  unsetenv("QOR_REGISTRY_DIR");
  setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
  EXPECT_EQ(win32::RegistryStoreFolder(), root_ + "/data/qor/registry");
  // None of the folders under the data home need to exist beforehand; creating the key makes them.
  RegCloseKey(Create("SOFTWARE\\X"));
  EXPECT_TRUE(fs::exists(root_ + "/data/qor/registry/HKEY_LOCAL_MACHINE.reg"));
}

}  // namespace

// The known folders answer from where they are now and are never stored.
TEST_F(Registry, ShellFoldersFollowTheKnownFolders) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied because the pointer from getenv may no longer be valid once setenv changes the
  // variable. Whether it was null is kept apart, so that at the end an unset variable is unset
  // again and not left empty.
  const std::string savedValue = saved == nullptr ? "" : saved;
  const std::string config = root_ + "/Настройки";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  HKEY key = nullptr;
  // The test never creates this key, yet it can be opened.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  // A program's read: 518 bytes of room, the value with its terminator.
  char16_t buffer[259] = {};
  // 259 units of two bytes are the 518 bytes. The size that comes back is that of the value with
  // its terminator, hence the + 1 below, whereas a stored string is returned as it was given.
  DWORD size = sizeof buffer;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"AppData", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(win32::Utf16ToUtf8(buffer), config);
  EXPECT_EQ(size, (win32::Utf8ToUtf16(config).size() + 1) * 2);
  std::string personal;
  ASSERT_EQ(win32::RegQueryString(key, "Personal", personal, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(personal, win32::DocumentsFolder());

  // A later change of the folder shows at once: the values are never stored.
  setenv("XDG_CONFIG_HOME", (root_ + "/other").c_str(), 1);
  std::string appData;
  ASSERT_EQ(win32::RegQueryString(key, "AppData", appData, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(appData, root_ + "/other");
  RegCloseKey(key);
  HKEY app = nullptr;
  // Makes the hive file be written. Without it the searches for absent names below could pass
  // merely because there was no file.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Maker", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &app,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(app);
  std::ifstream hive(store_ + "/HKEY_CURRENT_USER.reg");
  const std::string text((std::istreambuf_iterator<char>(hive)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Maker"), std::string::npos);
  EXPECT_EQ(text.find("Shell Folders"), std::string::npos);
  EXPECT_EQ(text.find("AppData"), std::string::npos);
  if (saved == nullptr) {
    unsetenv("XDG_CONFIG_HOME");
  } else {
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  }
}

TEST_F(Registry, ModuleRegistrationWritesAndRemovesItsKey) {
  // The key lands under SOFTWARE in the local machine hive, as the open below shows: first the
  // path, then the module name, with each pair stored as a value.
  ASSERT_EQ(win32::RegisterModuleKey(u"Maker\\Base library\\2.0", u"Модуль",
                                     {{u"path", u"/opt/qor/Модуль.so"}, {u"UIName", u"IModule"}}),
            S_OK);
  {
    win32::RegKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Maker\\Base library\\2.0\\Модуль", 0, KEY_READ,
                            key.receive()),
              ERROR_SUCCESS);
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key.get(), u"UIName", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 7u * 2);  // stored without a terminator
    std::string path;
    ASSERT_EQ(win32::RegQueryString(key.get(), "path", path, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(path, "/opt/qor/Модуль.so");
    // The move leaves the source empty, so only one object still holds the handle.
    win32::RegKey moved(std::move(key));
    EXPECT_FALSE(key);
    EXPECT_TRUE(moved);
  }
  EXPECT_EQ(win32::UnregisterModuleKey(u"Maker\\Base library\\2.0", u"Модуль", {u"path", u"UIName"}), S_OK);
  EXPECT_FALSE(KeyExists("SOFTWARE\\Maker\\Base library\\2.0\\Модуль"));
  EXPECT_TRUE(KeyExists("SOFTWARE\\Maker\\Base library\\2.0"));  // the keys above stay
  // The key is already gone, so a second removal reports a failure instead of passing silently.
  EXPECT_EQ(win32::UnregisterModuleKey(u"Maker\\Base library\\2.0", u"Модуль", {u"path"}), E_FAIL);
}
