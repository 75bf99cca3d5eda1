/*
 * Checks how DeviceInformation turns a driver's Get answers into one record, first against a
 * scripted board and then against simulated drivers loaded through the SDK. The scripted tests
 * give a reply to each code that matters, run Fill on the record and compare fields, which shows
 * the defaults, the clamping and the points where Fill stops. The simulated tests register two
 * driver modules, connect a board by name and compare the whole record with what that board
 * reports. A record may be filled more than once, so some tests depend on what an earlier Fill
 * left in it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/workstation/logic/DeviceInformation.h"
#include "platform/win32/WinRegistry.h"
#include "sdk/QorCaps.h"
#include "sdk/QorDriverAccess.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"
#include "tests/support/FakeDrivers.h"
#include "tests/support/ScratchRegistry.h"

using namespace vandrel;

namespace {

// Copies the used part of the buffer into a vector, so a whole list can be compared with one
// EXPECT_EQ and printed when it differs.
std::vector<std::uint32_t> Elements(const QorBufferTypeU32& b) { return {b.data, b.data + b.length}; }

// A fake board whose Get answers a test sets per code (a handler, or
// "not defined"), with every capability question remembered in order.
class ScriptedDevice final : public qortest::FakeDevice {
 public:
  // Handlers by Get code. A code without an entry is answered as not defined, which is a different
  // reply from the error that Fail installs.
  std::map<std::uint32_t, std::function<std::uint32_t(QorBaseType*)>> answers;
  // Holds refused capabilities too, since the question is stored before it is answered. It is not
  // emptied between fills, so a second Fill on the same device appends to it.
  std::vector<std::uint32_t> asked;

  // Starts with no capability at all, whatever the base class put into caps, so a test names just
  // the ones it needs.
  ScriptedDevice() {
    caps.clear();
    onGet = [this](std::uint32_t code, QorBaseType* p) -> std::uint32_t {
      if (code == QOR_GET_DEVICE_IS_CAPABLE) {
        const std::uint32_t cap = static_cast<QorU32*>(p)->data;
        asked.push_back(cap);
        // Zero means the board has the capability, and a nonzero status means it has not. These
        // questions are settled here and do not reach the answers map.
        return caps.count(cap) ? 0 : 0x01110000u;
      }
      auto it = answers.find(code);
      return it == answers.end() ? QOR_API_FUNCTION_GETCODENOTDEFINED : it->second(p);
    };
  }
  // The onGet handler holds this object's address, so a copy would go on answering from the first
  // object's caps and answers.
  ScriptedDevice(const ScriptedDevice&) = delete;

  // Replaces an earlier reply for the same code, which lets a test change one answer and fill
  // again. The cast is unchecked: the code must be one that is asked with a QorU32.
  void U32(std::uint32_t code, std::uint32_t v) {
    answers[code] = [v](QorBaseType* p) {
      static_cast<QorU32*>(p)->data = v;
      return 0u;
    };
  }
  void Real(std::uint32_t code, double v) {
    answers[code] = [v](QorBaseType* p) {
      static_cast<QorDouble*>(p)->data = v;
      return 0u;
    };
  }
  // Buffer cannot be deduced, and T cannot be either when the values come as a braced list, so
  // calls spell out both. The values are appended to what the caller's buffer already holds, and
  // an empty list still reports success.
  template <class Buffer, class T>
  void List(std::uint32_t code, std::vector<T> v) {
    answers[code] = [v](QorBaseType* p) {
      auto* b = static_cast<Buffer*>(p);
      for (const T& x : v) b->PushBack(x);
      return 0u;
    };
  }
  // The code is known but its query fails, and the caller's parameter is left unwritten.
  void Fail(std::uint32_t code) {
    answers[code] = [](QorBaseType*) { return 0x01110000u; };
  }
};

// The two sets of defaults differ: the constructor gives a minimum rate of 1000 and 0 data bits,
// while a Fill without answers gives 100 and 8. A change to one set must not be copied blindly
// into the other.
TEST(DeviceInformation, ConstructorDefaultsDifferFromTheFillDefaults) {
  DeviceInformation info;
  EXPECT_EQ(info.isValid, 0);
  EXPECT_EQ(info.minFrequency, 1000.0);
  EXPECT_EQ(info.maxFrequency, 1000.0);
  EXPECT_EQ(info.channelCount, 1u);
  EXPECT_EQ(info.syncChannelCount, 2u);
  EXPECT_EQ(info.dataBits, 0u);
  EXPECT_EQ(info.dacOutputRange, 1.0);
  EXPECT_EQ(info.capabilities.Capacity(), 32u);

  ScriptedDevice nothing;
  // The one answer this board needs: a base list that fails would end Fill with that error before
  // the later defaults are set.
  nothing.List<QorBufferTypeU32, std::uint32_t>(QOR_GET_DEVICE_BASE_LIST, {0});
  ASSERT_EQ(info.Fill(&nothing), 0u);
  EXPECT_EQ(info.isValid, 1);
  EXPECT_EQ(info.capabilities.Capacity(), 128u);
  EXPECT_EQ(info.capabilities.Length(), 0u);
  EXPECT_EQ(info.interfaceName, u"Unknown");
  EXPECT_EQ(info.deviceName, u"Unknown device");
  EXPECT_EQ(Elements(info.gainList), std::vector<std::uint32_t>{1});
  EXPECT_EQ(info.minFrequency, 100.0);
  EXPECT_EQ(info.maxFrequency, 1000.0);
  EXPECT_EQ(info.dataBits, 8u);
  EXPECT_EQ(info.sizeList.Length(), 0u);  // min and max 0: no size at all
  EXPECT_EQ(info.extSyncGainList.Length(), 0u);
  // With flags of 0 or 1, a sum of zero means that each of the five is clear.
  EXPECT_EQ(info.hasTimer + info.hasDac + info.hasDigitalPort + info.isUsb + info.hasInitMemory, 0u);
  EXPECT_EQ(info.serialNumber, 0u);

  // Every table entry but QOR_CAPS_MAX is asked, in table order, first.
  ASSERT_GE(nothing.asked.size(), QorCapsTableSize - 1);
  // The bound i + 1 leaves out the last table entry. The size check above must stay fatal, or a
  // shorter list would be read past its end here.
  for (std::size_t i = 0; i + 1 < QorCapsTableSize; ++i) EXPECT_EQ(nothing.asked[i], QorCapsTable[i].code);
  for (std::uint32_t cap : nothing.asked) EXPECT_NE(cap, static_cast<std::uint32_t>(QOR_CAPS_MAX));
}

// Values beyond a limit are pulled to it: 40 channels become 32 and 20 bits become 16, then 0
// becomes 1 for both.
TEST(DeviceInformation, OutOfRangeAnswersAreClampedAndFailuresClearFlags) {
  ScriptedDevice d;
  d.caps = {QOR_CAPS_SOFT_DIGITAL_PORT_IS_AVAILABLE, QOR_CAPS_DEVICE_HAS_DIGITAL_PORT,
            QOR_CAPS_DEVICE_HAS_DAC_INSTALLED,       QOR_CAPS_SOFT_INIT_DAC,
            QOR_CAPS_DEVICE_DOUBLE_FREQUENCY_MODE,   QOR_CAPS_DEVICE_QUADRO_FREQUENCY_MODE,
            QOR_CAPS_DEVICE_FREQUENCY_LIST,          QOR_CAPS_DEVICE_ETHERNET,
            QOR_CAPS_DEVICE_TIMER_8254};
  d.List<QorBufferTypeU32, std::uint32_t>(QOR_GET_DEVICE_BASE_LIST, {0x300, 0x310});
  d.U32(QOR_GET_DEVICE_CHANNEL_COUNT, 40);
  d.U32(QOR_GET_DEVICE_DATA_BITS, 20);
  // The capabilities above promise a port and a DAC, but their details cannot be read, so both
  // flags must end up cleared.
  d.Fail(QOR_GET_DEVICE_PORT_INFO);
  d.Fail(QOR_GET_DEVICE_OUTPUT_RANGE);
  d.U32(QOR_GET_DEVICE_MIN_BUFFER_SIZE, 64);
  d.U32(QOR_GET_DEVICE_MAX_BUFFER_SIZE, 65536);
  // The rate list comes back empty: the fill defaults stay.
  d.List<QorBufferTypeDouble, double>(QOR_GET_DEVICE_FREQUENCY_LIST, {});
  // The quadro sizes are answered and the double sizes are not, so one run covers both a list
  // taken from the driver and one worked out by Fill.
  d.List<QorBufferTypeU32, std::uint32_t>(QOR_GET_DEVICE_SIZE_LIST_QUADRO, {7, 8});

  DeviceInformation info;
  ASSERT_EQ(info.Fill(&d), 0u);
  EXPECT_EQ(info.channelCount, 32u);
  EXPECT_EQ(info.dataBits, 16u);
  EXPECT_EQ(info.hasDigitalPort, 0);
  EXPECT_EQ(info.hasDac, 0);
  EXPECT_EQ(info.dacOutputRange, 1.0);
  EXPECT_EQ(info.hasTimer, 0);  // the soft timer capability is missing
  EXPECT_EQ(info.interfaceName, u"ETH");
  EXPECT_EQ(info.isUsb, 0);
  EXPECT_EQ(info.maxFrequency, 1000.0);
  EXPECT_EQ(info.minFrequency, 100.0);
  // Sizes double from the minimum to the maximum, both included: 64 x 2^10 = 65536, hence 11
  // entries.
  EXPECT_EQ(Elements(info.sizeList),
            (std::vector<std::uint32_t>{64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536}));
  // Without an answer of its own this list is sizeList with each entry doubled, from 2 x 64 = 128
  // to 2 x 65536 = 131072.
  EXPECT_EQ(info.sizeListDouble.Length(), 11u);
  EXPECT_EQ(info.sizeListDouble[0], 128u);
  EXPECT_EQ(info.sizeListDouble[10], 131072u);
  EXPECT_EQ(Elements(info.sizeListQuadro), (std::vector<std::uint32_t>{7, 8}));
  EXPECT_EQ(Elements(info.baseList), (std::vector<std::uint32_t>{0x300, 0x310}));

  // The same record and board again with two answers replaced, now for the lower limits.
  d.U32(QOR_GET_DEVICE_CHANNEL_COUNT, 0);
  d.U32(QOR_GET_DEVICE_DATA_BITS, 0);
  ASSERT_EQ(info.Fill(&d), 0u);
  EXPECT_EQ(info.channelCount, 1u);
  EXPECT_EQ(info.dataBits, 1u);
}

// Fill works in steps on the record itself, so a stop midway leaves new and old fields side by
// side. A caller has to look at the result or at isValid before using the rest.
TEST(DeviceInformation, EarlyReturnsLeaveAHalfRenewedRecord) {
  DeviceInformation info;
  EXPECT_EQ(info.Fill(nullptr), QOR_API_PARAMETER_ZEROADDRESS);
  EXPECT_EQ(info.isValid, 0);
  EXPECT_EQ(info.capabilities.Capacity(), 32u);  // nothing else changed

  ScriptedDevice good;
  good.caps = {QOR_CAPS_DEVICE_USB2_0};
  good.List<QorBufferTypeU32, std::uint32_t>(QOR_GET_DEVICE_BASE_LIST, {1});
  good.U32(QOR_GET_DEVICE_DATA_BITS, 12);
  good.answers[QOR_GET_DEVICE_NAME] = [](QorBaseType* p) {
    // A string literal lives as long as the program, so the pointer stays good after the handler
    // returns. Fill turns the UTF-8 bytes into UTF-16.
    static_cast<QorS8P*>(p)->data = "Board Ω";
    return 0u;
  };
  ASSERT_EQ(info.Fill(&good), 0u);
  EXPECT_EQ(info.deviceName, u"Board Ω");

  ScriptedDevice broken;
  broken.caps = {QOR_CAPS_DEVICE_PCI, QOR_CAPS_SOFT_INIT_MEMORY};
  broken.answers[QOR_GET_DEVICE_BASE_LIST] = [](QorBaseType*) { return 0x01020000u; };
  // The driver's own error code comes back unchanged, and isValid drops from the 1 of the previous
  // fill to 0.
  EXPECT_EQ(info.Fill(&broken), 0x01020000u);
  EXPECT_EQ(info.isValid, 0);
  // Renewed before the stop: capabilities, flags, the interface.
  EXPECT_EQ(info.interfaceName, u"PCI");
  EXPECT_EQ(info.isUsb, 0);
  EXPECT_EQ(info.hasInitMemory, 1u);
  // Left as they were: the name and the bits of the previous fill.
  EXPECT_EQ(info.deviceName, u"Board Ω");
  EXPECT_EQ(info.dataBits, 12u);
}

// Language 1 selects Russian, and both 0 and 2 give English. A code that is not known gets a
// message instead of an empty text.
TEST(DeviceInformation, CapsTexts) {
  EXPECT_EQ(GetCapsText(0x400, 0), u"Wrong CAPS-code specified!");
  EXPECT_EQ(GetCapsText(0x400, 1), u"Задан неверный CAPS-код!");
  EXPECT_EQ(GetCapsText(QOR_CAPS_DEVICE_PCI, 0), u"Device has PCI interface.");
  EXPECT_EQ(GetCapsText(QOR_CAPS_DEVICE_PCI, 1), u"Устройство с интерфейсом PCI.");
  EXPECT_EQ(GetCapsText(QOR_CAPS_DEVICE_PCI, 2), u"Device has PCI interface.");
}

// The simulated drivers, registered in a scratch store and loaded by the SDK
// loader.
class SimulatedDeviceInformation : public qortest::SimBoardsTest {
 protected:
  SimulatedDeviceInformation() : SimBoardsTest("vandrel-devinfo") {}
  void SetUp() override {
    SimBoardsTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before modules are registered.
    if (HasFatalFailure()) return;
    for (const char* path : {QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0412M}) ASSERT_NO_FATAL_FAILURE(qortest::RegisterModule(path));
  }
  // Opens the driver by name and connects the first board in its base list. A failure at any step,
  // or an empty list, gives nullptr, so callers assert the pointer before they use it.
  IQorDevice* Connect(const char* name) {
    IQorDevice* device = nullptr;
    if (drivers_.Device(name, &device) != 0 || device == nullptr) return nullptr;
    QorBufferTypeU32 bases(32);
    if (device->Get(QOR_GET_DEVICE_BASE_LIST, &bases) != 0 || bases.length == 0) return nullptr;
    QorDeviceKey board(bases[0]);
    return device->Connect(&board, 0) == 0 ? device : nullptr;
  }
  // A member and not a local of Connect, so it lasts as long as the device pointers the tests work
  // with.
  QorInstalledDrivers drivers_;
};

TEST_F(SimulatedDeviceInformation, UsbBoardWithRateListAndSizeRange) {
  IQorDevice* device = Connect("QSB-1614U");
  ASSERT_NE(device, nullptr);
  DeviceInformation info;
  ASSERT_EQ(info.Fill(device), 0u);
  EXPECT_EQ(info.isValid, 1);
  EXPECT_EQ(info.interfaceName, u"USB 2.0");
  EXPECT_EQ(info.isUsb, 1);
  EXPECT_EQ(info.deviceName, u"QSB-1614U USB 2.0 ADC board, 16 channels, 14 bit");
  EXPECT_EQ(info.channelCount, 16u);
  EXPECT_EQ(info.dataBits, 14u);
  EXPECT_EQ(info.maxFrequency, 500000.0);  // the first rate
  EXPECT_EQ(info.minFrequency, 1000.0);    // the last one
  EXPECT_EQ(info.frequencyList.Length(), 11u);
  // 64 is 2^6 and 1048576 is 2^20, so doubling gives 15 sizes.
  ASSERT_EQ(info.sizeList.Length(), 15u);  // 64 .. 1048576
  EXPECT_EQ(info.sizeList[0], 64u);
  EXPECT_EQ(info.sizeList[14], 1048576u);
  EXPECT_EQ(Elements(info.gainList), (std::vector<std::uint32_t>{1, 2, 4, 8, 16, 32}));
  EXPECT_EQ(info.hasGainsPerChannel, 1);
  EXPECT_EQ(info.hasDifferentialInput, 1);
  EXPECT_EQ(info.hasDigitalPort, 1);
  EXPECT_EQ(info.portInfo.ports.Length(), 1u);
  EXPECT_EQ(info.hasDac, 1);
  EXPECT_EQ(info.dacOutputRange, 5.0);
  EXPECT_EQ(info.hasInitMemory, 0u);
  EXPECT_EQ(info.hasSynchroInternal + info.hasPrehistory, 0);
  EXPECT_EQ(info.serialNumber, 16140001u);
  EXPECT_FALSE(info.libraryFileName.empty());
  EXPECT_FALSE(info.libraryVersion.empty());
  EXPECT_FALSE(info.libraryPath.empty());
}

TEST_F(SimulatedDeviceInformation, MemoryBoardWithTriggerAndSizeList) {
  IQorDevice* device = Connect("QSB-0412M");
  ASSERT_NE(device, nullptr);
  DeviceInformation info;
  ASSERT_EQ(info.Fill(device), 0u);
  EXPECT_EQ(info.interfaceName, u"PCI");
  EXPECT_EQ(info.isUsb, 0);
  EXPECT_EQ(info.hasInitMemory, 1u);
  EXPECT_EQ(info.channelCount, 4u);
  EXPECT_EQ(info.dataBits, 12u);
  EXPECT_EQ(info.syncChannelCount, 2u);
  EXPECT_EQ(info.maxFrequency, 1000000.0);
  EXPECT_EQ(info.minFrequency, 100.0);
  // No rate list here, so the limits above cannot be its first and last entries as they are for
  // the USB board.
  EXPECT_EQ(info.frequencyList.Length(), 0u);
  EXPECT_EQ(Elements(info.sizeList),
            (std::vector<std::uint32_t>{1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072, 262144}));
  EXPECT_EQ(Elements(info.extSyncGainList), (std::vector<std::uint32_t>{1, 10}));
  EXPECT_EQ(info.extSyncRange, 2.5);
  EXPECT_EQ(info.inputRange, 5.0);
  EXPECT_EQ(info.hasSynchroInternal, 1);
  EXPECT_EQ(info.hasSynchroExternal, 1);
  EXPECT_EQ(info.hasExternalStart, 1);
  EXPECT_EQ(info.hasPrehistory, 1);
  EXPECT_EQ(info.hasPacketMode, 1);
  EXPECT_EQ(info.hasSynchroChannels, 1);
  EXPECT_EQ(info.hasInputResist50Ohm, 1);
  EXPECT_EQ(info.hasInputCouplingAcDc, 1);
  EXPECT_EQ(info.hasDigitalPort + info.hasDac, 0);
  EXPECT_EQ(info.serialNumber, 4120001u);
}

// Texts and the serial number are optional: when their queries fail, Fill still succeeds and the
// record is valid.
TEST_F(SimulatedDeviceInformation, DriverTextsAreCopiedAndFailingTextsStayEmpty) {
  IQorDevice* device = Connect("QSB-1614U");
  ASSERT_NE(device, nullptr);
  {
    std::FILE* f = std::fopen(control_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("texts = fail\nserial = fail\n", f);
    // Closing writes the buffered text out, which must happen before Fill so that the driver finds
    // both settings. The board is already connected by then, so the settings act on a live device.
    std::fclose(f);
  }
  DeviceInformation info;
  ASSERT_EQ(info.Fill(device), 0u);
  EXPECT_TRUE(info.libraryFileName.empty());
  EXPECT_TRUE(info.libraryVersion.empty());
  EXPECT_TRUE(info.coreLibraryPath.empty());
  EXPECT_EQ(info.serialNumber, 0u);
  EXPECT_EQ(info.isValid, 1);
}

}  // namespace
