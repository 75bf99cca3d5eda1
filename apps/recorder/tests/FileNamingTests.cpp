/*
 * Checks how a recording's file gets its name. The folder comes from the first of four candidate
 * paths that yields one, and the name from a date plus a five-digit number that is raised past
 * files already on disk. The caller owns that number and passes it in again on the next call, so
 * the tests check it along with the name.
 */
#include "apps/recorder/logic/FileNaming.h"

#include <gtest/gtest.h>

#include <fstream>

#include "apps/recorder/tests/RecorderTestSupport.h"

namespace strommel {
namespace {

constexpr FileDate kDay{2014, 5, 6};

TEST(FileNaming, NextNameSkipsNamesTaken) {
  test::ScratchFolder folder;
  std::ofstream(folder.File("file_2014_05_06_n00000.dat")) << "x";
  std::ofstream(folder.File("file_2014_05_06_n00001.dat")) << "x";
  // Has the number the search should end on, so a search that ignored the date would go on to 3.
  std::ofstream(folder.File("file_2014_05_07_n00002.dat")) << "x";  // another day

  int number = 0;
  const FileNameFolders fromEdit{folder.File("run.dat"), "", "", ""};
  EXPECT_EQ(MakeNextFileName(fromEdit, kDay, number), folder.File("file_2014_05_06_n00002.dat"));
  EXPECT_EQ(number, 2);
  // Nothing made yet under that name: the number stays.
  EXPECT_EQ(MakeNextFileName(fromEdit, kDay, number), folder.File("file_2014_05_06_n00002.dat"));
  EXPECT_EQ(number, 2);
  // The search begins at the number passed in, not at 0: no file has this date, yet the name gets
  // 00041.
  number = 41;
  EXPECT_EQ(MakeNextFileName(fromEdit, {2027, 12, 31}, number), folder.File("file_2027_12_31_n00041.dat"));
}

TEST(FileNaming, FolderInOrderOfPreference) {
  struct Case {
    const char* name;
    FileNameFolders folders;
    std::optional<std::string> folder;
  } cases[] = {
      {"the edit's folder", {"/data/a/run.dat", "/stored/x.dat", "/home/u/Documents", "/opt/p/prog"}, "/data/a"},
      {"a bare name in the edit: the stored one's", {"run.dat", "/stored/x.dat", "/docs", "/opt/p/prog"}, "/stored"},
      {"the documents folder whole", {"", "", "/home/u/Documents", "/opt/p/prog"}, "/home/u/Documents"},
      {"the program's folder", {"", "x.dat", "", "/opt/p/prog"}, "/opt/p"},
      {"a file in the root", {"/run.dat", "", "", ""}, "/"},
      {"none", {"", "", "", "prog"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NameFolder(c.folders), c.folder) << c.name;

  int number = 7;
  // The root keeps its single slash, and without a folder the number is left as it was.
  EXPECT_EQ(MakeNextFileName({"/run.dat", "", "", ""}, kDay, number), "/file_2014_05_06_n00007.dat");
  EXPECT_EQ(MakeNextFileName({"", "", "", ""}, kDay, number), std::nullopt);
  EXPECT_EQ(number, 7);
}

TEST(FileNaming, ChosenNameGetsTheExtensionOnlyWithoutAFullStop) {
  EXPECT_EQ(WithDataExtension("/data/run"), "/data/run.dat");
  // A full stop in a folder's name counts too, so this path stays as it is.
  EXPECT_EQ(WithDataExtension("/data.old/run"), "/data.old/run");
  EXPECT_EQ(WithDataExtension("/data/run.bin"), "/data/run.bin");
}

TEST(FileNaming, LocalDateIsADate) {
  const FileDate d = LocalDate();
  EXPECT_GE(d.year, 2000);
  EXPECT_TRUE(d.month >= 1 && d.month <= 12);
  EXPECT_TRUE(d.day >= 1 && d.day <= 31);
}

}  // namespace
}  // namespace strommel
