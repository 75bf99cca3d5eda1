// What Krundle does with its one board, without its window: loading the
// board's driver and reading its base addresses, connecting with the name and
// serial number for the caption, and one register operation at a time.
//
// The board is reached only through the driver-access seam it is given;
// main.cpp passes the installed drivers, tests simulated or fake boards. The
// device object belongs to the driver and goes when the driver is unloaded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/IQorDevice.h"
#include "sdk/QorDriverAccess.h"

namespace krundle {

// The board's driver in the registry, and the model's name.
inline constexpr const char* kDriverName = "TRB16X";
inline constexpr const char* kModelName = "TRB-16X";

// The stage a failure is shown with (None: an operation, shown without one).
enum class Stage { None, LoadLibrary, BaseList, Connect };

struct Failure {
  Stage stage = Stage::None;
  std::uint32_t code = 0;
};

enum class Operation : std::uint32_t { Read = 0, Write = 1 };

class BoardSession {
 public:
  explicit BoardSession(std::unique_ptr<QorDriverAccess> drivers);
  ~BoardSession();
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  // Forgets the device and asks the driver for a new one, then for the base
  // addresses (read up to the list's capacity). A failure of either is
  // returned; after a failed base list the device is kept.
  std::optional<Failure> Load(std::vector<std::uint32_t>* bases);
  bool HasDevice() const { return device_ != nullptr; }

  // Connects the device to the board at `base`. On success *caption is the
  // board's name ("TRB-16X" unless the driver names it) and, when the driver
  // answers a serial number other than 0, ", № " and that number.
  std::optional<Failure> Connect(std::uint32_t base, std::string* caption);

  // One operation on register `port` (0-7): a write sends *value, a read
  // leaves the board's answer in *value. The driver's result, 0 for success;
  // without a device nothing is sent and the result is 0 with *value as it
  // was (the window does not offer the operation then).
  std::uint32_t Perform(Operation operation, std::uint32_t port, std::uint32_t* value);

  // Unloads the driver; the device is gone afterwards.
  void Unload();

 private:
  std::unique_ptr<QorDriverAccess> access_;
  IQorDevice* device_ = nullptr;
};

}  // namespace krundle
