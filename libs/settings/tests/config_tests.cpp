// The settings object: typed keys, INI files, errors and edge cases.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "libs/settings/QorSimpleConfig.h"
#include "libs/settings/tests/SettingsTestUtil.h"
#include "sdk/QorErrors.h"
#include "tests/support/ChildCall.h"

using settings_test::ReadBytes;
using settings_test::ScratchFolder;
using settings_test::WriteBytes;

namespace {

// Checks the settings object from outside: a test sets keys or writes a file byte by byte, calls
// Load or Save, then compares return codes, getter answers, the bytes on disk and the names left
// in the folder. Each test gets a fresh object and a scratch folder of its own, so no state passes
// from one test to the next. Calls go through the interface, while the tree itself is looked at
// only where the getters cannot show the answer. Cases that depend on file rights or on pipes and
// devices run their calls in a child process.
class ConfigTest : public ::testing::Test {
 protected:
  QorSimpleConfig object;
  // Refers into `object`, so it must be declared after it; both names act on the same settings.
  IQorSimpleConfig& config = *object.Interface();
  ScratchFolder folder;
  // Members are initialised in the order of declaration, so `folder` has to stand before this. The
  // file does not exist until a test writes or saves it.
  std::string file = folder.File("settings.ini");
};

TEST_F(ConfigTest, SavesSectionsAndKeysInCreationOrderWithCrLf) {
  config.SetInt("S", "K", -5);
  config.SetDouble("S", "L", 0.1);
  config.SetBool("S", "M", true);
  config.SetString("T", "N", "a text with blanks");
  // K already exists: it takes the new value but keeps its place before L, as the expected bytes
  // below show.
  config.SetInt("S", "K", 7);  // replaced in place
  ASSERT_EQ(config.Save(file.c_str()), 0u);
  EXPECT_EQ(ReadBytes(file), "[S]\r\nK=7\r\nL=0.1\r\nM=true\r\n[T]\r\nN=a text with blanks\r\n");
  EXPECT_EQ(folder.Names().size(), 1u) << "no temporary file is left behind";

  // What was saved loads back the same and saves the same bytes again.
  QorSimpleConfig other;
  ASSERT_EQ(other.Load(file.c_str()), 0u);
  EXPECT_EQ(other.GetInt("S", "K", 0), 7);
  EXPECT_EQ(other.GetDouble("S", "L", 0), 0.1);
  EXPECT_TRUE(other.GetBool("S", "M", false));
  EXPECT_STREQ(other.GetString("T", "N", ""), "a text with blanks");
  const std::string second = folder.File("second.ini");
  ASSERT_EQ(other.Save(second.c_str()), 0u);
  // Comparing the bytes also covers the order of sections and keys, which the getters above cannot
  // show.
  EXPECT_EQ(ReadBytes(second), ReadBytes(file));
}

TEST_F(ConfigTest, EmptyObjectSavesEmptyFile) {
  // Old content is put there first, so the test shows that saving an empty object really empties
  // the file and does not skip the write.
  WriteBytes(file, "[old]\r\nk=v\r\n");
  ASSERT_EQ(config.Save(file.c_str()), 0u);
  EXPECT_EQ(ReadBytes(file), "");
}

// Shared by the integer and the double tests. `value` counts only when `valid` is set; a double
// holds every 32-bit integer exactly, so the cast back to int loses nothing.
struct ParseCase {
  const char* text;
  bool valid;
  double value;
};

TEST_F(ConfigTest, GetIntReadsOnlyWholeDecimal32BitNumbers) {
  // The limits are tried from both sides: 2147483647 and -2147483648 are read, one step further in
  // either direction is refused and not wrapped or cut to the limit.
  const ParseCase cases[] = {
      {"42", true, 42},           {" 42 ", true, 42},         {"\t-17\t", true, -17},
      {"+8", true, 8},            {"0007", true, 7},          {"2147483647", true, 2147483647.0},
      {"-2147483648", true, -2147483648.0},                   {"2147483648", false, 0},
      {"-2147483649", false, 0},  {"99999999999999999999", false, 0},
      {"12abc", false, 0},        {"3.5", false, 0},          {"", false, 0},
      {"-", false, 0},            {"+-1", false, 0},          {"- 1", false, 0},
      {"1 2", false, 0},          {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    // The text is stored as a string and only interpreted by the getter, so any text can be set
    // and a bad one shows up as the default. -999 is no value of the table and so cannot be
    // mistaken for a parsed number.
    config.SetString("S", "K", c.text);
    EXPECT_EQ(config.GetInt("S", "K", -999), c.valid ? static_cast<int>(c.value) : -999) << '"' << c.text << '"';
  }
}

TEST_F(ConfigTest, GetDoubleReadsDecimalAndExponentForms) {
  // A digit is needed on at least one side of the point: ".5" and "5." are read, "." is not. An
  // exponent needs digits too, and 1e999 is refused because it does not fit a double.
  const ParseCase cases[] = {
      {"0.1", true, 0.1},        {"-2.5", true, -2.5},      {"+3", true, 3},        {" 1e5 ", true, 1e5},
      {"2.5E-3", true, 2.5e-3},  {".5", true, 0.5},         {"5.", true, 5},        {"1e+16", true, 1e16},
      {"-0", true, -0.0},        {"abc", false, 0},         {"1e", false, 0},       {"1.5x", false, 0},
      {"", false, 0},            {"inf", false, 0},         {"nan", false, 0},      {"0x10", false, 0},
      {"1,5", false, 0},         {".", false, 0},           {"--1", false, 0},      {"1e999", false, 0},
  };
  for (const auto& c : cases) {
    config.SetString("S", "K", c.text);
    EXPECT_EQ(config.GetDouble("S", "K", -999.0), c.valid ? c.value : -999.0) << '"' << c.text << '"';
  }
}

// Sixteen digits do not tell all doubles apart, so a value may come back as a close neighbour and
// is compared by its ratio. The hard cases are the ends of the range: the text of the largest
// double is rounded up past it, and the smallest ones must not turn into zero.
TEST_F(ConfigTest, EveryFiniteDoubleWrittenReadsBack) {
  constexpr double kMax = std::numeric_limits<double>::max();
  const double values[] = {kMax, -kMax, std::nextafter(kMax, 0.0), std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min()};
  for (const double value : values) {
    config.SetDouble("S", "K", value);
    const double back = config.GetDouble("S", "K", 0.0);
    // Zero is also the default here, so this fails both when the text is refused and when a tiny
    // value is lost.
    EXPECT_NE(back, 0.0) << config.GetString("S", "K", "");
    EXPECT_NEAR(back / value, 1.0, 1e-15) << config.GetString("S", "K", "");
  }
  config.SetDouble("S", "K", kMax);
  EXPECT_STREQ(config.GetString("S", "K", ""), "1.797693134862316e+308") << "the file keeps its number form";

  // Up to that text a number reads as the largest double; beyond it, not at all.
  const ParseCase cases[] = {
      {"1.7976931348623158e308", true, kMax}, {"-1.797693134862316e+308", true, -kMax},
      {"1.797693134862316e308", true, kMax},  {"1.7976931348623161e308", false, 0},
      {"1.797693134862317e308", false, 0},    {"1.8e308", false, 0},
      {"1e-400", false, 0},
  };
  for (const auto& c : cases) {
    config.SetString("S", "K", c.text);
    EXPECT_EQ(config.GetDouble("S", "K", -999.0), c.valid ? c.value : -999.0) << '"' << c.text << '"';
  }
}

TEST_F(ConfigTest, GetBoolReadsDigitsAndLowerCaseWords) {
  const struct {
    const char* text;
    int expected;  // 1 true, 0 false, -1 the default
  } cases[] = {{"1", 1}, {"true", 1}, {" true ", 1}, {"0", 0}, {"false", 0},  {"TRUE", -1},
               {"yes", -1}, {"2", -1}, {"", -1},      {"10", -1}, {"truex", -1}};
  for (const auto& c : cases) {
    config.SetString("S", "K", c.text);
    // A refused text must give back whichever default is passed, so both are tried; with one
    // alone, a wrongly parsed value could look like the default.
    if (c.expected < 0) {
      EXPECT_TRUE(config.GetBool("S", "K", true)) << c.text;
      EXPECT_FALSE(config.GetBool("S", "K", false)) << c.text;
    } else {
      // The default passed is the opposite of the expected answer, so a text that was not
      // recognised cannot pass.
      EXPECT_EQ(config.GetBool("S", "K", c.expected == 0), c.expected == 1) << c.text;
    }
  }
}

TEST_F(ConfigTest, MissingKeysAndCaseGiveTheDefault) {
  config.SetInt("S", "K", 1);
  EXPECT_EQ(config.GetInt("S", "k", 5), 5) << "names compare with case";
  EXPECT_EQ(config.GetInt("s", "K", 5), 5);
  EXPECT_EQ(config.GetInt("S", "Other", 5), 5);
  EXPECT_EQ(config.GetDouble("None", "K", 2.5), 2.5);
  EXPECT_STREQ(config.GetString("None", "K", "fallback"), "fallback");
}

// The returned pointer leads to a text that the next GetString call overwrites, even a call on
// another object. A caller who needs the value longer has to copy it first.
TEST_F(ConfigTest, GetStringReturnsOneSharedResultText) {
  config.SetString("S", "A", "first");
  config.SetString("S", "B", "second");
  const char* def = "default";
  const char* missing = config.GetString("S", "X", def);
  EXPECT_NE(missing, def) << "a copy of the default";
  // Has to be checked before the next GetString call, which puts another text in the same place.
  EXPECT_STREQ(missing, "default");
  const char* a = config.GetString("S", "A", "");
  QorSimpleConfig other;
  const char* b = other.GetString("S", "B", "other object");
  // Only the addresses are compared: `a` no longer reads "first" at this point but the answer of
  // the later call.
  EXPECT_EQ(a, b) << "every object of the library answers in the same text";
  EXPECT_STREQ(b, "other object");
}

TEST_F(ConfigTest, LoadReadsKeysCommentsAndDropsEmptySections) {
  // Mixes LF and CR LF on purpose. Blanks inside the brackets and around names and values are cut,
  // so "[ S ]" is found as S and "  K  =  V  " as K with V. A ";" or "#" starts a comment only at
  // the beginning of a line, not within a value.
  WriteBytes(file,
             "top=root key\n"
             "; comment\n"
             "# another\n"
             "[Empty]\n"
             "[ S ]\r\n"
             "  K  =  V  \r\n"
             "Semi=a;b#c=d\n"
             "Empty=\n"
             "\n"
             "[Trailing]\n");
  ASSERT_EQ(config.Load(file.c_str()), 0u);
  EXPECT_STREQ(config.GetString("S", "K", "?"), "V");
  EXPECT_STREQ(config.GetString("S", "Semi", "?"), "a;b#c=d");
  EXPECT_STREQ(config.GetString("S", "Empty", "?"), "");
  // An empty section name does not lead to the keys of the root. They are loaded all the same,
  // which is why the tree is asked for "top" below.
  EXPECT_STREQ(config.GetString("", "top", "unreachable"), "unreachable");
  const auto& tree = *object.TreeForTests();
  // This is the section; the key of the same name in S stays, with an empty value.
  EXPECT_EQ(tree.count("Empty"), 0u);
  EXPECT_EQ(tree.count("Trailing"), 0u);
  EXPECT_EQ(tree.count("top"), 1u);
}

// Some editors start UTF-8 text with a byte-order mark: it is no part of the
// first line. Only one, and only at the very start.
TEST_F(ConfigTest, LoadSkipsAByteOrderMarkAtTheStart) {
  // Only the first mark is skipped. In the third text the second mark stays in front of "[", so
  // the line is neither a section nor a key with "=", and the load fails; a mark on a later line
  // does the same.
  const struct {
    const char* text;
    bool loads;
  } cases[] = {
      {"\xEF\xBB\xBF[Strommel]\r\nDriverName=QSB-1614U\r\n", true},
      {"\xEF\xBB\xBF; a comment first\n[Strommel]\nDriverName=QSB-1614U\n", true},
      {"\xEF\xBB\xBF\xEF\xBB\xBF[Strommel]\nDriverName=QSB-1614U\n", false},
      {"[Strommel]\n\xEF\xBB\xBF[Other]\nDriverName=QSB-1614U\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBytes(file, c.text);
    EXPECT_EQ(config.Load(file.c_str()), c.loads ? 0u : QOR_API_FILE_CANTREAD);
    // The default is empty, so a refused file must not leave the driver name of the case before in
    // the object.
    EXPECT_STREQ(config.GetString("Strommel", "DriverName", ""), c.loads ? "QSB-1614U" : "");
  }
  // A file holding nothing but the mark counts as an empty text, which loads without error.
  WriteBytes(file, "\xEF\xBB\xBF");
  EXPECT_EQ(config.Load(file.c_str()), 0u);
  EXPECT_TRUE(object.TreeForTests()->empty());
}

// A first key whose name begins with a byte-order mark (the file had two) is saved with a mark
// before it, so that it loads back under the same name.
TEST_F(ConfigTest, AKeyNamedWithAByteOrderMarkLoadsBackUnderItsName) {
  WriteBytes(file, "\xEF\xBB\xBF\xEF\xBB\xBFKey=1\n");
  ASSERT_EQ(config.Load(file.c_str()), 0u);
  const std::string second = folder.File("second.ini");
  ASSERT_EQ(config.Save(second.c_str()), 0u);
  // The first mark is the one a reader skips, the second belongs to the name. With only one
  // written, the next load would take it away and the key would become "Key".
  EXPECT_EQ(ReadBytes(second), "\xEF\xBB\xBF\xEF\xBB\xBFKey=1\r\n");
  QorSimpleConfig other;
  ASSERT_EQ(other.Load(second.c_str()), 0u);
  ASSERT_EQ(other.TreeForTests()->size(), 1u);
  // A root key is out of the getters' reach, so its name is read from the tree.
  EXPECT_EQ(other.TreeForTests()->begin()->first, "\xEF\xBB\xBFKey");
}

TEST_F(ConfigTest, EachLoadErrorLeavesTheObjectEmpty) {
  // Root keys and sections are entries of the same level of the tree, so "S=1" followed by "[S]"
  // is a repeated name. The repeated section is refused although its keys differ from those of its
  // first appearance.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"line without equals", "[S]\nK=1\njust text\n"},
      {"equals first", "[S]\n=1\n"},
      {"blank key", "[S]\n  = 1\n"},
      {"section without bracket", "[S\nK=1\n"},
      {"repeated section", "[S]\nK=1\n[T]\nL=2\n[S]\nM=3\n"},
      {"section named like a root key", "S=1\n[S]\nK=1\n"},
      {"repeated key", "[S]\nK=1\nK=2\n"},
  };
  for (const auto& c : cases) {
    // Set anew before each load, so that an empty tree afterwards can only come from the failed
    // Load, which drops the old settings too.
    config.SetInt("Held", "Before", 1);
    WriteBytes(file, c.text);
    EXPECT_EQ(config.Load(file.c_str()), QOR_API_FILE_CANTREAD) << c.name;
    EXPECT_TRUE(object.TreeForTests()->empty()) << c.name;
  }
  config.SetInt("Held", "Before", 1);
  EXPECT_EQ(config.Load(folder.File("missing.ini").c_str()), QOR_API_FILE_CANTREAD);
  EXPECT_TRUE(object.TreeForTests()->empty());
  config.SetInt("Held", "Before", 1);
  EXPECT_EQ(config.Load(folder.File("").c_str()), QOR_API_FILE_CANTREAD) << "a folder";
  EXPECT_TRUE(object.TreeForTests()->empty());
}

TEST_F(ConfigTest, SaveRefusesTextThatWouldNotReadBackAndKeepsTheOldFile) {
  // The setters return nothing and accept these texts; the refusal comes from Save. A dot in a
  // name makes a further level of the tree, while the other rows would come back as other lines,
  // other names or an error.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"a.b", "K", "1"},       // a third level
      {"S", "K.L", "1"},       // a third level below a key
      {"S", "K", "line\r\n[Injected]\r\nX=1"},
      {"S", "K", "cr\ronly"},
      {"S", "K", "lf\nonly"},
      {"S\nT", "K", "1"},
      {"S]", "K", "1"},
      {" S", "K", "1"},
      {"S", "K\r", "1"},
      {"S", "a=b", "1"},
      {"S", "[K", "1"},
      {"S", ";K", "1"},
      {"S", "#K", "1"},
      {"S", " K", "1"},
      {"S", "K\t", "1"},
      {"S", "", "1"},
  };
  const std::string old = "[Old]\r\nKept=1\r\n";
  for (const auto& c : cases) {
    WriteBytes(file, old);
    // A fresh object for each row, since a bad entry would stay in a shared one and make the
    // following saves fail as well.
    QorSimpleConfig fresh;
    // A valid key stands beside the bad one: one bad entry stops the whole save, and no part of
    // the settings is written.
    fresh.SetInt("Good", "Key", 1);
    fresh.SetString(c.section, c.key, c.value);
    EXPECT_EQ(fresh.Save(file.c_str()), QOR_API_FILE_CANTWRITE) << c.section << "|" << c.key << "|" << c.value;
    EXPECT_EQ(ReadBytes(file), old) << c.section << "|" << c.key;
  }
  EXPECT_EQ(folder.Names().size(), 1u) << "no temporary file is left behind";
}

TEST_F(ConfigTest, SaveFailsWithoutTouchingAnything) {
  config.SetInt("S", "K", 1);
  EXPECT_EQ(config.Save(folder.File("no/such/folder/x.ini").c_str()), QOR_API_FILE_CANTWRITE);
  EXPECT_EQ(config.Save(folder.File("").c_str()), QOR_API_FILE_CANTWRITE) << "a folder";
  EXPECT_EQ(config.Save(""), QOR_API_FILE_CANTWRITE);
  // An empty folder shows that Save neither creates missing folders nor leaves a partly written
  // file.
  EXPECT_TRUE(folder.Names().empty());
}

// A named pipe is never waited for and never replaced; an endless device is read to the
// bound and refused; a device that ends at once loads as an empty file.
TEST_F(ConfigTest, LoadAndSaveNeverWaitForAPipeNorReadWithoutEnd) {
  // The pipe takes the place of the settings file itself and has no process at its other end, so
  // an ordinary opening for reading would block.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  const std::string zero = folder.File("zero.ini");
  const std::string null = folder.File("null.ini");
  std::filesystem::create_symlink("/dev/zero", zero);
  std::filesystem::create_symlink("/dev/null", null);
  struct Row {
    const std::string* path;
    std::uint32_t loaded;
  };
  for (const Row& row : {Row{&file, QOR_API_FILE_CANTREAD}, Row{&zero, QOR_API_FILE_CANTREAD}, Row{&null, 0u}}) {
    SCOPED_TRACE(*row.path);
    EXPECT_EQ(qortest::InChild([this, &row] {
                config.SetInt("S", "K", 1);
                // The default 7 must come back in all three rows: the key set before is gone after
                // a refused load, and also after the successful load of an empty device.
                return config.Load(row.path->c_str()) == row.loaded && config.GetInt("S", "K", 7) == 7 ? 0 : 1;
              }),
              0);
  }
  EXPECT_EQ(qortest::InChild([this] {
              config.SetInt("S", "K", 1);
              // Cleared first, so that ESPIPE must have been set by Save.
              errno = 0;
              return config.Save(file.c_str()) == QOR_API_FILE_CANTWRITE && errno == ESPIPE ? 0 : 1;
            }),
            0);
  EXPECT_TRUE(std::filesystem::is_fifo(file));
}

TEST_F(ConfigTest, SaveKeepsTheModeOfTheFileItReplaces) {
  WriteBytes(file, "");
  // Read and write for the owner alone is narrower than what a new file usually gets, so a
  // replacement created with default rights would be noticed.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  config.SetInt("S", "K", 1);
  ASSERT_EQ(config.Save(file.c_str()), 0u);
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Runs `work` in a child process with the folder's mode `folderMode` (0555:
// the child may not add files to the scratch folder) and the file's mode
// `fileMode`: as an unprivileged user, owner of both, when the tests run as
// root (who may write anywhere), else as the user who runs them. The child's
// exit code.
int WithoutRightToAddFiles(const std::string& folderPath, const std::string& filePath, mode_t fileMode,
                           const std::function<bool()>& work, mode_t folderMode = 0555) {
  constexpr uid_t kNobody = 65534;
  // Rights do not hold root back, so under root the child must become an ordinary user; it gets
  // both files as owner, because the modes used here depend on the owner's bits.
  const bool root = ::geteuid() == 0;
  if (root) {
    EXPECT_EQ(::chown(folderPath.c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(::chown(filePath.c_str(), kNobody, kNobody), 0);
  }
  EXPECT_EQ(::chmod(filePath.c_str(), fileMode), 0);
  EXPECT_EQ(::chmod(folderPath.c_str(), folderMode), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once the user is given up, the right to change the group is gone. Exit
    // code 2 keeps a failed switch apart from `work` returning false, which gives 1. _exit leaves
    // out the exit handlers and the flushing of buffers that the child has copied from the test
    // process.
    if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
    ::_exit(work() ? 0 : 1);
  }
  // If waitpid fails, the -1 stays and does not read as a normal exit, so the function returns -1,
  // as it does for a child ended by a signal. The folder gets its write right back in either case,
  // so that later steps can add and remove files.
  int status = -1;
  ::waitpid(child, &status, 0);
  ::chmod(folderPath.c_str(), 0755);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ConfigTest, SaveWritesInPlaceWhereTheFolderTakesNoNewFile) {
  const std::string old = "[Old]\r\nKept=1\r\n";
  WriteBytes(file, old);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  // The child gets a copy of the object through fork, so the settings made here are what it saves;
  // only the file shows its work to the parent.
  config.SetInt("New", "Key", 2);
  const std::string folderPath = std::filesystem::path(file).parent_path();
  const auto save = [this] { return config.Save(file.c_str()) == 0; };

  // The result must be exactly 1, a Save that failed, and not 2 or -1, which would mean that the
  // child never got as far as a proper answer.
  ASSERT_EQ(WithoutRightToAddFiles(folderPath, file, 0444, save), 1) << "a file that may not be written";
  EXPECT_EQ(ReadBytes(file), old);

  ASSERT_EQ(WithoutRightToAddFiles(folderPath, file, 0640, save), 0) << "a file that may be written";
  EXPECT_EQ(ReadBytes(file), "[New]\r\nKey=2\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // The same inode number means the same file with new content; a replacement would have brought
  // another number.
  EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
  // The mask drops the file type bits that st_mode also holds and keeps the rights with the set-id
  // and sticky bits.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.Names().size(), 1u) << "no temporary file is left behind";
}

// A file the user may not write is not replaced, even where the folder would
// take a new file: the save fails and the file and the folder stay as they were.
TEST_F(ConfigTest, SaveRefusesAFileThatMayNotBeWritten) {
  const std::string old = "[Old]\r\nKept=1\r\n";
  WriteBytes(file, old);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  config.SetInt("New", "Key", 2);
  const std::string folderPath = std::filesystem::path(file).parent_path();
  // errno belongs to the process, so it has to be checked inside the child, directly after Save.
  const auto refused = [this] {
    return config.Save(file.c_str()) == QOR_API_FILE_CANTWRITE && errno == EACCES;
  };
  // Renaming a new file over the old one needs rights on the folder only, which 0755 gives the
  // owner here. The refusal therefore has to come from the mode of the file itself; 0555 shows
  // that the right to execute does not help.
  for (const mode_t mode : {0444, 0400, 0555}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(WithoutRightToAddFiles(folderPath, file, mode, refused, 0755), 0);
    EXPECT_EQ(ReadBytes(file), old);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(folder.Names().size(), 1u) << "no temporary file is left behind";
  }
  // Given the right, the same user replaces it.
  const auto saved = [this] { return config.Save(file.c_str()) == 0; };
  // Only the file's mode differs from the refused cases, which shows that the missing write right
  // was their cause.
  ASSERT_EQ(WithoutRightToAddFiles(folderPath, file, 0644, saved, 0755), 0);
  EXPECT_EQ(ReadBytes(file), "[New]\r\nKey=2\r\n");
}

TEST_F(ConfigTest, SaveKeepsHardLinksOneFile) {
  WriteBytes(file, "[Old]\r\nKept=1\r\n");
  const std::string other = folder.File("other-name.ini");
  ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
  config.SetInt("New", "Key", 3);
  ASSERT_EQ(config.Save(file.c_str()), 0u);
  // A replacement would leave the second name with the old content. New content under both names
  // means that the file they share was written.
  EXPECT_EQ(ReadBytes(other), "[New]\r\nKey=3\r\n");
  EXPECT_EQ(std::filesystem::hard_link_count(file), 2u);
  EXPECT_EQ(folder.Names().size(), 2u);
}

TEST_F(ConfigTest, SaveKeepsTheOwnerAndGroupOfTheFileItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  WriteBytes(file, "");
  ASSERT_EQ(::chown(file.c_str(), 4321, 8765), 0);
  // Set after chown, since a change of owner may clear the set-group-id bit.
  ASSERT_EQ(::chmod(file.c_str(), 02640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  config.SetInt("S", "K", 1);
  ASSERT_EQ(config.Save(file.c_str()), 0u);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // Without a new inode the checks below would prove little: a file written in place keeps its
  // owner anyway, whereas a new one must be given owner, group and mode.
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(after.st_gid, 8765u);
  EXPECT_EQ(after.st_mode & 07777, 02640u);
}

TEST_F(ConfigTest, NullArgumentsAreHarmless) {
  // This value has to survive the calls below: a setter given a null section, key or text changes
  // nothing, so K is still 3 afterwards.
  config.SetInt("S", "K", 3);
  config.SetInt(nullptr, "K", 1);
  config.SetDouble("S", nullptr, 1);
  config.SetBool(nullptr, nullptr, true);
  config.SetString("S", "K", nullptr);
  config.SetString("S", nullptr, "x");
  EXPECT_EQ(config.GetInt("S", "K", 0), 3);
  EXPECT_EQ(config.GetInt(nullptr, "K", 9), 9);
  EXPECT_EQ(config.GetDouble("S", nullptr, 1.5), 1.5);
  EXPECT_TRUE(config.GetBool(nullptr, nullptr, true));
  EXPECT_STREQ(config.GetString(nullptr, "K", "d"), "d");
  // With no default to copy, the answer is an empty text and not null, so callers can use it as a
  // string without a check.
  EXPECT_STREQ(config.GetString("S", "Missing", nullptr), "");
  EXPECT_EQ(config.Save(nullptr), QOR_API_FILE_CANTWRITE);
  // Even without a path, Load counts as failed and empties the object, so K is gone here although
  // the null setters left it alone.
  EXPECT_EQ(config.Load(nullptr), QOR_API_FILE_CANTREAD);
  EXPECT_TRUE(object.TreeForTests()->empty());
}

TEST_F(ConfigTest, ClearEmptiesAndLibraryBaseAnswersNotDefined) {
  config.SetInt("S", "K", 3);
  config.Clear();
  EXPECT_EQ(config.GetInt("S", "K", -1), -1);
  EXPECT_TRUE(object.TreeForTests()->empty());
  // Called through the base interface, the way a caller that knows only the library base would
  // reach them.
  IQorLibraryBase& base = object;
  EXPECT_EQ(base.Attach(), QOR_API_FUNCTION_NOTDEFINED);
  EXPECT_EQ(base.Detach(), QOR_API_FUNCTION_NOTDEFINED);
}

}  // namespace
