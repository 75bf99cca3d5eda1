// A temporary registry store and control file for the tests of the loader and
// the simulated drivers.
#pragma once

#include <fstream>
#include <string>

#include "tests/support/ScratchRegistry.h"

class SimTestEnv : public qortest::SimBoardsTest {
 protected:
  void Control(const std::string& text) { std::ofstream(control_, std::ios::trunc) << text; }

  // Registers a driver module the way the install step does.
  static void RegisterDriver(const char* path) { qortest::RegisterModule(path); }

  // Creates HKLM\<key> and, unless value is null, its "path" value.
  void SetPath(const std::string& key, const char* value, DWORD type = REG_SZ) { qortest::SetValue(key, "path", value, type); }
};

inline constexpr const char* kDriversKey = "SOFTWARE\\Ostwind LTD\\Drivers\\2.0\\";
inline constexpr const char* kLibrariesKey = "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\";
