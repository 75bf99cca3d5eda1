// Fake boards for program tests, in process and without a registry:
//
//   FakeDevice    an IQorDevice whose answers a test sets (capabilities, base
//                 list, ports with a loopback latch, results of each call) and
//                 that records every call as a short line ("Connect 672",
//                 "Port 1 4 90", "DAC 1 -5000.000000", "Caps 515", "Stop", ...);
//                 the on* hooks take over a call for what the fields do not cover
//   FakeDrivers   a QorDriverAccess over named FakeDevice templates: each
//                 Device() call hands out a new copy of the template (as a
//                 driver does) and Unload() destroys them; it records "List",
//                 "Load <name>", "Device <name>" and "Unload" into the same log
//
//   auto drivers = std::make_unique<qortest::FakeDrivers>();
//   drivers->names = {"A", "B"};
//   drivers->templates["A"].caps = {...};       // "B" has no template: it fails to load
//   FakeDrivers* raw = drivers.get();           // keep a pointer, hand over the seam
//   Program program(std::move(drivers));
//   EXPECT_EQ(raw->log, (std::vector<std::string>{"List", "Device A", ...}));
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sdk/IQorDevice.h"
#include "sdk/QorBuffers.h"
#include "sdk/QorCaps.h"
#include "sdk/QorDriverAccess.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorStructures.h"

namespace qortest {

class FakeDevice : public IQorDevice {
 public:
  // Answers.
  std::set<std::uint32_t> caps{QOR_CAPS_SOFT_DIGITAL_PORT_IS_AVAILABLE, QOR_CAPS_SOFT_INIT_PORT,
                               QOR_CAPS_DEVICE_HAS_DAC_INSTALLED, QOR_CAPS_SOFT_INIT_DAC};
  std::uint32_t connectResult = 0;
  std::uint32_t startResult = 0;
  std::uint32_t baseListResult = 0;
  std::vector<std::uint32_t> bases{0x2A0};
  std::uint32_t baseLength = kKeep;  // a length the driver leaves regardless of what it wrote
  std::uint32_t portInfoResult = 0;
  std::vector<std::uint32_t> ports{4};
  std::uint32_t portLength = kKeep;
  std::uint32_t stuckMask = 0;  // port lines that always read 1
  int failWriteAt = -1;         // the port value whose write fails
  int failReadAt = -1;          // the latched value whose read fails
  std::uint32_t dacResult = 0;
  // Hooks that take over a call when set.
  std::function<std::uint32_t(QorBaseType*, std::uint32_t)> onInit;
  std::function<std::uint32_t(std::uint32_t, QorBaseType*)> onGet;
  std::function<std::uint32_t(QorBaseType*, std::uint32_t)> onGetData;

  // State.
  std::uint32_t latch = 0;  // the last value written to the port
  std::uint32_t connectedTo = kKeep;
  std::vector<std::string>* log = nullptr;

  static constexpr std::uint32_t kKeep = 0xFFFFFFFFu;
  static constexpr std::uint32_t kRefused = 0x010B0000u;

  FakeDevice() = default;
  FakeDevice(const FakeDevice&) = default;
  FakeDevice& operator=(const FakeDevice&) = default;
  virtual ~FakeDevice() = default;

  void Record(const std::string& line) {
    if (log != nullptr) log->push_back(line);
  }

