// The Sigmork component library: its factory, exported as StaticFactory, and
// the entry points of the shared component scheme.
#include <cstdint>

#include "libs/component/ComponentModule.h"
#include "libs/spectrum/SigmorkKernels.h"
#include "libs/spectrum/SigmorkProcessor.h"
#include "sdk/QorDllClient.h"

namespace {

// The answer of the processor test, kept at attach for every object.
const sigmork::Kernels* g_kernels = nullptr;

class SigmorkFactory final : public IComponentFactory {
 public:
  constexpr SigmorkFactory() = default;

  void* CreateInstance(const char* name, std::uintptr_t) override {
    if (!qor::component::NameMatches(name, {"ISIGMORK"})) return nullptr;
    const sigmork::Kernels& kernels = g_kernels != nullptr ? *g_kernels : sigmork::StandardKernels();
    return qor::component::CreateObject<ISIGMORK, sigmork::SigmorkProcessor>(kernels);
  }
  bool OnAttach(HINSTANCE) override {
    g_kernels = &sigmork::SelectKernels();
    return true;
  }
  bool OnDetach() override { return true; }
  const char* GetRegistryBranch() override { return QOR_BRANCH_BASE_LIBRARY; }
  const char* GetLibraryName() override { return "SIGMORK"; }
  const char* GetUIName() override { return "ISIGMORK"; }
};

}  // namespace

QOR_STATIC_FACTORY(SigmorkFactory)
QOR_COMPONENT_ENTRY_POINTS
