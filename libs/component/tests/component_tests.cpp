#include <gtest/gtest.h>

#include <stdexcept>

#include "libs/component/ComponentModule.h"
#include "platform/win32/WinModule.h"

using qor::component::CreateObject;
using qor::component::NameMatches;

TEST(Component, NameMatchIsWholeAndIgnoresCase) {
  const struct {
    const char* name;
    bool matches;
  } cases[] = {
      {"ILUPEX", true},   {"ilupex", true},   {"iLuPeX1", true}, {"ILUPEX1", true},
      {"ILUPEXE", false}, {"ILUPEX2", false}, {"ILUPE", false},  {"ILUPEX1 ", false},
      {" ILUPEX", false}, {"", false},        {nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NameMatches(c.name, {"ILUPEX", "ILUPEX1"}), c.matches) << (c.name ? c.name : "null");
  EXPECT_FALSE(NameMatches("ILUPEX", {}));
}

namespace {

class ICounted {
 public:
  virtual int AddRef() = 0;
  virtual int Release() = 0;

 protected:
  ~ICounted() = default;
};

class Counted final : public ICounted {
 public:
  explicit Counted(bool fail) {
    if (fail) throw std::runtime_error("construction failed");
  }
  int AddRef() override { return ++refs_; }
  int Release() override {
    const int r = --refs_;
    if (r == 0) delete this;
    return r;
  }

 private:
  ~Counted() = default;
  int refs_ = 0;
};

}  // namespace

TEST(Component, CreateObjectTakesTheFirstReference) {
  ICounted* a = CreateObject<ICounted, Counted>(false);
  ICounted* b = CreateObject<ICounted, Counted>(false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->AddRef(), 2);
  EXPECT_EQ(a->Release(), 1);
  EXPECT_EQ(a->Release(), 0);
  EXPECT_EQ(b->Release(), 0);
  EXPECT_EQ((CreateObject<ICounted, Counted>(true)), nullptr) << "a failing constructor gives null";
}

TEST(Component, DotBitmapIsACheckerboardOfTwoPixelSquares) {
  for (int y = 0; y < qor::component::kDotBitmapSize; ++y) {
    for (int x = 0; x < qor::component::kDotBitmapSize; ++x) {
      const bool white = (qor::component::kDotBitmapRows[y] >> (15 - x)) & 1;
      EXPECT_EQ(white, ((x / 2) + (y / 2)) % 2 == 1) << x << "," << y;
    }
  }
}

TEST(Component, ModuleWithoutStaticFactoryDoesNotLoad) {
  EXPECT_EQ(LoadLibraryA(QOR_FIXTURE_NOFACTORY), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
}
