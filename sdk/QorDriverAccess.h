// Board access for the programs: the one seam through which a program reaches
// the device drivers.
//
//   QorDriverAccess            the seam: List, Load, Device, Unload
//   QorInstalledDrivers        the real one: the drivers registered on this
//                              machine, through a QorDllClient
//   QorDriverAccessFactory     makes a further, independent seam (a program
//                              that lists drivers with a loader of its own)
//
// A program takes a QorDriverAccess (or a factory) through its constructor;
// main.cpp passes QorInstalledDrivers, tests pass the fakes of
// tests/support/FakeDrivers.h. Every result is an SDK error code, 0 for
// success, as QorDllClient answers it. One seam is one loader: its device
// objects go when its drivers are unloaded. Used by one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/IQorDevice.h"
#include "sdk/QorDllClient.h"

class QorDriverAccess {
 public:
  virtual ~QorDriverAccess() = default;
  // The installed driver names in registry order; the list is emptied first.
  virtual std::uint32_t List(std::vector<std::string>* names) = 0;
  // Loads the named driver's module unless it is loaded already.
  virtual std::uint32_t Load(const std::string& name) = 0;
  // A new device object of the named driver (loading the driver first when
  // needed); *device is null on failure.
  virtual std::uint32_t Device(const std::string& name, IQorDevice** device) = 0;
  // Unloads every driver of this seam; its device objects are gone afterwards.
  virtual void Unload() = 0;
};

using QorDriverAccessFactory = std::function<std::unique_ptr<QorDriverAccess>()>;

// The drivers registered under SOFTWARE\Ostwind LTD\Drivers\2.0.
class QorInstalledDrivers final : public QorDriverAccess {
 public:
  std::uint32_t List(std::vector<std::string>* names) override;
  std::uint32_t Load(const std::string& name) override;
  std::uint32_t Device(const std::string& name, IQorDevice** device) override;
  void Unload() override;

  // A factory of further QorInstalledDrivers.
  static QorDriverAccessFactory Factory();

 private:
  QorDllClient client_;
};
