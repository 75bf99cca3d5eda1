// The path rules of the recorder's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/recorder/logic/RecordingPaths.h"
#include "apps/recorder/tests/RecorderTestSupport.h"

namespace strommel {
namespace {

// A bare name or relative path is joined to the folder with exactly one slash, and an absolute
// path is returned as it is.
TEST(RecordingPaths, CompletionAndFolders) {
  EXPECT_EQ(CompletePathAgainst("dir/f.dat", "/home/u"), "/home/u/dir/f.dat");
  EXPECT_EQ(CompletePathAgainst("f.dat", "/"), "/f.dat");
  EXPECT_EQ(CompletePathAgainst("/abs/f.dat", "/home/u"), "/abs/f.dat");
  // An empty path stays empty instead of turning into the folder.
  EXPECT_EQ(CompletePathAgainst("", "/home/u"), "");
  EXPECT_EQ(CompletePath("f.dat"), (std::filesystem::current_path() / "f.dat").string());
  EXPECT_EQ(FolderOf("/a/b/f.dat"), "/a/b");
  EXPECT_EQ(FolderOf("/f.dat"), "/");
  // The empty result means that the name has no folder part, unlike "/" for a file in the root.
  EXPECT_EQ(FolderOf("f.dat"), "");
}

TEST(RecordingPaths, MissingLevelsAreCreatedOnceAndTheRootNever) {
  test::ScratchFolder folder;
  const std::string file = folder.File("x/y/f.dat");
  // The scratch folder stands in for a root: nothing at or above it is made.
  std::vector<std::string> created;
  EXPECT_EQ(CreateMissingLevels(file, folder.Path(), &created), 0u);
  // Levels are reported outermost first, and "f.dat" is taken as the file's name, not as a level
  // to make.
  EXPECT_EQ(created, (std::vector<std::string>{folder.File("x"), folder.File("x/y")}));
  created.clear();
  EXPECT_EQ(CreateMissingLevels(file, folder.Path(), &created), 0u);
  EXPECT_TRUE(created.empty()) << "existing levels pass";
  EXPECT_FALSE(PathRoot(file).empty());
  // The kernel refuses new folders in /proc, so the very first level fails.
  EXPECT_NE(CreateMissingLevels("/proc/no/such/f.dat", "/proc"), 0u);
}

}  // namespace
}  // namespace strommel
