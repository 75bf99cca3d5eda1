// The Sigmork module as a host sees it: loaded by path, its StaticFactory
// called by slot order, its registration in a scratch registry store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "libs/component/IComponentFactory.h"
#include "libs/spectrum/ISigmork.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ScratchRegistry.h"

namespace fs = std::filesystem;

namespace {

// Registry key names compare without regard to case, so the registration test opens this same key
// once in lower case and once through this constant.
constexpr const char kKey[] = "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\SIGMORK";

class SigmorkModule : public qortest::ModuleTest<IComponentFactory> {
 protected:
  SigmorkModule() : ModuleTest("qor-sigmork", QOR_MODULE_SIGMORK) {}
};

}  // namespace

TEST_F(SigmorkModule, FactoryNames) {
  EXPECT_STREQ(factory_->GetRegistryBranch(), "Ostwind LTD\\Base library\\2.0");
  EXPECT_STREQ(factory_->GetLibraryName(), "SIGMORK");
  EXPECT_STREQ(factory_->GetUIName(), "ISIGMORK");
}

// The near misses pin the comparison down from both sides: "ISIGMOR" would pass a prefix test,
// "ISIGMORKX" and "ISIGMORK " a test of the first eight characters. The null and empty names must
// be refused without a crash.
TEST_F(SigmorkModule, CreateInstanceMatchesTheWholeNameInAnyCase) {
  const struct {
    const char* name;
    bool created;
  } cases[] = {
      {"ISIGMORK", true}, {"isigmork", true}, {"ISigmork", true},  {"ISIGMORKX", false},
      {"ISIGMOR", false}, {"", false},        {nullptr, false},    {"ISIGMORK ", false},
      {"ILUPEXE", false},
  };
  for (const auto& c : cases) {
    auto* object = static_cast<ISIGMORK*>(factory_->CreateInstance(c.name, 12345));
    EXPECT_EQ(object != nullptr, c.created) << (c.name != nullptr ? c.name : "null");
    if (object == nullptr) continue;
    // AddRef returns the new count, so 2 proves that the object was handed out with one reference.
    // The two Release calls then bring it to 0, which ends its life.
    EXPECT_EQ(object->AddRef(), 2) << "created with a count of 1";
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(object->Release(), 0);
  }
}

TEST_F(SigmorkModule, EachCreateInstanceGivesADistinctWorkingObject) {
  std::vector<ISIGMORK*> objects;
  for (int i = 0; i < 3; ++i) objects.push_back(static_cast<ISIGMORK*>(factory_->CreateInstance("isigmork", 0)));
  // Three equal pointers would collapse to one set entry. A single null among them would still
  // count as distinct, hence the separate null check that follows.
  EXPECT_EQ(std::set<ISIGMORK*>(objects.begin(), objects.end()).size(), 3u);
  for (ISIGMORK* o : objects) ASSERT_NE(o, nullptr);

  // What the workstation does with its object.
  ISIGMORK* o = objects[0];
  ASSERT_TRUE(o->Init(1000, 6, false));
  ASSERT_EQ(o->GetSize(), 1024);
  std::vector<std::int16_t> samples(1024);
  // Exactly 64 whole cycles fit in the 1024 samples, so with this input the tone falls on bin 64
  // and not between two bins.
  for (int i = 0; i < 1024; ++i) samples[i] = static_cast<std::int16_t>(1000 * std::sin(2 * M_PI * 64 * i / 1024));
  EXPECT_EQ(o->SetData16(samples.data(), 1024), 1024);
  o->Transform(false);
  std::vector<float> power(512), log(512);
  EXPECT_GT(o->GetPower(power.data()), 0.0f);
  const float largest = o->GetLogAmplitude(log.data());
  // The output starts at bin 1, not bin 0, so bin k is found at index k - 1 and bin 64 at index
  // 63.
  EXPECT_NEAR(largest, log[63], 1e-6f) << "the peak is at bin 64";
  for (ISIGMORK* p : objects) EXPECT_EQ(p->Release(), 0);
}

TEST_F(SigmorkModule, RegistrationWritesAndRemovesTheKey) {
  auto reg = Export<DllRegisterServerProc>("DllRegisterServer");
  auto unreg = Export<DllUnregisterServerProc>("DllUnregisterServer");
  ASSERT_NE(reg, nullptr);
  ASSERT_NE(unreg, nullptr);
  ASSERT_NE(Export<DllMainProc>("DllMain"), nullptr) << "the entry point is exported as well";

  ASSERT_EQ(reg(), S_OK);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\ostwind ltd\\base library\\2.0\\sigmork", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  const struct {
    const char* name;
    std::string expected;
  } values[] = {{"path", fs::canonical(path_).string()}, {"UIName", "ISIGMORK"}};
  for (const auto& v : values) {
    DWORD type = 0, size = 0;
    // With no data buffer the call reports just type and size, which shows the stored length
    // before any helper has processed the text.
    ASSERT_EQ(RegQueryValueExA(key, v.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << v.name;
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, v.expected.size()) << v.name << " is stored without a terminator";
    std::string text;
    ASSERT_EQ(win32::RegQueryString(key, v.name, text, &type), ERROR_SUCCESS);
    EXPECT_EQ(fs::path(text), fs::path(v.expected)) << v.name;
  }
  RegCloseKey(key);

  // Registering again overwrites; unregistering removes the library's key only.
  ASSERT_EQ(reg(), S_OK);
  EXPECT_EQ(unreg(), S_OK);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // The parent key has to survive, since other libraries may register under the same branch.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostwind LTD\\Base library\\2.0", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // A second removal finds no key and must report that as a failure, not as success.
  EXPECT_EQ(unreg(), E_FAIL) << "nothing left to remove";
}
