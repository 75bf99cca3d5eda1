#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/common/settings/KeptSettings.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KeptSettings, FindsTheFirstFaultAsTheSettingsLibraryReadsTheLines) {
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
    ASSERT_TRUE(f) << c.text;
    EXPECT_EQ(f->fault, c.fault) << c.text;
    EXPECT_EQ(f->line, c.line) << c.text;
    EXPECT_EQ(f->name, c.name) << c.text;
  }
  // Sound files: the same key in two sections, an empty section given again
  // (the library drops it), comments and blank lines.
  EXPECT_FALSE(kept::FindFault("[A]\nx=1\n[B]\nx=1\n"));
  EXPECT_FALSE(kept::FindFault("[A]\n[B]\nx=1\n[A]\ny=2\n"));
  EXPECT_FALSE(kept::FindFault("\n# c\n; c\n[A]\nx=\n"));
}

TEST(KeptSettings, SetsARefusedFileAsideUnderAFreeNameAndNeverReplacesAnEarlierCopy) {
  const std::string dir = qortest::MakeScratchFolder("kept-settings");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/program.cfg";
  // A first start: no file, nothing to tell.
  EXPECT_FALSE(kept::SetAsideIfRefused(path, true));
  const std::string first = "[A]\r\nx=1\r\nx=2\r\n";
  std::ofstream(path, std::ios::binary) << first;
  // A file that was read is left alone.
  EXPECT_FALSE(kept::SetAsideIfRefused(path, false));
  std::optional<kept::RefusedFile> f = kept::SetAsideIfRefused(path, true);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->asidePath, path + ".bad");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Read(path + ".bad"), first);
  const std::string second = "[A]\r\n[B\r\n";
  std::ofstream(path, std::ios::binary) << second;
  f = kept::SetAsideIfRefused(path, true);
  ASSERT_TRUE(f);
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

}  // namespace
