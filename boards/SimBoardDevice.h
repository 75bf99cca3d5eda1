// What a simulated driver module holds of its device objects: the device
// interface plus the shutdown the module calls before it unloads. The slots
// added here follow the interface's own, which callers reach by slot order.
#pragma once

#include <memory>
#include <string>

#include "sdk/IQorDevice.h"

namespace simboard {

// The module a device lives in: its path and name texts.
struct ModuleTexts {
  std::string path;
  std::string fileName;
  std::string version;
};

class SimBoardDevice : public IQorDevice {
 public:
  virtual ~SimBoardDevice() = default;
  // Ends every wait and thread of the device.
  virtual void Shutdown() = 0;
};

// A device of the board model registered under `model` (acquisition, port and
// DAC boards, or generator boards), or null for an unknown model.
std::unique_ptr<SimBoardDevice> CreateSimDevice(const char* model, int ordinal, const ModuleTexts& module);

}  // namespace simboard
