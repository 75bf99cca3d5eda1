/*
 * Wraps three driver calls so that callers handle plain integers and vectors while the request
 * structures stay local. Driver error codes pass through unchanged, and outputs are filled only on
 * success.
 */
#include "apps/porttools/common/BoardPort.h"

#include "sdk/QorBuffers.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorStructures.h"

namespace porttools {

std::uint32_t ReadBaseList(IQorDevice& device, std::vector<std::uint32_t>* bases) {
  // Emptied before the driver is asked, so a failed call cannot leave old addresses behind.
  bases->clear();
  QorBufferTypeU32 list(32);
  list.Clear();
  const std::uint32_t result = device.Get(QOR_GET_DEVICE_BASE_LIST, &list);
  if (result == 0) bases->assign(list.data, list.data + Filled(list));
  return result;
}

std::uint32_t ConnectBoard(IQorDevice& device, std::uint32_t base) {
  QorDeviceKey key(base);
  return device.Connect(&key, 0);
}

std::uint32_t PortOperation(IQorDevice& device, std::uint32_t operation, std::uint32_t address, std::uint32_t* value) {
  QorInitPort request;
  request.operation = operation;
  request.address = address;
  // *value is read only for a write, so a reading caller need not set it first.
  request.value = operation == 1 ? *value : 0;
  const std::uint32_t result = device.Init(&request, 1);
  // A failed read leaves the caller's value untouched.
  if (result == 0 && operation == 0) *value = request.value;
  return result;
}

}  // namespace porttools
