// The factory of the display and spectrum libraries, called by slot order.
// Each such library exports one constant-initialised object of a class
// derived from it under the name StaticFactory.
#pragma once

#include <cstdint>

#include "platform/win32/WinTypes.h"

class IComponentFactory {
 public:
  // Slot 0: a new object with a reference count of 1 when name is one of the
  // library's interface names (whole name, any letter case), otherwise null.
  // The parameter is pointer-sized: display libraries take an address in it.
  virtual void* CreateInstance(const char* name, std::uintptr_t parameter) = 0;
  // Slot 1: process attach of the library; true.
  virtual bool OnAttach(HINSTANCE instance) = 0;
  // Slot 2: process detach of the library; true.
  virtual bool OnDetach() = 0;
  // Slot 3: the part of the registry key between "SOFTWARE" and the library.
  virtual const char* GetRegistryBranch() = 0;
  // Slot 4: the library's registry name.
  virtual const char* GetLibraryName() = 0;
  // Slot 5: the interface name shown in the registry.
  virtual const char* GetUIName() = 0;

 protected:
  ~IComponentFactory() = default;
};
