// A temporary registry store and control file for the tests of the loader and
// the simulated drivers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"

class SimTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/simboard-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ::setenv("QOR_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
    control_ = dir_ + "/control.txt";
    ::setenv("QOR_SIMBOARD_CONTROL", control_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QOR_SIMBOARD_CONTROL");
    ::unsetenv("QOR_REGISTRY_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void Control(const std::string& text) { std::ofstream(control_, std::ios::trunc) << text; }

  // Registers a driver module the way the install step does: through its own
  // DllRegisterServer.
  void RegisterDriver(const char* path) {
    HMODULE m = LoadLibraryA(path);
    ASSERT_NE(m, nullptr) << path;
    auto reg = reinterpret_cast<DllRegisterServerProc>(GetProcAddress(m, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg(), S_OK);
    FreeLibrary(m);
  }

  // Creates HKLM\<key> and, unless value is null, its "path" value.
  void SetPath(const std::string& key, const char* value, DWORD type = REG_SZ) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    if (value != nullptr) {
      if (type == REG_DWORD) {
        const DWORD n = 7;
        RegSetValueExA(k, "path", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
      } else {
        RegSetValueExA(k, "path", 0, type, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(std::strlen(value)));
      }
    }
    RegCloseKey(k);
  }

  std::string dir_;
  std::string control_;
};

inline constexpr const char* kDriversKey = "SOFTWARE\\Ostwind LTD\\Drivers\\2.0\\";
inline constexpr const char* kLibrariesKey = "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\";
