// The component loader against a temporary registry, the simulated drivers
// and the fixture algorithm module.
#include <functional>

#include "boards/tests/SimTestEnv.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinString.h"
#include "sdk/IQorDevice.h"
#include "sdk/IQorFactory.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorDriverAccess.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

using LoaderTest = SimTestEnv;

// Checks how the loader turns a registry name into a loaded module and an interface, and what it
// leaves behind when a step fails. Each test writes paths into the temporary registry, either
// directly or by letting a driver register itself, then sends a key with a name and a receiving
// pointer through QorDllClient. The client keeps one entry for each loaded module and later
// requests reuse it until FreeAll. The last test goes through QorInstalledDrivers, which offers
// the same steps behind a smaller interface.
TEST_F(LoaderTest, DeviceFromTheRegistryAnswersItsQueries) {
  RegisterDriver(QOR_MODULE_SIMBOARD_QSB1614U);
  QorDllClient client;
  IQorDevice* device = nullptr;
  IQorFactory* factory = nullptr;
  QorDllInterfaceKey key("QSB-1614U", reinterpret_cast<void**>(&device), &factory);
  ASSERT_EQ(client.GetDeviceInterface(&key), 0u);
  ASSERT_NE(device, nullptr);
  EXPECT_NE(factory, nullptr);
  QorU32 channels;
  EXPECT_EQ(device->Get(QOR_GET_DEVICE_CHANNEL_COUNT, &channels), 0u);
  EXPECT_EQ(channels.data, 16u);
  QorU16P path;
  ASSERT_EQ(device->Get(QOR_GET_LIBRARY_PATH_UTF16, &path), 0u);
  // The path comes back as UTF-16 and is converted so that it can be compared with the registered
  // one.
  EXPECT_EQ(win32::Utf16ToUtf8(path.data), QOR_MODULE_SIMBOARD_QSB1614U);

  // Without a factory receiver the device is still created.
  IQorDevice* second = nullptr;
  QorDllInterfaceKey plain("QSB-1614U", reinterpret_cast<void**>(&second));
  EXPECT_EQ(client.GetDeviceInterface(&plain), 0u);
  EXPECT_NE(second, nullptr);
  // Two requests give two separate devices, although both come from the one module counted below.
  EXPECT_NE(second, device);
  EXPECT_EQ(client.Entries().size(), 1u);  // loaded once
  EXPECT_EQ(client.Entries()[0]->name, "QSB-1614U");
}

TEST_F(LoaderTest, FailuresCarryTheirWindowsErrorAndLeaveNoEntry) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    // The loader's own code joined by OR with the Windows error. A path of the wrong type has no
    // Windows error to add, because reading the value itself succeeded.
    std::uint32_t code;
  };
  const std::string key = std::string(kDriversKey) + "Board";
  const Case cases[] = {
      {"missing key", [] {}, QOR_API_REGISTRY_KEYNOTFOUND | ERROR_FILE_NOT_FOUND},
      {"no path value", [&] { SetPath(key, nullptr); }, QOR_API_REGISTRY_PATHNOTFOUND | ERROR_FILE_NOT_FOUND},
      {"path not a string", [&] { SetPath(key, "", REG_DWORD); }, QOR_API_REGISTRY_PATHNOTFOUND},
      {"missing file", [&] { SetPath(key, "/nonexistent/board.so"); }, QOR_API_DLL_NOTLOADED | ERROR_MOD_NOT_FOUND},
      {"relative path", [&] { SetPath(key, "modules/board.so"); }, QOR_API_DLL_NOTLOADED | ERROR_MOD_NOT_FOUND},
      {"no StaticFactory", [&] { SetPath(key, QOR_MODULE_FIXTURE_KPX_NOFACTORY); },
       QOR_API_DLL_NOSTATICFACTORY | ERROR_PROC_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Each case gets a new registry, so a path set by the case before cannot decide the result.
    // The last SetUp is matched by the framework's own TearDown.
    TearDown();
    SetUp();
    c.setup();
    QorDllClient client;
    // A value that is neither null nor a real object shows that a failed request leaves the
    // receiver untouched.
    void* object = reinterpret_cast<void*>(0x1);
    QorDllInterfaceKey request("Board", &object);
    for (int attempt = 0; attempt < 2; ++attempt) {  // each request tries again
      EXPECT_EQ(client.GetDeviceInterface(&request), c.code) << c.what;
      EXPECT_EQ(client.Entries().size(), 0u) << c.what;
      EXPECT_EQ(object, reinterpret_cast<void*>(0x1)) << c.what;
    }
  }
  // The module without a factory was unloaded again.
  EXPECT_EQ(GetModuleHandleA(QOR_MODULE_FIXTURE_KPX_NOFACTORY), nullptr);
}

