// The simulated signal-synthesis module "KPX_Wavesmith": an algorithm module
// (interface "IKPX") registered under "Base library\2.0\KPX\KPX_Wavesmith".
// Its synthesis is described in SimWavesmith.h.
#include <cstring>
#include <string>

#include "boards/SimAnswers.h"
#include "boards/SimRegistration.h"
#include "boards/SimWavesmith.h"
#include "platform/win32/QorVersion.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinString.h"
#include "sdk/IKPX.h"
#include "sdk/IQorFactory.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

namespace {

// The factory's answers and the registration calls both use these two texts, so the module
// registers under the same branch and name that it reports.
constexpr const char16_t* kRegistryBranch = u"Ostwind LTD\\Base library\\2.0";
constexpr const char16_t* kName = u"KPX\\KPX_Wavesmith";

// Set when the process attaches the module and null until then; the file name query and the
// registration both read it.
HMODULE moduleHandle = nullptr;

class Wavesmith final : public IKPX {
 public:
  // No exception may cross the interface to the caller, so whatever the synthesis throws becomes
  // an error code.
  std::uint32_t Execute(QorBaseType* request) override {
    try {
      return simboard::Synthesize(request);
    } catch (...) {
      return QOR_API_PARAMETER_INVALID;
    }
  }

  // The code is checked before the record, so an unknown code gets the same answer even with a
  // null or mistyped parameter.
  std::uint32_t Get(std::uint32_t code, QorBaseType* parameter) override {
    if (code != QOR_GET_LIBRARY_FILE_NAME && code != QOR_GET_LIBRARY_VERSION_TEXT) {
      return QOR_API_FUNCTION_GETCODENOTDEFINED;
    }
    std::uint32_t error = 0;
    QorS8P* text = simboard::Record<QorS8P>(parameter, error);
    if (text == nullptr) return error;
    // The caller receives a bare pointer. The file name is a function-local static, so its
    // characters stay valid after this call returns.
    text->data = code == QOR_GET_LIBRARY_FILE_NAME ? FileName().c_str() : QOR_VERSION_TEXT;
    return 0;
  }

 private:
  // Computed on the first call and then kept, so that call must come after the attach has stored
  // the handle. A path "/opt/lib/a.so" gives "a.so"; a path without a slash is kept whole.
  static const std::string& FileName() {
    static const std::string name = [] {
      const std::string path = win32::ModuleFileName(moduleHandle);
      const auto slash = path.find_last_of('/');
      return slash == std::string::npos ? path : path.substr(slash + 1);
    }();
    return name;
  }
};

Wavesmith wavesmith;


class WavesmithFactory final : public IQorFactory {
 public:
  constexpr WavesmithFactory() = default;

  // The interface name must match exactly, case included, and is checked before the object
  // address. The pointer is converted to IKPX* before it is stored as void*, because the caller
  // reads it back as that interface.
  std::uint32_t CreateInstance(const char* interfaceName, void** object, std::uint32_t) override {
    if (interfaceName == nullptr || std::strcmp(interfaceName, "IKPX") != 0) return QOR_API_FACTORY_WRONGINTERFACE;
    if (object == nullptr) return QOR_API_FACTORY_ZEROOBJECTADDRESS;
    *object = static_cast<IKPX*>(&wavesmith);
    return QOR_API_SUCCESS;
  }
  // The one object is stateless and lives as long as the module.
  std::uint32_t FreeInstance(void** object) override {
    // Freeing only clears the caller's pointer, so a second call with the same variable reports a
    // zero address.
    if (object == nullptr || *object == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;
    *object = nullptr;
    return QOR_API_SUCCESS;
  }
  std::uint32_t FreeAllInstances() override { return QOR_API_SUCCESS; }
  std::uint32_t Get(std::uint32_t code, QorBaseType* parameter) override { return wavesmith.Get(code, parameter); }
  bool OnAttach() override { return true; }
  bool OnDetach() override { return true; }
  char16_t* GetRegistryBranch() override { return simboard::NewFactoryText(kRegistryBranch); }
  char16_t* GetLibraryName() override { return simboard::NewFactoryText(kName); }
  char16_t* GetUIName() override { return simboard::NewFactoryText(u"IKPX"); }
};

}  // namespace

QOR_STATIC_FACTORY(WavesmithFactory)

QOR_DLL_MAIN(HINSTANCE instance, DWORD reason, LPVOID) {
  // Other reasons, such as thread attaches, leave the stored handle alone.
  if (reason == DLL_PROCESS_ATTACH) moduleHandle = instance;
  return TRUE;
}

QOR_DLL_REGISTER_SERVER() {
  try {
    return simboard::RegisterModule(kRegistryBranch, kName, moduleHandle, u"IKPX");
  } catch (...) {
    return E_FAIL;
  }
}

QOR_DLL_UNREGISTER_SERVER() {
  try {
    return simboard::UnregisterModule(kRegistryBranch, kName);
  } catch (...) {
    return E_FAIL;
  }
}
