// The loader's table of modules, shared by the module and resource stand-ins.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

namespace win32::detail {

// One resource of a module file: type and name as texts ("#2" for number 2).
struct ResourceEntry {
  std::string type;
  std::string name;
  std::vector<BYTE> data;
};

struct Module {
  void* dl = nullptr;  // the dynamic loader's handle
  std::string path;    // full path as loaded
  int refs = 0;
  std::uint64_t id = 0;
  bool resourcesRead = false;  // read from the file on first use
  std::vector<ResourceEntry> resources;
};

std::recursive_mutex& LoaderMutex();
// The module of a handle (null handle: the program); null when unknown.
// Call with LoaderMutex held.
Module* FindModule(HMODULE handle);

// The resources of a module file; false with a Windows error when the file
// cannot be read (a file without resources has none and is no error).
bool ReadResources(const std::string& path, std::vector<ResourceEntry>& resources, DWORD& error);

}  // namespace win32::detail