TEST_F(LoaderTest, FactoryErrorIsPassedBackAndTheModuleStays) {
  SetPath(std::string(kLibrariesKey) + "Wavegen", QOR_MODULE_FIXTURE_KPX);
  QorDllClient client;
  void* object = nullptr;
  QorDllInterfaceKey key("Wavegen", &object);
  // The default interface "IWavegen" is not served by the module.
  EXPECT_EQ(client.GetLibraryInterface(&key), QOR_API_FACTORY_WRONGINTERFACE);
  EXPECT_EQ(object, nullptr);
  // Unlike a failed load, a refused interface keeps the entry: the module itself is good and may
  // serve another name.
  ASSERT_EQ(client.Entries().size(), 1u);
  const HMODULE module = client.Entries()[0]->module;
  // A named interface is asked of the module already loaded.
  EXPECT_EQ(client.GetLibraryInterface(&key, "IKPX"), 0u);
  EXPECT_NE(object, nullptr);
  ASSERT_EQ(client.Entries().size(), 1u);
  // The same handle shows that the second request used the loaded module.
  EXPECT_EQ(client.Entries()[0]->module, module);

  // A named interface on a first request: loaded, and asked for that name.
  QorDllClient fresh;
  void* named = nullptr;
  QorDllInterfaceKey again("Wavegen", &named);
  EXPECT_EQ(fresh.GetLibraryInterface(&again, "IKPX"), 0u);
  // The fixture hands out one static object, and the first client still holds the module, so both
  // clients must receive the same address.
  EXPECT_EQ(named, object);
  EXPECT_EQ(fresh.Entries().size(), 1u);
}

TEST_F(LoaderTest, AlgorithmModuleUnderKpx) {
  SetPath(std::string(kLibrariesKey) + "KPX\\KPX_Test", QOR_MODULE_FIXTURE_KPX);
  QorDllClient client;
  std::uint32_t* object = nullptr;
  QorDllInterfaceKey key("KPX_Test", reinterpret_cast<void**>(&object));
  ASSERT_EQ(client.GetKPXInterface(&key), 0u);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(*object, 0x4B505846u);
  // The entry's name includes the branch, which keeps an algorithm module apart from a library of
  // the same short name.
  EXPECT_EQ(client.Entries()[0]->name, "KPX\\KPX_Test");
  EXPECT_EQ(client.GetKPXInterface(&key), 0u);
  EXPECT_EQ(client.Entries().size(), 1u);
  // The same module is not found as a library of that name.
  QorDllInterfaceKey asLibrary("KPX_Test", reinterpret_cast<void**>(&object));
  EXPECT_EQ(client.GetLibraryInterface(&asLibrary, "IKPX"), QOR_API_REGISTRY_KEYNOTFOUND | ERROR_FILE_NOT_FOUND);
}

