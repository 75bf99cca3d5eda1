// The path rules of the recorder's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/recorder/logic/RecordingPaths.h"
#include "apps/recorder/tests/RecorderTestSupport.h"

namespace strommel {
namespace {

TEST(RecordingPaths, LevelsBelowTheRootTopDown) {
  struct Case {
    std::string path, root;
    std::vector<std::string> levels;
  };
  const Case cases[] = {
      {"/mnt/usb/rec/a.dat", "/mnt/usb", {"/mnt/usb/rec"}},
      {"/mnt/usb/a.dat", "/mnt/usb", {}},
      {"/data.dat", "/", {}},
      {"/home/u/rec/day/f.dat", "/", {"/home", "/home/u", "/home/u/rec", "/home/u/rec/day"}},
      {"/home/u/rec/day/f.dat", "/home", {"/home/u", "/home/u/rec", "/home/u/rec/day"}},
      {"/a//b/f.dat", "/", {"/a", "/a//b"}},
      {"/a/dir\\name/f.dat", "/", {"/a", "/a/dir\\name"}},  // a backslash is part of a name
      {"/a/b/", "/", {"/a", "/a/b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderLevels(c.path, c.root), c.levels) << c.path << " under " << c.root;
}

TEST(RecordingPaths, CompletionAndFolders) {
  EXPECT_EQ(CompletePathAgainst("dir/f.dat", "/home/u"), "/home/u/dir/f.dat");
  EXPECT_EQ(CompletePathAgainst("f.dat", "/"), "/f.dat");
  EXPECT_EQ(CompletePathAgainst("/abs/f.dat", "/home/u"), "/abs/f.dat");
  EXPECT_EQ(CompletePathAgainst("", "/home/u"), "");
  EXPECT_EQ(CompletePath("f.dat"), (std::filesystem::current_path() / "f.dat").string());
  EXPECT_EQ(FolderOf("/a/b/f.dat"), "/a/b");
  EXPECT_EQ(FolderOf("/f.dat"), "/");
  EXPECT_EQ(FolderOf("f.dat"), "");
}

TEST(RecordingPaths, MissingLevelsAreCreatedOnceAndTheRootNever) {
  test::ScratchFolder folder;
  const std::string file = folder.File("x/y/f.dat");
  // The scratch folder stands in for a root: nothing at or above it is made.
  std::vector<std::string> created;
  EXPECT_EQ(CreateMissingLevels(file, folder.Path(), &created), 0u);
  EXPECT_EQ(created, (std::vector<std::string>{folder.File("x"), folder.File("x/y")}));
  created.clear();
  EXPECT_EQ(CreateMissingLevels(file, folder.Path(), &created), 0u);
  EXPECT_TRUE(created.empty()) << "existing levels pass";
  EXPECT_FALSE(PathRoot(file).empty());
  EXPECT_NE(CreateMissingLevels("/proc/no/such/f.dat", "/proc"), 0u);
}

}  // namespace
}  // namespace strommel
