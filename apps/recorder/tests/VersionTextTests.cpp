/*
 * Checks that two packed 32-bit words become dotted version text, and that VersionTextCache keeps
 * a text it has found but looks again after an empty one. The tests tell the two apart by counting
 * how often the cache calls the path lookup it was given.
 */
#include "apps/recorder/logic/VersionText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>


namespace strommel {
namespace {

TEST(VersionText, FourNumbersFromTheTwoWords) {
  // Each word holds two numbers, high half first: 0x00020001 gives 2.1 and 0x00000011 gives 0.17.
  EXPECT_EQ(VersionNumbersText(0x00020001, 0x00000011), "2.1.0.17");
  EXPECT_EQ(VersionNumbersText(0xFFFF0000, 0x0000FFFF), "65535.0.0.65535");
}

TEST(VersionText, ReadOnceFromAFileWithAVersionRecord) {
  const std::string module = STROMMEL2_VERSION_FIXTURE;
  int reads = 0;
  VersionTextCache product(VersionKind::Product, [&] {
    ++reads;
    return module;
  });
  const std::string expected = "2.1.0.17";
  EXPECT_EQ(product.Get(), expected);
  EXPECT_EQ(product.Get(), expected);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(VersionTextCache(VersionKind::File, [&] { return module; }).Get(), expected);
}

TEST(VersionText, EmptyAndLookedUpAgainWithoutAVersionRecord) {
  const qortest::ScratchFolder scratch("strommel-version");
  ASSERT_TRUE(scratch.Made());
  const std::string path = scratch / "Strommel2";
  std::ofstream(path) << "no version record here";
  // Three ways to have no version: a file without a record, a missing file and an empty path.
  for (const std::string& file : {path, std::string("/nonexistent/Strommel2"), std::string()}) {
    int reads = 0;
    VersionTextCache cache(VersionKind::Product, [&] {
      ++reads;
      return file;
    });
    EXPECT_EQ(cache.Get(), "") << file;
    EXPECT_EQ(cache.Get(), "") << file;
    EXPECT_EQ(reads, 2) << file;
  }
}

}  // namespace
}  // namespace strommel
