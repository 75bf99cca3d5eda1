// The programs' component-library loader against a scratch registry store and
// the fixture component module.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "apps/common/components/ComponentLibrary.h"
#include "libs/component/tests/IFixture.h"
#include "platform/win32/WinModule.h"
#include "tests/support/ScratchRegistry.h"

namespace {

// Load() and LoadComponentInterface(&handle_, u"FIXTURE", ...) both arrive at this key, so one
// value written here serves both.
const std::string kKey = "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\FIXTURE";

class ComponentLibraryTest : public qortest::ScratchRegistryTest {
 protected:
  ComponentLibraryTest() : ScratchRegistryTest("component-library-test") {}
  void TearDown() override {
    // The module is freed before the base fixture takes its own state down. With an empty handle
    // the call does nothing, so a test may unload by itself first.
    UnloadComponentLibrary(&handle_);
    ScratchRegistryTest::TearDown();
  }
  IComponentFactory* Load(const char* exportName = "StaticFactory") {
    return LoadComponentLibrary(&handle_, u"Ostwind LTD", u"Base library", u"2.0", u"FIXTURE", exportName);
  }
  // A copy of the fixture module whose full path has exactly `length` characters.
  std::string CopyWithPathLength(std::size_t length) {
    std::string folder = root_ + "/";
    const std::string file = "/fixture.so";
    // Pads the folder name to reach the length. With a root_ of 30 characters and length 200,
    // folder has 31 and file 11, so 158 letters are added. The length must be at least
    // root_.size() + 12, or the unsigned subtraction wraps around.
    folder += std::string(length - folder.size() - file.size(), 'd');
    std::filesystem::create_directories(folder);
    const std::string path = folder + file;
    std::filesystem::copy_file(QOR_MODULE_COMPONENT_FIXTURE, path);
    EXPECT_EQ(path.size(), length);
    return path;
  }

  ComponentLibraryHandle handle_;
};

}  // namespace

TEST_F(ComponentLibraryTest, APathOf200CharactersLoadsAndUnloads) {
  const std::string path = CopyWithPathLength(200);
  qortest::SetValue(kKey, "path", path.c_str());
  IComponentFactory* factory = Load();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(handle_.factory, factory);
  // The handle must hold the very module that was loaded from this path.
  EXPECT_EQ(handle_.module, GetModuleHandleA(path.c_str()));
  EXPECT_STREQ(factory->GetLibraryName(), "FIXTURE");
  auto* object = static_cast<IFixture*>(factory->CreateInstance("IFIXTURE", 0));
  ASSERT_NE(object, nullptr);
  // A count of 0 shows that the caller held the only reference. The object has to go before the
  // unload below, because its code lies in the module.
  EXPECT_EQ(object->Release(), 0);
  UnloadComponentLibrary(&handle_);
  EXPECT_EQ(handle_.module, nullptr);
  EXPECT_EQ(handle_.factory, nullptr);
  // Cleared fields alone would not prove the unload; this shows that the module has left the
  // process.
  EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
}

