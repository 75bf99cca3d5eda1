// Test fixtures with a registry store of their own: a scratch folder that
// QOR_REGISTRY_DIR points to, and a module loaded by path with it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"

namespace qortest {

// Creates HKLM\<path> and, unless `data` is null, its value `name` of the
// given type (a REG_DWORD gets the number 7, a text is stored without its
// terminator, as modules register themselves).
inline void SetValue(const std::string& path, const char* name, const char* data, DWORD type = REG_SZ) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << path;
  if (data != nullptr) {
    const DWORD seven = 7;
    const LSTATUS r =
        type == REG_DWORD
            ? RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven)
            : RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data),
                             static_cast<DWORD>(std::strlen(data)));
    EXPECT_EQ(r, ERROR_SUCCESS) << path;
  }
  RegCloseKey(key);
}

// A scratch folder /tmp/<prefix>-XXXXXX (root_) whose registry store is store_:
// the folder itself, or the folder `storeName` in it. Tear-down gives the
// owner back the store's access rights (a test may take them away) and removes
// everything.
class ScratchRegistryTest : public ::testing::Test {
 protected:
  explicit ScratchRegistryTest(std::string prefix, std::string storeName = {})
      : prefix_(std::move(prefix)), storeName_(std::move(storeName)) {}

  void SetUp() override {
    std::string pattern = "/tmp/" + prefix_ + "-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    store_ = storeName_.empty() ? root_ : root_ + "/" + storeName_;
    ::setenv("QOR_REGISTRY_DIR", store_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QOR_REGISTRY_DIR");
    if (root_.empty()) return;
    std::error_code ec;
    std::filesystem::permissions(store_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }

  // Whether HKLM\<path> exists.
  static bool KeyExists(const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  std::string root_;
  std::string store_;

 private:
  std::string prefix_;
  std::string storeName_;
};

// A component module loaded by path (path_) with a scratch registry store, and
// its StaticFactory as a Factory.
template <class Factory>
class ModuleTest : public ScratchRegistryTest {
 protected:
  ModuleTest(std::string prefix, std::string path) : ScratchRegistryTest(std::move(prefix)), path_(std::move(path)) {}

  void SetUp() override {
    ScratchRegistryTest::SetUp();
    if (HasFatalFailure()) return;
    module_ = LoadLibraryA(path_.c_str());
    ASSERT_NE(module_, nullptr) << win32::LastModuleLoadError();
    factory_ = static_cast<Factory*>(GetProcAddress(module_, "StaticFactory"));
    ASSERT_NE(factory_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
    ScratchRegistryTest::TearDown();
  }
  template <class F>
  F Export(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module_, name));
  }

  std::string path_;
  HMODULE module_ = nullptr;
  Factory* factory_ = nullptr;
};

// Registers a module the way the install step does: through its own
// DllRegisterServer.
inline void RegisterModule(const char* path) {
  HMODULE m = LoadLibraryA(path);
  ASSERT_NE(m, nullptr) << path;
  auto reg = reinterpret_cast<DllRegisterServerProc>(GetProcAddress(m, "DllRegisterServer"));
  if (reg == nullptr) FreeLibrary(m);
  ASSERT_NE(reg, nullptr);
  const HRESULT r = reg();
  FreeLibrary(m);
  ASSERT_EQ(r, S_OK) << path;
}

// Runs the install step of the build under test (QOR_SOURCE_DIR,
// QOR_BUILD_DIR) into the current registry store; its output goes to
// `logPath`.
inline void InstallModules(const std::string& logPath) {
  const char* source = std::getenv("QOR_SOURCE_DIR");
  const char* build = std::getenv("QOR_BUILD_DIR");
  ASSERT_TRUE(source && build);
  const std::string install =
      std::string("'") + source + "/scripts/install' '" + build + "' > '" + logPath + "' 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
}

// A scratch registry store (root_/registry) and control file (control_) for
// the simulated boards.
class SimBoardsTest : public ScratchRegistryTest {
 protected:
  SimBoardsTest(std::string prefix = "simboard-test") : ScratchRegistryTest(std::move(prefix), "registry") {}

  void SetUp() override {
    ScratchRegistryTest::SetUp();
    if (HasFatalFailure()) return;
    control_ = root_ + "/control.txt";
    ::setenv("QOR_SIMBOARD_CONTROL", control_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QOR_SIMBOARD_CONTROL");
    ScratchRegistryTest::TearDown();
  }

  std::string control_;
};

}  // namespace qortest
