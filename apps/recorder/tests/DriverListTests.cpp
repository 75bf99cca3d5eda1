#include "apps/recorder/logic/DriverList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sdk/QorCaps.h"
#include "sdk/QorErrors.h"
#include "tests/support/FakeDrivers.h"

namespace strommel {
namespace {

// A loader of its own over shared fake drivers: each one records into the
// same log and unloads only what it loaded.
class OwnLoader final : public QorDriverAccess {
 public:
  explicit OwnLoader(qortest::FakeDrivers& drivers) : drivers_(drivers) {}
  std::uint32_t List(std::vector<std::string>* names) override { return drivers_.List(names); }
  std::uint32_t Load(const std::string& name) override { return drivers_.Load(name); }
  std::uint32_t Device(const std::string& name, IQorDevice** device) override { return drivers_.Device(name, device); }
  void Unload() override { drivers_.Unload(); }

 private:
  qortest::FakeDrivers& drivers_;
};

TEST(DriverList, OnlyDriversWithContinuousAcquisitionAndNoneStaysLoaded) {
  qortest::FakeDrivers drivers;
  drivers.names = {"QSB-1614U", "QSB-DIO8A", "Missing", "QSB-0412M"};
  drivers.templates["QSB-1614U"].caps = {QOR_CAPS_SOFT_PGATHERING_IS_AVAILABLE};
  drivers.templates["QSB-DIO8A"].caps = {QOR_CAPS_SOFT_DIGITAL_PORT_IS_AVAILABLE};
  drivers.templates["QSB-0412M"].caps = {QOR_CAPS_SOFT_PGATHERING_IS_AVAILABLE, QOR_CAPS_SOFT_INIT_PORT};
  int loaders = 0;
  const auto names = ListRecordingDrivers([&] {
    ++loaders;
    return std::make_unique<OwnLoader>(drivers);
  });
  EXPECT_EQ(names, (std::vector<std::string>{"QSB-1614U", "QSB-0412M"}));
  EXPECT_EQ(loaders, 5);  // one to list, one per driver
  EXPECT_TRUE(drivers.loaded.empty());
  EXPECT_TRUE(drivers.live.empty());

  drivers.listResult = QOR_API_DLL_NOTLOADED;
  EXPECT_TRUE(ListRecordingDrivers([&] { return std::make_unique<OwnLoader>(drivers); }).empty());
}

TEST(DriverList, DeviceErrorTextInTheInterfaceLanguage) {
  const std::uint32_t code = QOR_API_DLL_NOTLOADED;
  char russian[2048], english[2048];
  ASSERT_EQ(GetErrorDescription(code, russian, sizeof russian, 1), 0u);
  ASSERT_EQ(GetErrorDescription(code, english, sizeof english, 0), 0u);
  EXPECT_EQ(FormatDeviceError(code, true), "; [0x4010000] - " + std::string(russian));
  EXPECT_EQ(FormatDeviceError(code, false), "; [0x4010000] - " + std::string(english));
  EXPECT_NE(std::string(russian), std::string(english));
}

}  // namespace
}  // namespace strommel