TEST_F(LoaderTest, ListsOfInstalledNames) {
  // The old content shows that the list is cleared even when the call fails.
  std::vector<std::string> names{"stale"};
  // Nothing installed: the drivers' key is missing.
  EXPECT_EQ(QorDllClient::GetList(&names, QOR_LIST_DRIVERS), QOR_API_REGISTRY_KEYNOTFOUND | ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(QorDllClient::GetList(nullptr, QOR_LIST_DRIVERS), QOR_API_PARAMETER_ZEROADDRESS);
  // The key with no subkeys.
  HKEY k = nullptr;
  // Creates the key with nothing under it: a missing key is an error, an empty one a successful
  // empty list.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostwind LTD\\Drivers\\2.0", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  names = {"stale"};
  EXPECT_EQ(QorDllClient::GetList(&names, QOR_LIST_DRIVERS), 0u);
  EXPECT_TRUE(names.empty());

  RegisterDriver(QOR_MODULE_SIMBOARD_QSB0412M);
  RegisterDriver(QOR_MODULE_SIMBOARD_QSB1614U);
  // This file does not exist. Listing reads the names of subkeys and loads nothing, so that does
  // not matter.
  SetPath(std::string(kLibrariesKey) + "QorSimpleConfig", "/x.so");
  SetPath(std::string(kLibrariesKey) + "KPX\\KPX_Wavesmith", QOR_MODULE_FIXTURE_KPX);
  struct Case {
    int kind;
    std::vector<std::string> expected;
  };
  // "KPX" appears among the libraries because the branch of the algorithm modules is itself a
  // subkey there.
  const Case cases[] = {
      {QOR_LIST_DRIVERS, {"QSB-0412M", "QSB-1614U"}},
      {7, {"QSB-0412M", "QSB-1614U"}},  // any other kind lists the drivers
      {QOR_LIST_LIBRARIES, {"KPX", "QorSimpleConfig"}},
      {QOR_LIST_KPX, {"KPX_Wavesmith"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QorDllClient::GetList(&names, c.kind), 0u);
    EXPECT_EQ(names, c.expected) << c.kind;
  }
}

TEST_F(LoaderTest, FreeAllUnloadsAndANewRequestLoadsAgain) {
  RegisterDriver(QOR_MODULE_SIMBOARD_QSBDIO8A);
  QorDllClient client;
  IQorDevice* device = nullptr;
  QorDllInterfaceKey key("QSB-DIO8A", reinterpret_cast<void**>(&device));
  ASSERT_EQ(client.GetDeviceInterface(&key), 0u);
  EXPECT_NE(GetModuleHandleA(QOR_MODULE_SIMBOARD_QSBDIO8A), nullptr);
  // This ends every device the client has handed out, so the old pointer must not be used again.
  EXPECT_EQ(client.FreeAll(), 0u);
  EXPECT_TRUE(client.Entries().empty());
  EXPECT_EQ(GetModuleHandleA(QOR_MODULE_SIMBOARD_QSBDIO8A), nullptr);
  // Cleared so that the check below sees the new device and not the old address. The key still
  // points at this variable.
  device = nullptr;
  ASSERT_EQ(client.GetDeviceInterface(&key), 0u);
  EXPECT_NE(device, nullptr);
  EXPECT_EQ(client.Entries().size(), 1u);
  QorU32 port(0x203);
  EXPECT_EQ(device->Get(QOR_GET_DEVICE_IS_CAPABLE, &port), 0u);
}

TEST_F(LoaderTest, DriverRegistersAndUnregistersItself) {
  RegisterDriver(QOR_MODULE_SIMBOARD_QSB8254T);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kDriversKey) + "QSB-8254T").c_str(), 0, KEY_READ, &k),
            ERROR_SUCCESS);
  std::string path, ui;
  DWORD type = 0;
  // The driver wrote its own path, which is the one the loader will later read.
  EXPECT_EQ(win32::RegQueryString(k, "path", path, &type), ERROR_SUCCESS);
  EXPECT_EQ(path, QOR_MODULE_SIMBOARD_QSB8254T);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(win32::RegQueryString(k, "UIName", ui, &type), ERROR_SUCCESS);
  EXPECT_EQ(ui, "IQorDevice");
  RegCloseKey(k);

  // The module is loaded directly, without the loader, to reach its export for removing the
  // registration.
  HMODULE m = LoadLibraryA(QOR_MODULE_SIMBOARD_QSB8254T);
  auto unreg = reinterpret_cast<DllUnregisterServerProc>(GetProcAddress(m, "DllUnregisterServer"));
  ASSERT_NE(unreg, nullptr);
  EXPECT_EQ(unreg(), S_OK);
  // The second call finds no key and must say so, which shows that the first one really removed
  // it.
  EXPECT_EQ(unreg(), E_FAIL);  // nothing left to remove
  FreeLibrary(m);
  // The open fails, so k receives no handle that would need closing.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kDriversKey) + "QSB-8254T").c_str(), 0, KEY_READ, &k),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(LoaderTest, InstalledDriversSeamListsLoadsHandsOutDevicesAndUnloads) {
  RegisterDriver(QOR_MODULE_SIMBOARD_QSBDIO8A);
  RegisterDriver(QOR_MODULE_SIMBOARD_QSBDAC2);
  QorInstalledDrivers drivers;
  std::vector<std::string> names{"stale"};
  ASSERT_EQ(drivers.List(&names), 0u);
  // The names come back sorted: DAC2 stands first although DIO8A was registered first.
  EXPECT_EQ(names, (std::vector<std::string>{"QSB-DAC2", "QSB-DIO8A"}));

  EXPECT_EQ(drivers.Load("QSB-DIO8A"), 0u);
  EXPECT_EQ(drivers.Load("QSB-DIO8A"), 0u);  // loaded once
  IQorDevice* first = nullptr;
  IQorDevice* second = nullptr;
  ASSERT_EQ(drivers.Device("QSB-DIO8A", &first), 0u);
  ASSERT_EQ(drivers.Device("QSB-DIO8A", &second), 0u);
  EXPECT_NE(first, nullptr);
  // Loading is shared but devices are not: each call to Device creates another one.
  EXPECT_NE(first, second);
  QorDeviceKey key(0x2A0);
  EXPECT_EQ(first->Connect(&key, 0), 0u);
  EXPECT_NE(GetModuleHandleA(QOR_MODULE_SIMBOARD_QSBDIO8A), nullptr);
  // After this, first and second point into an unloaded module and must not be touched.
  drivers.Unload();
  EXPECT_EQ(GetModuleHandleA(QOR_MODULE_SIMBOARD_QSBDIO8A), nullptr);

  // Starts as a non-null value to show that Device sets it to null on failure, where
  // GetDeviceInterface leaves its receiver alone.
  IQorDevice* none = reinterpret_cast<IQorDevice*>(&names);
  EXPECT_EQ(drivers.Device("QSB-NONE", &none), QOR_API_REGISTRY_KEYNOTFOUND | ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(drivers.Load("QSB-NONE"), QOR_API_REGISTRY_KEYNOTFOUND | ERROR_FILE_NOT_FOUND);

  // A factory makes independent loaders.
  const QorDriverAccessFactory factory = QorInstalledDrivers::Factory();
  // The first loader has been unloaded, so this one has to find and load its driver by itself.
  std::unique_ptr<QorDriverAccess> other = factory();
  IQorDevice* dac = nullptr;
  EXPECT_EQ(other->Device("QSB-DAC2", &dac), 0u);
  EXPECT_NE(dac, nullptr);
}
