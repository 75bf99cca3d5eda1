// The interface of an algorithm module: a module registered under
// "Base library\2.0\KPX\<name>" and created through its StaticFactory with
// the interface name "IKPX". Called by slot order; no virtual destructor (it
// would take a slot): the object belongs to its module.
#pragma once

#include <cstdint>

#include "sdk/QorTypes.h"

class IKPX {
 public:
  // Computes the request record in place; 0 on success.
  virtual std::uint32_t Execute(QorBaseType* request) = 0;
  // A query of the Get-code table (the module's file name and version text).
  virtual std::uint32_t Get(std::uint32_t code, QorBaseType* parameter) = 0;

 protected:
  ~IKPX() = default;
};
