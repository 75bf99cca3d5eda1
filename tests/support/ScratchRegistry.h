// Test fixtures with a registry store of their own: a scratch folder that
// QOR_REGISTRY_DIR points to, and a module loaded by path with it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/PreparedRegistry.h"
#include "tests/support/ScratchFolder.h"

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
// owner back the access rights a test may have taken away and removes
// everything.
class ScratchRegistryTest : public ::testing::Test {
 protected:
  explicit ScratchRegistryTest(std::string prefix, std::string storeName = {})
      : prefix_(std::move(prefix)), storeName_(std::move(storeName)) {}

  void SetUp() override {
    root_ = MakeScratchFolder(prefix_);
    ASSERT_FALSE(root_.empty());
    store_ = storeName_.empty() ? root_ : root_ + "/" + storeName_;
    ::setenv("QOR_REGISTRY_DIR", store_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QOR_REGISTRY_DIR");
    RemoveScratch(root_);
    root_.clear();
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

// A text value HKLM\<key>\<name> = <data> for RegisterInStore.
struct StoreValue {
  std::string key;
  std::string name;
  std::string data;
};

// Fills the current registry store (QOR_REGISTRY_DIR) with `modules`, each
// registered through its own DllRegisterServer, and then the text values
// `values`: from a store prepared once for the build by its registration and
// registry commands (QOR_BUILD_DIR/bin/qor-register, qor-registry); without
// QOR_BUILD_DIR, in this process. The commands' output goes to `logPath`.
inline void RegisterInStore(std::initializer_list<const char*> modules, std::initializer_list<StoreValue> values,
                            const std::string& logPath) {
  const char* store = std::getenv("QOR_REGISTRY_DIR");
  ASSERT_TRUE(store != nullptr && *store != '\0') << "QOR_REGISTRY_DIR is not set";
  const char* build = std::getenv("QOR_BUILD_DIR");
  if (build == nullptr || *build == '\0') {
    for (const char* module : modules) ASSERT_NO_FATAL_FAILURE(RegisterModule(module));
    for (const StoreValue& v : values) ASSERT_NO_FATAL_FAILURE(SetValue(v.key, v.name.c_str(), v.data.c_str()));
    return;
  }
  const std::string registerTool = std::string(build) + "/bin/qor-register";
  const std::string registryTool = std::string(build) + "/bin/qor-registry";
  std::vector<std::string> commands;
  for (const char* module : modules) commands.push_back(prepared::Quote(registerTool) + " " + prepared::Quote(module));
  for (const StoreValue& v : values) {
    commands.push_back(prepared::Quote(registryTool) + " set " + prepared::Quote("HKLM\\" + v.key) + " " +
                       prepared::Quote(v.name) + " " + prepared::Quote(v.data));
  }
  ASSERT_TRUE(FillStore(store, commands, logPath));
}

// Fills the current registry store (QOR_REGISTRY_DIR) as the install step of
// the build under test (QOR_SOURCE_DIR, QOR_BUILD_DIR) fills it, from a store
// prepared once for the build; the install step's output goes to `logPath`.
inline void InstallModules(const std::string& logPath) {
  const char* store = std::getenv("QOR_REGISTRY_DIR");
  ASSERT_TRUE(store != nullptr && *store != '\0') << "QOR_REGISTRY_DIR is not set";
  ASSERT_TRUE(FillStore(store, InstalledBuild(), logPath));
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
