// Linked into the drawing tests: every test must delete the drawing objects and
// device contexts it makes. A test that leaves some behind is named on stderr
// and the test program ends with a failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/gdi/GdiQt.h"

namespace {

class GdiLeakCheck : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { before_ = QorGdiObjectCount(); }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    const std::size_t after = QorGdiObjectCount();
    if (after > before_) {
      std::fprintf(stderr, "%s.%s left %zu drawing objects behind\n", test.test_suite_name(), test.name(),
                   after - before_);
      leaked_ = true;
    }
  }
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    if (leaked_) std::_Exit(1);
  }
  std::size_t before_ = 0;
  bool leaked_ = false;
};

// Installed before main runs the tests.
const bool g_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new GdiLeakCheck);
  return true;
}();

}  // namespace
