// A stand-in algorithm module for the loader's tests: its factory answers
// "IKPX" with an object that carries a known word. Built a second time
// without its StaticFactory export (KPX_FIXTURE_NO_FACTORY).
#include <cstring>

#include "platform/win32/WinModule.h"
#include "sdk/IQorFactory.h"
#include "sdk/QorErrors.h"

namespace {

struct FixtureObject {
  std::uint32_t magic = 0x4B505846;  // "KPXF"
};
FixtureObject object;

class KpxFactory final : public IQorFactory {
 public:
  constexpr KpxFactory() = default;
  std::uint32_t CreateInstance(const char* name, void** out, std::uint32_t) override {
    if (name == nullptr || std::strcmp(name, "IKPX") != 0) return QOR_API_FACTORY_WRONGINTERFACE;
    if (out == nullptr) return QOR_API_FACTORY_ZEROOBJECTADDRESS;
    *out = &object;
    return QOR_API_SUCCESS;
  }
  std::uint32_t FreeInstance(void**) override { return QOR_API_SUCCESS; }
  std::uint32_t FreeAllInstances() override { return QOR_API_SUCCESS; }
  std::uint32_t Get(std::uint32_t, QorBaseType*) override { return QOR_API_FUNCTION_GETCODENOTDEFINED; }
  bool OnAttach() override { return true; }
  bool OnDetach() override { return true; }
  char16_t* GetRegistryBranch() override { return nullptr; }
  char16_t* GetLibraryName() override { return nullptr; }
  char16_t* GetUIName() override { return nullptr; }
};

}  // namespace

#ifndef KPX_FIXTURE_NO_FACTORY
QOR_STATIC_FACTORY(KpxFactory)
#endif

QOR_DLL_MAIN(HINSTANCE, DWORD, LPVOID) { return TRUE; }
