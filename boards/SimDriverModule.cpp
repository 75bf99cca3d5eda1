// The module of one simulated board driver: its StaticFactory, entry point
// and self-registration. Built once per board model, with the model's
// registry name in QOR_SIMBOARD_PROFILE.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "boards/SimBoardDevice.h"
#include "boards/SimRegistration.h"
#include "platform/win32/QorVersion.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinString.h"
#include "sdk/IQorFactory.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorErrors.h"

#ifndef QOR_SIMBOARD_PROFILE
#error "QOR_SIMBOARD_PROFILE names the board model of this module"
#endif

namespace {

// CreateInstance compares the requested name with this text exactly, case included, and turns down
// any other.
constexpr const char* kInterface = "IQorDevice";

// Set once at process attach, before StaticFactory.OnAttach runs; Texts and the registration entry
// point read it later without a lock.
HMODULE moduleHandle = nullptr;

// The mutex guards both the list and the counter. The list owns the devices, while clients hold
// plain pointers into it that end with FreeInstance or FreeAllInstances. The counter never goes
// down, so an ordinal is not given out again after its device is freed.
struct Devices {
  std::mutex mutex;
  std::vector<std::unique_ptr<simboard::SimBoardDevice>> list;
  int created = 0;
};
Devices& AllDevices() {
  static Devices devices;
  return devices;
}

// Splits the path at its last '/': "C:/sim/a.dll" gives the file name "a.dll", and a path without
// a slash is its own file name.
simboard::ModuleTexts Texts() {
  simboard::ModuleTexts texts;
  texts.path = win32::ModuleFileName(moduleHandle);
  const auto slash = texts.path.find_last_of('/');
  texts.fileName = slash == std::string::npos ? texts.path : texts.path.substr(slash + 1);
  texts.version = QOR_VERSION_TEXT;
  return texts;
}


class DriverFactory final : public IQorFactory {
 public:
  constexpr DriverFactory() = default;

  std::uint32_t CreateInstance(const char* interfaceName, void** object, std::uint32_t) override {
    try {
      if (interfaceName == nullptr || std::strcmp(interfaceName, kInterface) != 0) {
        return QOR_API_FACTORY_WRONGINTERFACE;
      }
      if (object == nullptr) {
        return QOR_API_FACTORY_ZEROOBJECTADDRESS;
      }
      // The module's texts ask the loader, whose lock is held while the module
      // detaches and frees its devices: asked before the devices' lock, so the
      // two locks are never taken in the other order.
      const simboard::ModuleTexts texts = Texts();
      Devices& devices = AllDevices();
      std::lock_guard lock(devices.mutex);
      // The ordinal is the count before this device, so the first one gets 0. An unknown model
      // gives null and leaves the count as it was.
      auto device = simboard::CreateSimDevice(QOR_SIMBOARD_PROFILE, devices.created, texts);
      if (device == nullptr) {
        return QOR_API_FACTORY_CANTCREATEINSTANCE;
      }
      ++devices.created;
      devices.list.push_back(std::move(device));
      *object = static_cast<IQorDevice*>(devices.list.back().get());
      return QOR_API_SUCCESS;
    } catch (...) {
      return QOR_API_FACTORY_CANTCREATEINSTANCE;
    }
  }

  std::uint32_t FreeInstance(void** object) override {
    if (object == nullptr || *object == nullptr) {
      return QOR_API_PARAMETER_ZEROADDRESS;
    }
    std::unique_ptr<simboard::SimBoardDevice> doomed;
    {
      Devices& devices = AllDevices();
      std::lock_guard lock(devices.mutex);
      // Only addresses are compared, so a pointer that is not in the list is answered with an
      // error and never dereferenced. CreateInstance stored an IQorDevice*, so the void* has to be
      // cast back to that same type.
      auto it = std::find_if(devices.list.begin(), devices.list.end(), [object](const auto& d) {
        return static_cast<IQorDevice*>(d.get()) == static_cast<IQorDevice*>(*object);
      });
      if (it == devices.list.end()) {
        return QOR_API_OBJECT_REFERENCENOTFOUND;
      }
      // Ownership moves out under the lock, but the destructor runs after it is released, so other
      // factory calls need not wait for it.
      doomed = std::move(*it);
      devices.list.erase(it);
    }
    doomed.reset();
    *object = nullptr;
    return QOR_API_SUCCESS;
  }

  std::uint32_t FreeAllInstances() override {
    std::vector<std::unique_ptr<simboard::SimBoardDevice>> doomed;
    {
      Devices& devices = AllDevices();
      std::lock_guard lock(devices.mutex);
      // The swap leaves the list empty, so a second call finds nothing to free.
      doomed.swap(devices.list);
    }
    // Every device is shut down before the first is destroyed, which ends transfers still waiting
    // in any of them.
    for (auto& d : doomed) {
      d->Shutdown();
    }
    doomed.clear();
    return QOR_API_SUCCESS;
  }

  std::uint32_t Get(std::uint32_t, QorBaseType*) override { return QOR_API_FUNCTION_GETCODENOTDEFINED; }
  bool OnAttach() override { return true; }
  bool OnDetach() override {
    FreeAllInstances();
    return true;
  }
  char16_t* GetRegistryBranch() override { return simboard::NewFactoryText(QOR_BRANCH_DRIVERS_W); }
  char16_t* GetLibraryName() override { return simboard::NewFactoryText(win32::Utf8ToUtf16(QOR_SIMBOARD_PROFILE)); }
  char16_t* GetUIName() override { return simboard::NewFactoryText(u"IQorDevice"); }
};


}  // namespace

QOR_STATIC_FACTORY(DriverFactory)

QOR_DLL_MAIN(HINSTANCE instance, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      moduleHandle = instance;
      return StaticFactory.OnAttach() ? TRUE : FALSE;
    }
    // Thread attach and detach match neither test and fall through to TRUE.
    if (reason == DLL_PROCESS_DETACH) {
      return StaticFactory.OnDetach() ? TRUE : FALSE;
    }
    return TRUE;
  } catch (...) {
    // No exception may leave the entry point; during process attach, FALSE makes the load fail.
    return FALSE;
  }
}

QOR_DLL_REGISTER_SERVER() {
  try {
    return simboard::RegisterModule(QOR_BRANCH_DRIVERS_W, win32::Utf8ToUtf16(QOR_SIMBOARD_PROFILE), moduleHandle,
                                    u"IQorDevice");
  } catch (...) {
    return E_FAIL;
  }
}

QOR_DLL_UNREGISTER_SERVER() {
  try {
    return simboard::UnregisterModule(QOR_BRANCH_DRIVERS_W, win32::Utf8ToUtf16(QOR_SIMBOARD_PROFILE));
  } catch (...) {
    return E_FAIL;
  }
}
