/*
 * Tests the shared component scheme at two levels. Name matching, object creation and the bitmap
 * table are called directly, while attach, the factory and self-registration are exercised through
 * fixture modules loaded as real libraries. The registration test is one sequence whose steps
 * depend on the registry state the step before left behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "libs/component/ComponentModule.h"
#include "libs/component/tests/IFixture.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ScratchRegistry.h"

namespace fs = std::filesystem;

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
  // With an empty list the loop never runs, so no name can match.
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
  // The flag makes construction throw, which drives CreateObject into its catch block.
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
  // Private, so that an object can end only through its own Release.
  ~Counted() = default;
  // Starts at 0 because CreateObject takes the first reference itself; the first AddRef in the
  // test therefore returns 2.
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
  // The count reaches 0 and the object deletes itself, so a must not be used after this.
  EXPECT_EQ(a->Release(), 0);
  EXPECT_EQ(b->Release(), 0);
  EXPECT_EQ((CreateObject<ICounted, Counted>(true)), nullptr) << "a failing constructor gives null";
}

TEST(Component, DotBitmapIsACheckerboardOfTwoPixelSquares) {
  for (int y = 0; y < qor::component::kDotBitmapSize; ++y) {
    for (int x = 0; x < qor::component::kDotBitmapSize; ++x) {
      // Bit 15 is the leftmost pixel. In row 0, 0x3333, x = 0 reads bit 15 and gives black, while
      // x = 2 reads bit 13 and gives white, as (2 / 2 + 0) % 2 == 1 expects.
      const bool white = (qor::component::kDotBitmapRows[y] >> (15 - x)) & 1;
      EXPECT_EQ(white, ((x / 2) + (y / 2)) % 2 == 1) << x << "," << y;
    }
  }
}

TEST(Component, ModuleWithoutStaticFactoryDoesNotLoad) {
  EXPECT_EQ(LoadLibraryA(QOR_MODULE_COMPONENT_FIXTURE_NOFACTORY), nullptr);
  // Read directly after the failed load, before another call can replace the error code.
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
}

namespace {

// The fixture module, loaded with a scratch registry store.
class ComponentFixture : public qortest::ModuleTest<IComponentFactory> {
 protected:
  ComponentFixture() : ModuleTest("qor-component", QOR_MODULE_COMPONENT_FIXTURE) {}
};

}  // namespace

TEST_F(ComponentFixture, AttachRunsOnceAndObjectsAreDistinct) {
  // Loading a loaded module again returns the same handle and adds one reference without a second
  // process attach. FreeLibrary drops just that reference, so module_ stays usable.
  HMODULE again = LoadLibraryA(QOR_MODULE_COMPONENT_FIXTURE);
  ASSERT_EQ(again, module_);
  FreeLibrary(again);
  auto attached = reinterpret_cast<int (*)()>(GetProcAddress(module_, "FixtureAttachCount"));
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached(), 1);

  const struct {
    const char* name;
    bool created;
  } cases[] = {{"IFIXTURE", true}, {"ifixture1", true}, {"IFIXTURE2", false}, {"IFIXTUR", false},
               {"", false},        {nullptr, false}};
  for (const auto& c : cases) {
    // CreateInstance returns an IFixture pointer as void*, so it has to be cast back to exactly
    // that type.
    auto* a = static_cast<IFixture*>(factory_->CreateInstance(c.name, 0x1234));
    EXPECT_EQ(a != nullptr, c.created) << (c.name ? c.name : "null");
    if (a == nullptr) continue;
    // Made while a is still alive; otherwise the two addresses could be equal by chance.
    auto* b = static_cast<IFixture*>(factory_->CreateInstance(c.name, 7));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Parameter(), 0x1234u);
    EXPECT_EQ(b->Parameter(), 7u);
    EXPECT_EQ(a->AddRef(), 2);
    EXPECT_EQ(a->Release(), 1);
    EXPECT_EQ(a->Release(), 0);
    EXPECT_EQ(b->Release(), 0);
  }
}

TEST_F(ComponentFixture, RegistrationUnderTheFactoryBranch) {
  auto reg = reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module_, "DllRegisterServer"));
  auto unreg = reinterpret_cast<DllUnregisterServerProc>(GetProcAddress(module_, "DllUnregisterServer"));
  ASSERT_NE(reg, nullptr);
  ASSERT_NE(unreg, nullptr);
  // "SOFTWARE", then the fixture factory's registry branch, then its library name.
  const char* key = "SOFTWARE\\Ostwind LTD\\Base library\\1.0\\FIXTURE";

  EXPECT_EQ(unreg(), E_FAIL) << "not registered yet";
  ASSERT_EQ(reg(), S_OK);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k), ERROR_SUCCESS);
  std::string text;
  DWORD type = 0;
  ASSERT_EQ(win32::RegQueryString(k, "UIName", text, &type), ERROR_SUCCESS);
  EXPECT_EQ(text, "IFIXTURE, IFIXTURE1");
  ASSERT_EQ(win32::RegQueryString(k, "path", text, &type), ERROR_SUCCESS);
  // Compares the files rather than the text, because the same file can be spelled in different
  // ways.
  EXPECT_TRUE(fs::equivalent(text, QOR_MODULE_COMPONENT_FIXTURE));
  RegCloseKey(k);

  // A value that is already gone makes the removal report failure, though
  // the rest is removed.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(k, "UIName"), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(unreg(), E_FAIL);
  EXPECT_FALSE(KeyExists(key));
  // Only the library's own key goes; the branch above it stays.
  EXPECT_TRUE(KeyExists("SOFTWARE\\Ostwind LTD\\Base library\\1.0"));

  // A complete registration is removed with S_OK, and removing it a second time fails again.
  ASSERT_EQ(reg(), S_OK);
  EXPECT_EQ(unreg(), S_OK);
  EXPECT_FALSE(KeyExists(key));
  EXPECT_EQ(unreg(), E_FAIL);
}
