// The workstation's logic tests on the simulated boards: the two acquisition
// boards registered in a scratch store, a control file that always keeps a
// call log, and a board connected and described as the main window does it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "apps/workstation/logic/DeviceInformation.h"
#include "boards/SimCallLog.h"
#include "sdk/QorDriverAccess.h"
#include "sdk/QorGetCodes.h"
#include "tests/support/ScratchRegistry.h"

namespace vandrel::boardtest {

class BoardFixture : public qortest::SimBoardsTest {
 protected:
  explicit BoardFixture(std::string prefix) : SimBoardsTest(std::move(prefix)) {}
  void SetUp() override {
    SimBoardsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(qortest::RegisterInStore({QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0412M}, {},
                                                     root_ + "/install.log"));
    log_ = root_ + "/calls.log";
    Control("");
  }
  void TearDown() override {
    drivers_.Unload();
    SimBoardsTest::TearDown();
  }

  // The control file: the call log and `text`.
  void Control(const std::string& text) { std::ofstream(control_) << "calllog = " << log_ << "\n" << text; }
  std::vector<simboard::CallRecord> Calls() const { return simboard::ReadCallLog(log_); }
  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& r : Calls()) n += r.call == call;
    return n;
  }
  simboard::CallRecord Last(const std::string& call) const {
    simboard::CallRecord last;
    for (simboard::CallRecord& r : Calls()) {
      if (r.call == call) last = std::move(r);
    }
    return last;
  }

  // The first board of the driver, connected and described; null on failure.
  IQorDevice* Connect(const char* name, DeviceInformation& info) {
    IQorDevice* device = nullptr;
    if (drivers_.Device(name, &device) != 0 || device == nullptr) return nullptr;
    QorBufferTypeU32 bases(32);
    if (device->Get(QOR_GET_DEVICE_BASE_LIST, &bases) != 0 || bases.length == 0) return nullptr;
    QorDeviceKey board(bases[0]);
    if (device->Connect(&board, 0) != 0 || info.Fill(device) != 0) return nullptr;
    return device;
  }

  QorInstalledDrivers drivers_;
  std::string log_;
};

}  // namespace vandrel::boardtest
