/*
 * Drives a PortSession through listing, probing, connecting and port or DAC calls, first over
 * scripted fake drivers and last over the simulated boards. The session owns the fake driver
 * access, while the test keeps a plain pointer to it for reading the call log and for changing how
 * the next loaded device behaves. The order matters: ListDrivers fills the list that Probe
 * indexes, and Probe finds the base and port addresses that Connect and Loopback use. Probe
 * unloads its driver before it returns, whereas Loopback leaves a device loaded until Disconnect
 * or the next Probe.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/porttools/ViveRuraVizNX/logic/PortSession.h"
#include "platform/win32/WinModule.h"
#include "sdk/QorBuffers.h"
#include "sdk/QorCaps.h"
#include "sdk/QorGetCodes.h"
#include "tests/support/FakeDrivers.h"
#include "tests/support/SimBoards.h"

using namespace viveruraviznx;

namespace {

using qortest::FakeDevice;
using qortest::FakeDrivers;

// drivers points into the object that session owns, so it is valid just as long as session lives.
struct Fixture {
  FakeDrivers* drivers;
  std::unique_ptr<PortSession> session;
};

// names is what the session sees as installed, in that order, and templates describes the device
// behind a name. A name without a template cannot be loaded.
Fixture Make(std::vector<std::string> names, std::map<std::string, FakeDevice> templates) {
  auto access = std::make_unique<FakeDrivers>();
  access->names = std::move(names);
  access->templates = std::move(templates);
  // Taken before the move below, which leaves access null.
  FakeDrivers* raw = access.get();
  return {raw, std::make_unique<PortSession>(std::move(access))};
}

}  // namespace

TEST(PortSession, CapabilityTestNeedsBothCodesOfAFeature) {
  struct Case {
    std::set<std::uint32_t> caps;
    bool port, dac;
  };
  const std::uint32_t P = QOR_CAPS_SOFT_DIGITAL_PORT_IS_AVAILABLE, PI = QOR_CAPS_SOFT_INIT_PORT,
                      D = QOR_CAPS_DEVICE_HAS_DAC_INSTALLED, DI = QOR_CAPS_SOFT_INIT_DAC;
  // A feature counts when both its codes are there: {P, PI, D} gives the port, but no DAC because
  // DI is missing.
  const Case cases[] = {
      {{P, PI, D, DI}, true, true}, {{P, PI}, true, false}, {{D, DI}, false, true}, {{P, D}, false, false},
      {{PI, DI}, false, false},     {{}, false, false},     {{P, PI, D}, true, false},
  };
  for (const Case& c : cases) {
    FakeDevice device;
    device.caps = c.caps;
    std::vector<std::string> log;
    device.log = &log;
    const Capabilities caps = TestCapabilities(device);
    EXPECT_EQ(caps.port, c.port);
    EXPECT_EQ(caps.dac, c.dac);
    // The four questions are asked in this order in every case, even when the first code of a
    // feature is already missing.
    EXPECT_EQ(log, (std::vector<std::string>{"Caps 515", "Caps 37", "Caps 524", "Caps 523"}));
  }
}

TEST(PortSession, ListKeepsOnlyLoadableDriversWithAPortOrDac) {
  FakeDevice both, dacOnly, portOnly, neither;
  dacOnly.caps = {QOR_CAPS_DEVICE_HAS_DAC_INSTALLED, QOR_CAPS_SOFT_INIT_DAC};
  portOnly.caps = {QOR_CAPS_SOFT_DIGITAL_PORT_IS_AVAILABLE, QOR_CAPS_SOFT_INIT_PORT};
  neither.caps = {QOR_CAPS_SOFT_DIGITAL_PORT_IS_AVAILABLE};
  // "Broken" has no template and fails to load; "A" has just one of the two port codes. Both are
  // skipped without ending the search, and the rest keep their order.
  auto f = Make({"A", "Broken", "B", "C", "D"}, {{"A", neither}, {"B", dacOnly}, {"C", both}, {"D", portOnly}});
  EXPECT_EQ(f.session->ListDrivers(), (std::vector<std::string>{"B", "C", "D"}));
  // Finding out the capabilities means loading each driver, and none may stay behind.
  EXPECT_EQ(f.drivers->log.back(), "Unload");
  EXPECT_TRUE(f.drivers->live.empty());
  EXPECT_FALSE(f.session->HasDevice());
}

TEST(PortSession, ProbeReportsEachFailureAndAlwaysUnloads) {
  struct Case {
    const char* what;
    void (*setup)(FakeDevice&);
    ProbeStatus status;
    bool capsKnown;
    bool port;
  };
  // capsKnown shows how far the probe got. The base list is asked for first, so its failures leave
  // the capabilities unknown; the port list comes after them, so its failures still report them. A
  // board with a DAC only is a success without a port address.
  const Case cases[] = {
      {"good", [](FakeDevice&) {}, ProbeStatus::Ok, true, true},
      {"base list fails", [](FakeDevice& d) { d.baseListResult = 0x01060000u; }, ProbeStatus::BaseListFailed, false,
       false},
      {"base list empty", [](FakeDevice& d) { d.bases.clear(); }, ProbeStatus::BaseListEmpty, false, false},
      {"port info fails", [](FakeDevice& d) { d.portInfoResult = 0x01110000u; }, ProbeStatus::PortInfoFailed, true,
       false},
      {"port list empty", [](FakeDevice& d) { d.ports.clear(); }, ProbeStatus::PortListEmpty, true, false},
      {"DAC only", [](FakeDevice& d) { d.caps = {QOR_CAPS_DEVICE_HAS_DAC_INSTALLED, QOR_CAPS_SOFT_INIT_DAC}; },
       ProbeStatus::Ok, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDevice device;
    c.setup(device);
    // The device is handed over as a template here, so setup has to change it before this line.
    auto f = Make({"X"}, {{"X", device}});
    ASSERT_EQ(f.session->ListDrivers().size(), 1u);
    f.drivers->log.clear();
    // A negative index selects the first driver, as the DriverIndex check below confirms.
    const ProbeOutcome outcome = f.session->Probe(-1);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.caps.has_value(), c.capsKnown);
    EXPECT_EQ(f.session->PortAddress().has_value(), c.port);
    EXPECT_EQ(f.session->DriverIndex(), 0);
    EXPECT_EQ(f.drivers->log.back(), "Unload");
    EXPECT_FALSE(f.session->HasDevice());
    // The port list is asked for only when the port is usable.
    const bool askedPorts = std::count(f.drivers->log.begin(), f.drivers->log.end(), "PortInfo") == 1;
    // capsKnown is tested first, because caps holds nothing to look into after a base list
    // failure.
    EXPECT_EQ(askedPorts, c.capsKnown && outcome.caps->port);
  }
  auto none = Make({}, {});
  EXPECT_EQ(none.session->Probe(0).status, ProbeStatus::NoDrivers);
  auto unloadable = Make({"X"}, {{"X", FakeDevice{}}});
  unloadable.session->ListDrivers();
  // The driver was listed while it could still be loaded and is gone when it is probed.
  unloadable.drivers->templates.clear();
  EXPECT_EQ(unloadable.session->Probe(0).status, ProbeStatus::LoadFailed);
}

TEST(PortSession, ListsLongerThanTheirArrayAreCutToIt) {
  FakeDevice device;
  device.bases = {0x100, 0x200};
  // The device claims 1000 bases and 5000 ports, more than the arrays hold. The probe must not
  // read past them: the base list stops at 32 entries, and those the device did fill, such as
  // 0x200, come through unchanged.
  device.baseLength = 1000;
  device.portLength = 5000;
  auto f = Make({"X"}, {{"X", device}});
  f.session->ListDrivers();
  const ProbeOutcome outcome = f.session->Probe(0);
  EXPECT_EQ(outcome.status, ProbeStatus::Ok);
  EXPECT_EQ(outcome.baseList.size(), 32u);
  EXPECT_EQ(outcome.baseList[1], 0x200u);
  EXPECT_EQ(f.session->PortAddress(), 4u);
}

TEST(PortSession, AFailedProbeForgetsThePortOfTheDriverBefore) {
  FakeDevice good, noBases;
  good.ports = {7};
  noBases.bases.clear();
  auto f = Make({"A", "B"}, {{"A", good}, {"B", noBases}});
  f.session->ListDrivers();
  ASSERT_EQ(f.session->Probe(0).status, ProbeStatus::Ok);
  EXPECT_EQ(f.session->PortAddress(), 7u);
  // Driver B fails at its base list. Had port 7 of driver A been kept, later port calls would go
  // to an address that belongs to another board.
  EXPECT_EQ(f.session->Probe(1).status, ProbeStatus::BaseListEmpty);
  EXPECT_FALSE(f.session->PortAddress().has_value());
  EXPECT_FALSE(f.session->BaseAddress().has_value());
  EXPECT_EQ(f.session->DriverIndex(), 1);
  // Nothing to connect to: no driver call, not even for the loopback test.
  f.drivers->log.clear();
  EXPECT_EQ(f.session->Connect(), ConnectStatus::NoBoard);
  EXPECT_EQ(f.session->Loopback().connect, ConnectStatus::NoBoard);
  EXPECT_EQ(f.drivers->log, (std::vector<std::string>{}));
  EXPECT_FALSE(f.session->Started());
  // Base entries outside the last list are ignored.
  f.session->Probe(0);
  f.session->ChooseBase(5);
  EXPECT_EQ(f.session->BaseAddress(), 0x2A0u);
}

TEST(PortSession, ConnectFailuresLeaveNoDriverLoaded) {
  FakeDevice refuses;
  // A result other than zero stands for a refusal in these fakes.
  refuses.connectResult = 0x01010000u;
  auto f = Make({"A"}, {{"A", refuses}});
  f.session->ListDrivers();
  f.session->Probe(0);
  EXPECT_EQ(f.session->Connect(), ConnectStatus::ConnectFailed);
  EXPECT_FALSE(f.session->HasDevice());
  EXPECT_TRUE(f.drivers->live.empty());
  // Without a device a write just reports false; it does not try to connect.
  EXPECT_FALSE(f.session->WritePort(1));
  // The earlier probe still counts, so Connect gets as far as loading, and that is what fails now.
  f.drivers->templates.clear();
  EXPECT_EQ(f.session->Connect(), ConnectStatus::LoadFailed);
  EXPECT_TRUE(f.drivers->live.empty());
}

TEST(PortSession, PortAndDacCallsCarryTheirValues) {
  auto f = Make({"A"}, {{"A", FakeDevice{}}});
  f.session->ListDrivers();
  f.session->Probe(0);
  ASSERT_EQ(f.session->Connect(), ConnectStatus::Ok);
  f.drivers->log.clear();
  EXPECT_TRUE(f.session->WritePort(0x5A));
  EXPECT_EQ(f.session->ReadPort(), 0x5A);  // the low byte only
  EXPECT_TRUE(f.session->SetDac(1, -5000.0));
  f.session->Disconnect();
  // A port entry holds direction, address and value: 1 is a write and 0 a read, 4 is the port
  // address from the probe, and 90 is 0x5A. The device is stopped before its driver is unloaded.
  EXPECT_EQ(f.drivers->log, (std::vector<std::string>{"Port 1 4 90", "Port 0 4 0", "DAC 1 -5000.000000", "Stop",
                                                      "Unload"}));
  EXPECT_FALSE(f.session->ReadPort().has_value());
}

TEST(PortSession, LoopbackReportsTheFirstFailure) {
  struct Case {
    const char* what;
    void (*setup)(FakeDevice&);
    LoopbackStatus status;
    int written, read;
  };
  // written is the value at which the test ended, so 255 after a full pass and 77 when that write
  // fails. read is filled for a mismatch only: with mask 0x10 the very first value, 0, comes back
  // as 0x10. In the other cases it stays 0.
  const Case cases[] = {
      {"good wire", [](FakeDevice&) {}, LoopbackStatus::Passed, 255, 0},
      {"stuck line", [](FakeDevice& d) { d.stuckMask = 0x10; }, LoopbackStatus::Mismatch, 0, 0x10},
      {"write fails", [](FakeDevice& d) { d.failWriteAt = 77; }, LoopbackStatus::WriteFailed, 77, 0},
      {"read fails", [](FakeDevice& d) { d.failReadAt = 200; }, LoopbackStatus::ReadFailed, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDevice device;
    c.setup(device);
    auto f = Make({"A"}, {{"A", device}});
    f.session->ListDrivers();
    f.session->Probe(0);
    const LoopbackOutcome outcome = f.session->Loopback();
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.written, c.written);
    EXPECT_EQ(outcome.read, c.read);
  }
}

TEST(PortSession, LoopbackKeepsItsDeviceForTheNextTestStartAndPortCalls) {
  auto f = Make({"A", "B"}, {{"A", FakeDevice{}}, {"B", FakeDevice{}}});
  f.session->ListDrivers();
  f.session->Probe(0);
  // Listing and probing have loaded devices too; the count starts again so that it covers the
  // loopback test alone.
  f.drivers->devices = 0;
  // Stopped: one device for the test, which stays loaded; the port and DAC
  // calls reach it afterwards.
  EXPECT_EQ(f.session->Loopback().status, LoopbackStatus::Passed);
  EXPECT_EQ(f.drivers->devices, 1);
  ASSERT_TRUE(f.session->HasDevice());
  // Points to the device that the test left loaded. It may be used up to the Disconnect below,
  // which unloads it.
  FakeDevice* device = f.drivers->Last();
  EXPECT_FALSE(f.session->Started());
  EXPECT_TRUE(f.session->WritePort(0x11));
  EXPECT_EQ(device->latch, 0x11u);
  EXPECT_TRUE(f.session->SetDac(0, 100.0));
  // A second test and then Start connect that device again, no new one.
  f.drivers->log.clear();
  EXPECT_EQ(f.session->Loopback().status, LoopbackStatus::Passed);
  ASSERT_EQ(f.session->Connect(), ConnectStatus::Ok);
  EXPECT_EQ(f.drivers->devices, 1);
  // One connection for the second test and one for Start, both made on the device that is already
  // loaded.
  EXPECT_EQ(std::count(f.drivers->log.begin(), f.drivers->log.end(), "Connect 672"), 2);
  // Started: the test uses the started device as it is, without connecting.
  f.drivers->log.clear();
  EXPECT_EQ(f.session->Loopback().status, LoopbackStatus::Passed);
  EXPECT_EQ(std::count(f.drivers->log.begin(), f.drivers->log.end(), "Connect 672"), 0);
  EXPECT_EQ(device->latch, 255u);  // the port keeps the last value written
  // Stop unloads; so does probing another driver after a test.
  f.session->Disconnect();
  EXPECT_TRUE(f.drivers->live.empty());
  EXPECT_EQ(f.session->Loopback().status, LoopbackStatus::Passed);
  EXPECT_TRUE(f.session->HasDevice());
  // Probing has to drop the device of driver A first, otherwise the session would hold a device
  // that does not match the chosen driver.
  f.session->Probe(1);
  EXPECT_FALSE(f.session->HasDevice());
  EXPECT_TRUE(f.drivers->live.empty());
  // A board that refuses the connection: the reason, no test, nothing loaded.
  f.drivers->templates["B"].connectResult = 0x01010000u;
  // The probe above made B the current driver, and the changed template applies to the device
  // loaded from now on.
  const LoopbackOutcome refused = f.session->Loopback();
  EXPECT_EQ(refused.status, LoopbackStatus::NotRun);
  EXPECT_EQ(refused.connect, ConnectStatus::ConnectFailed);
  EXPECT_FALSE(f.session->HasDevice());
  EXPECT_TRUE(f.drivers->live.empty());
}

// The simulated boards, registered once for the suite.
class SimulatedBoards : public qortest::SimBoardsSuite {
 protected:
  // Runs once before the first test of the suite, so its tests share these registrations and
  // should not change them.
  static void SetUpTestSuite() {
    RegisterBoards({QOR_MODULE_SIMBOARD_QSB8254T, QOR_MODULE_SIMBOARD_QSBDAC2, QOR_MODULE_SIMBOARD_QSBDIO8A,
                    QOR_MODULE_SIMBOARD_QSBDIO8F});
  }
};

TEST_F(SimulatedBoards, ProbeAndLoopbackOnEachBoard) {
  PortSession session(std::make_unique<QorInstalledDrivers>());
  // QSB-8254T is registered as well but has no usable port or DAC, so it is missing here. The
  // indexes given to Probe below count in this list.
  ASSERT_EQ(session.ListDrivers(), (std::vector<std::string>{"QSB-DAC2", "QSB-DIO8A", "QSB-DIO8F"}));

  ProbeOutcome dac = session.Probe(0);
  EXPECT_EQ(dac.status, ProbeStatus::Ok);
  EXPECT_EQ(dac.baseList, std::vector<std::uint32_t>{0x300});
  ASSERT_TRUE(dac.caps);
  EXPECT_FALSE(dac.caps->port);
  EXPECT_TRUE(dac.caps->dac);
  // Without a port there is nothing to compare, which is reported as not run and not as passed.
  EXPECT_EQ(session.Loopback().status, LoopbackStatus::NotRun);

  ProbeOutcome good = session.Probe(1);
  EXPECT_EQ(good.status, ProbeStatus::Ok);
  EXPECT_TRUE(good.caps->port && good.caps->dac);
  // Zero is a real port address on this board. That is why the address is optional, and a missing
  // one must not be tested for by comparing with 0.
  EXPECT_EQ(session.PortAddress(), 0u);
  EXPECT_EQ(session.BaseAddress(), 0x2A0u);
  EXPECT_EQ(session.Loopback().status, LoopbackStatus::Passed);
  ASSERT_EQ(session.Connect(), ConnectStatus::Ok);
  EXPECT_TRUE(session.WritePort(0xC3));
  // The loopback wire returns what was written, so the read gives the same byte.
  EXPECT_EQ(session.ReadPort(), 0xC3);
  EXPECT_TRUE(session.SetDac(0, 0.0));
  session.Disconnect();

  session.Probe(2);
  const LoopbackOutcome stuck = session.Loopback();
  EXPECT_EQ(stuck.status, LoopbackStatus::Mismatch);
  EXPECT_EQ(stuck.written, 0);
  // Bit 3 of this board reads as 1, so the test ends at its first value, 0.
  EXPECT_EQ(stuck.read, 0x08);
}
