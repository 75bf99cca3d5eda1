// Reading and binding the simulated generator boards.
#include <gtest/gtest.h>

#include <fstream>

#include "apps/generator/logic/GeneratorConfig.h"
#include "apps/generator/logic/GeneratorDevice.h"
#include "sdk/IKPX.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorDllClient.h"
#include "tests/support/ScratchRegistry.h"

namespace generator {
namespace {

// Runs the generator's device code against simulated boards. A test writes faults to the control
// file, opens a driver through drivers_, and then calls ReadDevice and ConnectDevice in that order
// on one info record.
class GeneratorDeviceTest : public qortest::SimBoardsTest {
 protected:
  GeneratorDeviceTest() : SimBoardsTest("generator-device") {}
  // Truncating replaces the whole control file, so settings from an earlier call do not linger.
  void Control(const std::string& text) { std::ofstream(control_, std::ios::trunc) << text; }
  IQorDevice* Open(const char* name, const char* path) {
    qortest::RegisterModule(path);
    IQorDevice* device = nullptr;
    // The key carries the address of `device`, which the client fills in. On failure the pointer
    // stays null and the caller's ASSERT_NE ends the test.
    QorDllInterfaceKey key(name, reinterpret_cast<void**>(&device));
    EXPECT_EQ(drivers_.GetDeviceInterface(&key), 0u);
    return device;
  }
  void TearDown() override {
    // The drivers are released first, while what the base class set up is still in place.
    drivers_.FreeAll();
    SimBoardsTest::TearDown();
  }
  QorDllClient drivers_;
};

TEST_F(GeneratorDeviceTest, EachBoardIsReadAndBound) {
  struct Case {
    const char* name;
    const char* path;
    BoardKind kind;
    bool usb, synthesizer;
    std::int32_t memory, boards;
    std::uint32_t firstBase;
  };
  const Case cases[] = {
      {"KVON7PCI", QOR_DRIVER_KVON7PCI, kBoardPci, false, false, 262144, 2, 0},
      {"KVON8USB", QOR_DRIVER_KVON8USB, kBoardUsb, true, true, 131072, 1, 0},
      {"VLTR3ISA", QOR_DRIVER_VLTR3ISA, kBoardIsa, false, false, 65536, 2, 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BoardKindOf(c.name), c.kind);
    IQorDevice* device = Open(c.name, c.path);
    ASSERT_NE(device, nullptr);
    GeneratorSettings settings;
    // Boards are numbered from 0, so with two boards index 2 is out of range. After connecting,
    // BaseAddress must be back at 0 and selectedBase must be the first board's.
    settings.BaseAddress = c.boards;  // one past the last board
    GeneratorDeviceInfo info;
    const DeviceReading reading = ReadDevice(device, settings, info);
    EXPECT_FALSE(reading.frequencyListEmpty);
    EXPECT_FALSE(reading.baseListEmpty);
    EXPECT_EQ(info.memorySize, c.memory);
    EXPECT_EQ(info.dacBits, 14u);
    // This is exactly 1e8 / 16384 and fits a float without rounding, so plain equality holds; the
    // same goes for 1/128 below.
    EXPECT_EQ(info.minFrequency, 6103.515625f);
    EXPECT_EQ(info.maxFrequency, 1e8f);
    EXPECT_EQ(info.outputRange, 20.0f);
    EXPECT_EQ(info.amplitudeAtLoad, 10.0f);  // 20 V into 50 ohms
    EXPECT_EQ(info.frequencyList.Length(), 8u);
    EXPECT_EQ(info.attenuationList.Length(), 8u);
    EXPECT_EQ(info.attenuationList[7], 1.0 / 128);
    EXPECT_EQ(info.hasSynthesizer, c.synthesizer);
    EXPECT_EQ(info.isUsb, c.usb);
    EXPECT_NE(info.driverFile, kNotDefined);
    EXPECT_NE(info.coreLibraryVersion, kNotDefined);
    // A board without synthesizer turns the stored synthesizer mode into 0.
    EXPECT_EQ(settings.SinQuality, c.synthesizer ? 3 : 0);
    EXPECT_EQ(settings.SawQuality, c.synthesizer ? 3 : 0);
    // Reading alone must not bind the board; only ConnectDevice sets connected and ready.
    EXPECT_FALSE(info.connected);
    EXPECT_EQ(ConnectDevice(device, settings, info), 1);
    EXPECT_TRUE(info.connected);
    EXPECT_TRUE(info.ready);
    EXPECT_EQ(settings.BaseAddress, 0);
    EXPECT_EQ(info.selectedBase, c.firstBase);
    EXPECT_EQ(info.boardCount, c.boards);
    // Frees this board's driver before the next round opens another; `device` is not used after
    // this.
    drivers_.FreeAll();
  }
}

TEST_F(GeneratorDeviceTest, FailedQueriesKeepTheirFallbacks) {
  IQorDevice* device = Open("KVON8USB", QOR_DRIVER_KVON8USB);
  ASSERT_NE(device, nullptr);
  Control("texts = fail\nfrequencies = empty\n");
  // Each reading in this test gets a new info record, so a value left from an earlier one cannot
  // pass for a fallback.
  GeneratorSettings settings;
  GeneratorDeviceInfo info;
  DeviceReading reading = ReadDevice(device, settings, info);
  EXPECT_TRUE(reading.frequencyListEmpty);
  EXPECT_EQ(info.driverFile, kNotDefined);
  EXPECT_EQ(info.coreLibraryFile, kNotDefined);
  EXPECT_EQ(info.serialNumber, 0u);  // asked before any board is bound

  // Texts that answer without a text keep the fallback too; an unplugged
  // board lists no board and cannot be bound.
  Control("present = 0\n");
  GeneratorDeviceInfo second;
  reading = ReadDevice(device, settings, second);
  EXPECT_TRUE(reading.baseListEmpty);
  // 0 means not bound, against 1 for success in the test above.
  EXPECT_EQ(ConnectDevice(device, settings, second), 0);
  EXPECT_FALSE(second.connected);
  EXPECT_FALSE(second.ready);

  // A Connect that fails leaves the board unbound.
  Control("fail = connect\n");
  GeneratorDeviceInfo third;
  ReadDevice(device, settings, third);
  // Starts at 0, so a nonzero value afterwards must have come from ConnectDevice. The last call
  // leaves this optional argument out and passes no device.
  std::uint32_t result = 0;
  EXPECT_EQ(ConnectDevice(device, settings, third, &result), 0);
  EXPECT_NE(result, 0u);
  EXPECT_FALSE(third.connected);
  EXPECT_FALSE(third.ready);
  EXPECT_EQ(ConnectDevice(nullptr, settings, third), 0);
}

TEST_F(GeneratorDeviceTest, ModuleTexts) {
  qortest::RegisterModule(QOR_KPX_WAVESMITH);
  QorDllClient modules;
  IKPX* kpx = nullptr;
  QorDllInterfaceKey key("KPX_Wavesmith", reinterpret_cast<void**>(&kpx));
  ASSERT_EQ(modules.GetKPXInterface(&key), 0u);
  GeneratorDeviceInfo info;
  ReadModuleTexts(kpx, info);
  EXPECT_EQ(info.moduleFile, "kpx_wavesmith.so");
  EXPECT_NE(info.moduleVersion, kNotDefined);
  // The same record is used again on purpose: without a module the earlier file name must be
  // overwritten, not kept.
  ReadModuleTexts(nullptr, info);
  EXPECT_EQ(info.moduleFile, kNotDefined);
}

}  // namespace
}  // namespace generator