  std::uint32_t Connect(QorDeviceKey* key, std::uint32_t) override {
    Record("Connect " + std::to_string(key != nullptr ? key->value : 0));
    if (connectResult == 0 && key != nullptr) connectedTo = key->value;
    return connectResult;
  }
  std::uint32_t Init(QorBaseType* s, std::uint32_t mode) override {
    if (onInit) return onInit(s, mode);
    if (s == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;
    if (s->type == QorInitPort::kType && s->size == sizeof(QorInitPort)) {
      auto* op = static_cast<QorInitPort*>(s);
      Record("Port " + std::to_string(op->operation) + " " + std::to_string(op->address) + " " +
             std::to_string(op->value));
      if (op->operation == 1) {
        if (static_cast<int>(op->value) == failWriteAt) return kRefused;
        latch = op->value;
      } else {
        if (static_cast<int>(latch) == failReadAt) return kRefused;
        op->value = 0xABCD00u | latch | stuckMask;  // bits above the port's byte are not the port's
      }
      return 0;
    }
    if (s->type == QorInitDAC::kType && s->size == sizeof(QorInitDAC)) {
      auto* op = static_cast<QorInitDAC*>(s);
      Record("DAC " + std::to_string(op->id) + " " + std::to_string(op->value));
      return dacResult;
    }
    Record("Init " + std::to_string(s->type));
    return QOR_API_PARAMETER_INVALID;
  }
  std::uint32_t Start() override {
    Record("Start");
    return startResult;
  }
  std::uint32_t Stop() override {
    Record("Stop");
    return 0;
  }
  std::uint32_t GetData(QorBaseType* buffer, std::uint32_t mode) override {
    if (onGetData) return onGetData(buffer, mode);
    Record("GetData");
    return QOR_API_PARAMETER_INVALID;
  }
  std::uint32_t Get(std::uint32_t code, QorBaseType* p) override {
    if (onGet) return onGet(code, p);
    if (code == QOR_GET_DEVICE_IS_CAPABLE) {
      const std::uint32_t cap = static_cast<QorU32*>(p)->data;
      Record("Caps " + std::to_string(cap));
      return caps.count(cap) != 0 ? 0 : 0x01110000u;
    }
    if (code == QOR_GET_DEVICE_BASE_LIST) {
      Record("BaseList");
      auto* list = static_cast<QorBufferTypeU32*>(p);
      for (std::uint32_t b : bases) list->PushBack(b);
      if (baseLength != kKeep) list->length = baseLength;
      return baseListResult;
    }
    if (code == QOR_GET_DEVICE_PORT_INFO) {
      Record("PortInfo");
      auto* info = static_cast<QorBoardPortInfo*>(p);
      for (std::uint32_t a : ports) {
        QorPortInfo entry;
        entry.address = a;
        entry.name = nullptr;  // a driver that names no port
        info->ports.PushBack(entry);
      }
      if (portLength != kKeep) info->ports.length = portLength;
      return portInfoResult;
    }
    Record("Get " + std::to_string(code));
    return QOR_API_FUNCTION_GETCODENOTDEFINED;
  }
};

class FakeDrivers final : public QorDriverAccess {
 public:
  std::vector<std::string> names;
  std::uint32_t listResult = 0;
  // A name without a template (or maker) fails to load with loadFailure.
  std::map<std::string, FakeDevice> templates;
  // Devices of a class derived from FakeDevice.
  std::map<std::string, std::function<std::unique_ptr<FakeDevice>()>> makers;
  std::uint32_t loadFailure = QOR_API_DLL_NOTLOADED | 2u;

  std::vector<std::unique_ptr<FakeDevice>> live;  // the device objects handed out
  std::set<std::string> loaded;
  std::vector<std::string> log;
  int devices = 0;  // device objects handed out in all

  std::uint32_t List(std::vector<std::string>* out) override {
    log.push_back("List");
    if (out == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;
    *out = listResult == 0 ? names : std::vector<std::string>{};
    return listResult;
  }
  std::uint32_t Load(const std::string& name) override {
    log.push_back("Load " + name);
    if (templates.count(name) == 0 && makers.count(name) == 0) return loadFailure;
    loaded.insert(name);
    return 0;
  }
  std::uint32_t Device(const std::string& name, IQorDevice** device) override {
    log.push_back("Device " + name);
    if (device == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;
    *device = nullptr;
    std::unique_ptr<FakeDevice> made;
    if (auto m = makers.find(name); m != makers.end()) {
      made = m->second();
    } else if (auto t = templates.find(name); t != templates.end()) {
      made = std::make_unique<FakeDevice>(t->second);
    } else {
      return loadFailure;
    }
    loaded.insert(name);
    made->log = &log;
    live.push_back(std::move(made));
    ++devices;
    *device = live.back().get();
    return 0;
  }
  void Unload() override {
    log.push_back("Unload");
    live.clear();
    loaded.clear();
  }

  FakeDevice* Last() { return live.empty() ? nullptr : live.back().get(); }
};

}  // namespace qortest
