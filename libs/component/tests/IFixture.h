// The interface of the objects that the fixture component module creates.
#pragma once

#include <cstdint>

class IFixture {
 public:
  virtual std::int32_t AddRef() = 0;
  virtual std::int32_t Release() = 0;
  virtual std::uintptr_t Parameter() = 0;

 protected:
  ~IFixture() = default;
};
