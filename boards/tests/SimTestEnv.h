// A temporary registry store and control file for the tests of the loader and
// the simulated drivers.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/ScratchRegistry.h"

class SimTestEnv : public qortest::SimBoardsTest {
 protected:
  void Control(const std::string& text) { std::ofstream(control_, std::ios::trunc) << text; }

  // Registers a driver module the way the install step does.
  static void RegisterDriver(const char* path) { qortest::RegisterModule(path); }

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
};

inline constexpr const char* kDriversKey = "SOFTWARE\\Ostwind LTD\\Drivers\\2.0\\";
inline constexpr const char* kLibrariesKey = "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\";
