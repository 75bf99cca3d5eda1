// The loader's table of modules, shared by the module and resource stand-ins.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/win32/WinTypes.h"

namespace win32::detail {

struct Module {
  void* dl = nullptr;  // the dynamic loader's handle
  std::string path;    // full path as loaded
  int refs = 0;
  std::uint64_t id = 0;
};

std::recursive_mutex& LoaderMutex();
// The module of a handle (null handle: the program); null when unknown.
// Call with LoaderMutex held.
Module* FindModule(HMODULE handle);

}  // namespace win32::detail
