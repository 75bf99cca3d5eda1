#include <gtest/gtest.h>

#include <string>

#include "apps/workstation/logic/DisplayLibraries.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ScratchRegistry.h"

using namespace vandrel;

namespace {

// The display and spectrum modules of this build, registered in a scratch
// store as an installation writes them: the display libraries' keys under
// "2.0" by hand, Sigmork by itself.
class DisplayLibrariesTest : public qortest::ScratchRegistryTest {
 protected:
  DisplayLibrariesTest() : ScratchRegistryTest("vandrel-libs") {}

  static void SetPath(const char* name, const char* path, DWORD type = REG_SZ) {
    qortest::SetValue(std::string("SOFTWARE\\Ostwind LTD\\Base library\\2.0\\") + name, "path", path, type);
  }
  void RegisterAll() {
    SetPath("LUPEXE", QOR_MODULE_LUPEXE);
    SetPath("LUPEXE1", QOR_MODULE_LUPEXE1);
    qortest::RegisterModule(QOR_MODULE_SIGMORK);
  }
};

TEST_F(DisplayLibrariesTest, TheRealModulesLoadUnderTwoPointZero) {
  ASSERT_NO_FATAL_FAILURE(RegisterAll());
  ASSERT_TRUE(KeyExists("SOFTWARE\\Ostwind LTD\\Base library\\2.0\\SIGMORK"));
  DisplayLibraries libs;
  EXPECT_TRUE(libs.LoadDisplays());
  EXPECT_NE(libs.Display, nullptr);
  EXPECT_NE(libs.Display1, nullptr);
  EXPECT_NE(libs.DisplayHandle.module, libs.Display1Handle.module);
  EXPECT_TRUE(libs.LoadSpectrum()) << "\"Sigmork\" finds the key registered as \"SIGMORK\"";
  EXPECT_NE(libs.SpectrumHandle.factory, nullptr);
  libs.Release();
  EXPECT_EQ(libs.Display, nullptr);
  EXPECT_EQ(libs.Spectrum, nullptr);
  EXPECT_EQ(libs.DisplayHandle.module, nullptr);
  EXPECT_EQ(libs.SpectrumHandle.factory, nullptr);
}

TEST_F(DisplayLibrariesTest, MissingOrRefusedLibrariesLeaveTheirHandlesEmpty) {
  DisplayLibraries none;
  EXPECT_FALSE(none.LoadDisplays());
  EXPECT_FALSE(none.LoadSpectrum());

  // Only LupexE: the second display stays empty.
  SetPath("LUPEXE", QOR_MODULE_LUPEXE);
  DisplayLibraries one;
  EXPECT_TRUE(one.LoadDisplays());
  EXPECT_NE(one.Display, nullptr);
  EXPECT_EQ(one.Display1, nullptr);
  EXPECT_EQ(one.Display1Handle.module, nullptr);
  EXPECT_EQ(one.Display1Handle.factory, nullptr);

  // A path stored as an expandable string is never loaded.
  SetPath("LUPEXE1", QOR_MODULE_LUPEXE1, REG_EXPAND_SZ);
  DisplayLibraries expandable;
  expandable.LoadDisplays();
  EXPECT_EQ(expandable.Display1, nullptr);
  EXPECT_EQ(expandable.Display1Handle.module, nullptr);
}

TEST_F(DisplayLibrariesTest, TwoOwnersOfOneLibraryEachFreeTheirOwnLoad) {
  ASSERT_NO_FATAL_FAILURE(RegisterAll());
  DisplayLibraries mainWindow, settingsWindow;
  ASSERT_TRUE(mainWindow.LoadDisplays());
  ASSERT_TRUE(settingsWindow.LoadDisplays());
  settingsWindow.Release();
  // The first owner's objects still live in their module.
  ASSERT_NE(mainWindow.Display, nullptr);
  EXPECT_EQ(mainWindow.Display->AddRef(), 2);
  EXPECT_EQ(mainWindow.Display->Release(), 1);
  mainWindow.Release();
}

}  // namespace