TEST_F(ComponentLibraryTest, EveryFailureGivesNullAndAnEmptyHandle) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // Points at the real fixture module, and the access check below proves that it can be reached
  // from the current folder. The refusal is therefore due to the form of the path and not to a
  // missing file.
  const std::string relative =
      std::filesystem::relative(QOR_MODULE_COMPONENT_FIXTURE, std::filesystem::current_path()).string();
  const Case cases[] = {
      {"missing key", [] {}},
      {"missing value", [&] { qortest::SetValue(kKey, "path", nullptr); }},
      {"expandable string", [&] { qortest::SetValue(kKey, "path", QOR_MODULE_COMPONENT_FIXTURE, REG_EXPAND_SZ); }},
      {"number", [&] { qortest::SetValue(kKey, "path", "", REG_DWORD); }},
      {"relative path", [&] { qortest::SetValue(kKey, "path", relative.c_str()); }},
      {"bare name", [&] { qortest::SetValue(kKey, "path", "component_fixture.so"); }},
      {"empty path", [&] { qortest::SetValue(kKey, "path", ""); }},
      {"missing file", [&] { qortest::SetValue(kKey, "path", (root_ + "/missing.so").c_str()); }},
  };
  ASSERT_EQ(::access(relative.c_str(), R_OK), 0) << relative;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Teardown and setup run anew for each case, so that a value written for one case is not there
    // for the next.
    TearDown();
    SetUp();
    c.arrange();
    EXPECT_EQ(Load(), nullptr);
    EXPECT_EQ(handle_.module, nullptr);
    EXPECT_EQ(handle_.factory, nullptr);
    // The shortcut meets the same failure and must return null without asking a factory for
    // anything.
    EXPECT_EQ(LoadComponentInterface(&handle_, u"FIXTURE", "IFIXTURE"), nullptr);
  }
  // No export name: nothing is loaded.
  qortest::SetValue(kKey, "path", QOR_MODULE_COMPONENT_FIXTURE);
  // The path is good here, so the null export name alone stops the load, and it does so before
  // LoadLibraryW: the module is not in the process afterwards.
  EXPECT_EQ(Load(nullptr), nullptr);
  EXPECT_EQ(handle_.module, nullptr);
  EXPECT_EQ(GetModuleHandleA(QOR_MODULE_COMPONENT_FIXTURE), nullptr);
}

TEST_F(ComponentLibraryTest, AMissingExportGivesNullAndTheModuleStaysInTheHandle) {
  qortest::SetValue(kKey, "path", QOR_MODULE_COMPONENT_FIXTURE);
  EXPECT_EQ(Load("NoSuchExport"), nullptr);
  // Unlike the failures above, this one comes after the module was loaded, so the handle still
  // owns it and the unload below has something to free.
  EXPECT_NE(handle_.module, nullptr);
  EXPECT_EQ(handle_.factory, nullptr);
  UnloadComponentLibrary(&handle_);
  EXPECT_EQ(GetModuleHandleA(QOR_MODULE_COMPONENT_FIXTURE), nullptr);
}

TEST_F(ComponentLibraryTest, EmptyKeyPartsAreLeftOutAndALoadFreesTheModuleHeldBefore) {
  // A copy under another path counts as a module of its own, so the two can be told apart by
  // GetModuleHandleA.
  const std::string second = CopyWithPathLength(60);
  qortest::SetValue("SOFTWARE\\Ostwind LTD\\FIXTURE", "path", second.c_str());
  qortest::SetValue(kKey, "path", QOR_MODULE_COMPONENT_FIXTURE);
  ASSERT_NE(Load(), nullptr);
  ASSERT_NE(GetModuleHandleA(QOR_MODULE_COMPONENT_FIXTURE), nullptr);
  // The null group and the empty version drop out, which leaves the key SOFTWARE\Ostwind
  // LTD\FIXTURE with the second copy. The call empties the handle first, so the first module is
  // gone afterwards.
  EXPECT_NE(LoadComponentLibrary(&handle_, u"Ostwind LTD", nullptr, u"", u"FIXTURE", "StaticFactory"), nullptr);
  EXPECT_EQ(GetModuleHandleA(QOR_MODULE_COMPONENT_FIXTURE), nullptr);
  EXPECT_EQ(handle_.module, GetModuleHandleA(second.c_str()));
}

TEST_F(ComponentLibraryTest, InterfaceByNameUnderTheUsualKey) {
  qortest::SetValue(kKey, "path", QOR_MODULE_COMPONENT_FIXTURE);
  // Both names differ in case from the ones used elsewhere: the key and the interface must be
  // found all the same.
  auto* object = static_cast<IFixture*>(LoadComponentInterface(&handle_, u"fixture", "ifixture1"));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Parameter(), 0u);
  EXPECT_EQ(object->Release(), 0);
  // This call loads into the same handle and so frees the module first, which is why the object
  // had to be released above.
  EXPECT_EQ(LoadComponentInterface(&handle_, u"FIXTURE", "IOTHER"), nullptr);
  EXPECT_NE(handle_.factory, nullptr);  // the library loaded; it serves no such interface
}
