// The Lupex component library (the older display library): its factory, exported as StaticFactory, and
// the entry points of the shared component scheme. The "DOTBITMAP" bitmap is
// a resource of the module file (DOTBITMAP.bmp).
#include <cstdint>

#include "libs/component/ComponentModule.h"
#include "libs/display/LupexView.h"
#include "platform/gdi/WinGdi.h"

namespace {

// The checkerboard bitmap of the zoom frame, loaded at attach (null when the
// resource could not be had: the objects then use the gray stock brush).
HBITMAP g_dotBitmap = nullptr;

class LupexFactory final : public IComponentFactory {
 public:
  constexpr LupexFactory() = default;

  void* CreateInstance(const char* name, std::uintptr_t parameter) override {
    if (!qor::component::NameMatches(name, {"ILUPEX", "ILUPEX1"})) return nullptr;
    return qor::component::CreateObject<ILUPEX, lupex::LupexView>(
        reinterpret_cast<const LupexStyle*>(parameter), g_dotBitmap);
  }
  bool OnAttach(HINSTANCE instance) override {
    g_dotBitmap = LoadBitmapA(instance, qor::component::kDotBitmapName);
    return true;
  }
  bool OnDetach() override {
    if (g_dotBitmap) DeleteObject(g_dotBitmap);
    g_dotBitmap = nullptr;
    return true;
  }
  const char* GetRegistryBranch() override { return "Ostwind LTD\\Base library\\1.0"; }
  const char* GetLibraryName() override { return "LUPEX"; }
  const char* GetUIName() override { return "ILUPEX, ILUPEX1"; }
};

}  // namespace

QOR_STATIC_FACTORY(LupexFactory)
QOR_COMPONENT_ENTRY_POINTS
