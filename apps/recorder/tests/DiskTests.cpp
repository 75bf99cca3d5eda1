// The disk check and the disk-speed test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/recorder/logic/DiskCheck.h"
#include "apps/recorder/tests/RecorderTestSupport.h"
#include "platform/win32/WinVolume.h"

namespace strommel {
namespace {

namespace fs = std::filesystem;

TEST(DiskCheck, LargestFileByFileSystem) {
  struct {
    const char* name;
    std::uint64_t largest;
    int code;
  } const cases[] = {
      {"ext4", 1ull << 44, kDiskLinux},         {"vfat", 0xFFFFFFFFull, kDiskFat32},
      {"ntfs3", 17592185978880ull, kDiskNtfs},  {"fuseblk", 17592185978880ull, kDiskNtfs},
      {"xfs", 1ull << 63, kDiskLinux},          {"FAT16", 0xFFFFFFFFull, kDiskFat16},
      {"tmpfs", (1ull << 63) - 1, kDiskLinux},  {"zfs", (1ull << 63) - 1, kDiskLinux},
  };
  for (const auto& c : cases) {
    int code = 0;
    EXPECT_EQ(LargestFileOf(c.name, &code), c.largest) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
}

TEST(DiskCheck, VolumeOfARecordingPath) {
  test::ScratchFolder folder;
  DiskInfo info;
  ASSERT_TRUE(CheckTargetDisk(folder.File("not/yet/there.dat"), info));
  EXPECT_EQ(info.fileSystem, win32::FileSystemName(folder.Path()));
  EXPECT_EQ(info.root, win32::VolumeRoot(folder.Path()));
  EXPECT_GT(info.freeBytes, 0u);
  EXPECT_EQ(info.largestFile, LargestFileOf(info.fileSystem));
  EXPECT_GT(info.code, 0);
  ASSERT_TRUE(CheckTargetDisk("rec.dat", info));
  EXPECT_EQ(info.completedPath, (fs::current_path() / "rec.dat").string());
}

TEST(DiskSpeedTest, OncePerFolderWithItsLevelsMadeAndRemoved) {
  test::ScratchFolder folder;
  C_VKHDDTest test;
  double speed = -1;
  EXPECT_EQ(test.Test(folder.File("rec.dat").c_str(), &speed), -6) << "off";
  test.SetEnabled(true);
  EXPECT_EQ(test.Test(nullptr, &speed), -3);
  EXPECT_EQ(test.Test("rec.dat", &speed), -1);

  fs::create_directory(folder.File("new"));
  const std::string deep = folder.File("new/deep/er/rec.dat");
  ASSERT_EQ(test.Test(deep.c_str(), &speed), 0);
  EXPECT_GT(speed, 0.0);
  EXPECT_FALSE(fs::exists(folder.File("new/deep"))) << "the levels the test made are gone";
  EXPECT_TRUE(fs::exists(folder.File("new"))) << "an existing level stays";
  EXPECT_TRUE(fs::is_empty(folder.File("new"))) << "the temporary file is deleted";

  const double first = speed;
  ASSERT_EQ(test.Test(folder.File("new/deep/er/other.dat").c_str(), &speed), 0);
  EXPECT_EQ(speed, first) << "measured once per folder";
  EXPECT_EQ(test.Cache().size(), 1u);
  EXPECT_FALSE(fs::exists(folder.File("new/deep")));

  const std::string unwritable = "/proc/strommel-test/rec.dat";
  EXPECT_EQ(test.Test(unwritable.c_str(), &speed), -2);
}

}  // namespace
}  // namespace strommel
