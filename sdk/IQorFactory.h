// The factory interface that a component module exports as its
// `StaticFactory` object: slots 0 to 3 are called by hosts, 4 to 8 only inside
// the module. No virtual destructor (it would take slots).
#pragma once

#include <cstdint>

#include "sdk/QorTypes.h"

class IQorFactory {
 public:
  // Creates an object that serves `interfaceName` (compared exactly) and
  // stores its interface in *object. A name the factory does not serve:
  // QOR_API_FACTORY_WRONGINTERFACE, *object untouched.
  virtual std::uint32_t CreateInstance(const char* interfaceName, void** object, std::uint32_t parameter) = 0;
  virtual std::uint32_t FreeInstance(void** object) = 0;
  virtual std::uint32_t FreeAllInstances() = 0;
  virtual std::uint32_t Get(std::uint32_t code, QorBaseType* parameter) = 0;
  virtual bool OnAttach() = 0;
  virtual bool OnDetach() = 0;
  // New texts allocated with new[]; the caller releases them with delete[].
  virtual char16_t* GetRegistryBranch() = 0;
  virtual char16_t* GetLibraryName() = 0;
  virtual char16_t* GetUIName() = 0;

 protected:
  ~IQorFactory() = default;
};
