/*
 * Runs the settings keeper against real files in a scratch folder and against INI texts held in
 * tables. The first test pins which line FindFault blames and what it names, the second the choice
 * of a free name, the third the two text questions that decide whether a file that was read
 * belongs to the program, and the last one combines them with a named pipe and the user texts.
 * Expected messages are spelled out whole, so a change of wording has to be made here too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/common/settings/KeptSettings.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR and LF as they lie in the file, so the comparisons below prove that a file
// was moved byte for byte. A missing file reads as an empty string.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KeptSettings, FindsTheFirstFaultAsTheSettingsLibraryReadsTheLines) {
  // The name is the bare key for a repeated key and the bare section name for a repeated section;
  // for the other faults in the table it is the offending line without its line end.
  struct Case {
    const char* text;
    kept::Fault fault;
    int line;
    const char* name;
  };
  const Case cases[] = {
      {"[A]\r\nx=1\r\nx=2\r\n", kept::Fault::RepeatedKey, 3, "x"},
      {"[A]\r\n x = 1\r\n; note\r\nx=2\r\n", kept::Fault::RepeatedKey, 4, "x"},
      {"[A]\r\nx=1\r\nloose words\r\n", kept::Fault::NoEquals, 3, "loose words"},
      {"[A]\r\n=1\r\n", kept::Fault::EmptyKey, 2, "=1"},
      {"[A]\r\nx=1\r\n[B]\r\ny=1\r\n[A]\r\nz=1\r\n", kept::Fault::RepeatedSection, 5, "A"},
      {"[A]\r\nx=1\r\n[B\r\ny=1\r\n", kept::Fault::UnclosedSection, 3, "[B"},
  };
  for (const Case& c : cases) {
    const std::optional<kept::RefusedFile> f = kept::FindFault(c.text);
    // ASSERT and not EXPECT, because the lines below dereference f.
    ASSERT_TRUE(f) << c.text;
    EXPECT_EQ(f->fault, c.fault) << c.text;
    EXPECT_EQ(f->line, c.line) << c.text;
    EXPECT_EQ(f->name, c.name) << c.text;
  }
  // Sound files: the same key in two sections, an empty section given again
  // (the library drops it), comments and blank lines.
  EXPECT_FALSE(kept::FindFault("[A]\nx=1\n[B]\nx=1\n"));
  EXPECT_FALSE(kept::FindFault("[A]\n[B]\nx=1\n[A]\ny=2\n"));
  // An empty value is sound: "x=" has its key and its "=".
  EXPECT_FALSE(kept::FindFault("\n# c\n; c\n[A]\nx=\n"));
}

TEST(KeptSettings, SetsARefusedFileAsideUnderAFreeNameAndNeverReplacesAnEarlierCopy) {
  const std::string dir = qortest::MakeScratchFolder("kept-settings");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/program.cfg";
  // A first start: no file, nothing to tell.
  EXPECT_FALSE(kept::SetAsideIfRefused(path, true));
  const std::string first = "[A]\r\nx=1\r\nx=2\r\n";
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // next call looks at it.
  std::ofstream(path, std::ios::binary) << first;
  // A file that was read is left alone.
  EXPECT_FALSE(kept::SetAsideIfRefused(path, false));
  std::optional<kept::RefusedFile> f = kept::SetAsideIfRefused(path, true);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->asidePath, path + ".bad");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Read(path + ".bad"), first);
  // Other bytes than the first file, so that the reads below can tell which copy lies under which
  // name.
  const std::string second = "[A]\r\n[B\r\n";
  std::ofstream(path, std::ios::binary) << second;
  f = kept::SetAsideIfRefused(path, true);
  ASSERT_TRUE(f);
  // "<path>.bad" is taken by the first copy, so the numbering goes on with 2; there is no
  // ".bad.1".
  EXPECT_EQ(f->asidePath, path + ".bad.2");
  EXPECT_EQ(Read(path + ".bad"), first);
  EXPECT_EQ(Read(path + ".bad.2"), second);
  EXPECT_EQ(kept::RefusedFileText(*f, true),
            "The settings file \"" + path + "\" was not read: line 2 opens a section with \"[\" and does not close "
            "it with \"]\".\nIt is kept as \"" + path + ".bad.2\". The program starts with its default settings.");
  // A folder in the file's place is no file to set aside.
  fs::create_directories(dir + "/folder.cfg");
  EXPECT_FALSE(kept::SetAsideIfRefused(dir + "/folder.cfg", true));
  EXPECT_TRUE(fs::is_directory(dir + "/folder.cfg"));
  qortest::RemoveScratch(dir);
}

TEST(KeptSettings, TellsAFileThatHoldsSomethingButNoneOfTheProgramsKeys) {
  const std::vector<std::string> own = {"App", "Channel0"};
  // The two answers are tested apart, since a file that was read is moved only when it holds
  // something and none of it is ours.
  struct Row {
    const char* text;
    bool something;
    bool ours;
  };
  // The row with a byte order mark and "[ App ]" shows that both the mark and the blanks around a
  // section name are ignored.
  const Row rows[] = {
      {"", false, false},
      {"\r\n  \r\n; comment\r\n# comment\r\n", false, false},
      {"[App]\r\nx=1\r\n", true, true},
      {"\xEF\xBB\xBF[ App ]\nx=1\n", true, true},
      {"[App]\rx=1\r", true, false},                 // CR alone: one line, a section without keys
      {"; note\r[App]\rx=1\r", true, false},         // the comment hides nothing when CR ends lines
      {"[Ap\xFFp]\r\nx=1\r\n", true, false},         // a damaged name is another section
      {"x=1\r\n[Other]\r\ny=2\r\n", true, false},    // keys of the root and of another section
      {"[Other]\r\ny=2\r\n[Channel0]\r\nz=3\r\n", true, true},
  };
  for (const Row& row : rows) {
    // Names the failing row in the output, as the two checks would otherwise look the same for all
    // rows.
    SCOPED_TRACE(row.text);
    EXPECT_EQ(kept::HoldsSomething(row.text), row.something);
    EXPECT_EQ(kept::HoldsKeyOf(row.text, own), row.ours);
  }
}

TEST(KeptSettings, AFileReadAsEmptyIsSetAsideAndOneThatIsNoRegularFileStays) {
  const std::string dir = qortest::MakeScratchFolder("kept-settings");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/program.cfg";
  const std::string crOnly = "[App]\rx=1\r";
  std::ofstream(path, std::ios::binary) << crOnly;
  // Without the program's sections a file that was read is not looked at.
  EXPECT_FALSE(kept::SetAsideIfRefused(path, false));
  // The load counts as successful here (false), so the missing keys of "App" alone cause the move.
  std::optional<kept::RefusedFile> f = kept::SetAsideIfRefused(path, false, {"App"});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->fault, kept::Fault::NoneOfOurs);
  EXPECT_EQ(f->asidePath, path + ".bad");
  EXPECT_EQ(Read(path + ".bad"), crOnly);
  // The old file has left its place, so saving at the close overwrites nothing.
  EXPECT_TRUE(kept::SavesAtClose(f));
  EXPECT_EQ(kept::RefusedFileText(*f, true),
            "The settings file \"" + path + "\" was not read: it holds none of the program's settings (its lines may "
            "end with CR alone).\nIt is kept as \"" + path + ".bad\". The program starts with its default settings.");
  std::ofstream(path, std::ios::binary) << "[App]\r\nx=1\r\n";
  // The new file lies under the same path but holds a key of "App", so it stays although an
  // earlier one was moved.
  EXPECT_FALSE(kept::SetAsideIfRefused(path, false, {"App"}));

  // A named pipe the library refused: said, never waited for, left where it is.
  fs::remove(path);
  // Opening a pipe for reading blocks until a writer comes, and this test has none; a call that
  // opened it that way would hang here.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  f = kept::SetAsideIfRefused(path, true, {"App"});
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->regular);
  EXPECT_EQ(f->fault, kept::Fault::Unreadable);
  EXPECT_TRUE(f->asidePath.empty());
  // An empty asidePath is what forbids saving, whatever the reason for which the file stayed.
  EXPECT_FALSE(kept::SavesAtClose(f));
  EXPECT_TRUE(fs::is_fifo(path));
  EXPECT_EQ(kept::RefusedFileText(*f, false),
            "Файл настроек \"" + path + "\" не прочитан: его не удалось прочитать (it is a named pipe or a socket).\n"
            "Он оставлен как есть; настройки этого запуска не будут сохранены. Программа запущена с настройками по "
            "умолчанию.");
  // A regular file that could not be moved says why, and that it stays.
  kept::RefusedFile unmoved;
  // Filled in by hand, so the wording can be tested without a folder that refuses the move, which
  // would depend on the rights of the user running the test.
  unmoved.path = path;
  unmoved.fault = kept::Fault::NoEquals;
  unmoved.line = 2;
  unmoved.moveError = "Permission denied";
  EXPECT_EQ(kept::RefusedFileText(unmoved, true),
            "The settings file \"" + path + "\" was not read: line 2 has no \"=\".\nIt could not be kept aside "
            "(Permission denied). It is left as it is; the settings of this run are not saved. The program starts "
            "with its default settings.");
  EXPECT_EQ(kept::NotSavedText("/a/b.cfg", "Permission denied", true),
            "The settings were not saved to \"/a/b.cfg\": Permission denied.");
  EXPECT_EQ(kept::NotSavedText("/a/b.cfg", "Permission denied", false),
            "Настройки не сохранены в файл \"/a/b.cfg\": Permission denied.");
  qortest::RemoveScratch(dir);
}

}  // namespace
