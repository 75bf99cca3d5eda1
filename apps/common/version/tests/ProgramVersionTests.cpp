// The version text of a file and of the running program.
#include "apps/common/version/ProgramVersion.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace appversion {
namespace {

// 0x00020001 splits into 2 and 1, and 0x00000011 into 0 and 17. The second case shows that the
// halves are unsigned: 0xFFFF is 65535, not -1.
TEST(ProgramVersion, FourNumbersFromTheTwoWords) {
  EXPECT_EQ(VersionNumbersText(0x00020001, 0x00000011), "2.1.0.17");
  EXPECT_EQ(VersionNumbersText(0xFFFF0000, 0x0000FFFF), "65535.0.0.65535");
}

TEST(ProgramVersion, EitherKindFromAFileWithAVersionRecord) {
  const std::string module = QOR_MODULE_QOR_VERSION_FIXTURE;
  EXPECT_EQ(VersionText(module, VersionKind::File), "2.1.0.17");
  EXPECT_EQ(VersionText(module, VersionKind::Product), "2.1.0.17");
  // The link /proc/self/exe is the system's own answer for the running program.
  EXPECT_EQ(ProgramFilePath(), std::filesystem::read_symlink("/proc/self/exe").string());
}

TEST(ProgramVersion, ReadOnceFromAFileWithAVersionRecord) {
  const std::string module = QOR_MODULE_QOR_VERSION_FIXTURE;
  int reads = 0;
  // The path function is called once per lookup, so counting its calls counts the lookups.
  VersionTextCache product(VersionKind::Product, [&] {
    ++reads;
    return module;
  });
  EXPECT_EQ(product.Get(), "2.1.0.17");
  EXPECT_EQ(product.Get(), "2.1.0.17");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(VersionTextCache(VersionKind::File, [&] { return module; }).Get(), "2.1.0.17");
}

TEST(ProgramVersion, EmptyAndLookedUpAgainWithoutAVersionRecord) {
  // mkstemp replaces the X characters in this very string, so path names the new file afterwards.
  std::string path = ::testing::TempDir() + "qor-version-XXXXXX";
  const int fd = ::mkstemp(path.data());
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::ofstream(path) << "no version record here";
  // A file without a record, a missing file and an empty path must all look the same to the
  // caller.
  for (const std::string& file : {path, std::string("/nonexistent/program"), std::string()}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(VersionText(file, VersionKind::File), "");
    int reads = 0;
    VersionTextCache cache(VersionKind::Product, [&] {
      ++reads;
      return file;
    });
    EXPECT_EQ(cache.Get(), "");
    EXPECT_EQ(cache.Get(), "");
    // Both calls looked, since an empty text is not kept.
    EXPECT_EQ(reads, 2);
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace appversion
