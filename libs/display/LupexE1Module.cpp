// The LupexE1 component library (the bitmap renderer): its factory, exported as StaticFactory, and
// the entry points of the shared component scheme. The "DOTBITMAP" bitmap is
// a resource of the module file (DOTBITMAP.bmp).
#include <cstdint>

#include "libs/component/ComponentModule.h"
#include "libs/display/LupexE1View.h"
#include "platform/gdi/WinGdi.h"

namespace {

// The checkerboard bitmap of the zoom frame, loaded at attach (null when the
// resource could not be had: the objects then use the gray stock brush).
HBITMAP g_dotBitmap = nullptr;

class LupexE1Factory final : public IComponentFactory {
 public:
  constexpr LupexE1Factory() = default;

  void* CreateInstance(const char* name, std::uintptr_t parameter) override {
    if (!qor::component::NameMatches(name, {"ILUPEXE"})) return nullptr;
    return qor::component::CreateObject<ILUPEXE, lupex::LupexE1View>(
        reinterpret_cast<const LupexAppearance*>(parameter), g_dotBitmap);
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
  const char* GetLibraryName() override { return "LUPEXE1"; }
  const char* GetUIName() override { return "ILUPEXE"; }
};

}  // namespace

QOR_STATIC_FACTORY(LupexE1Factory)
QOR_COMPONENT_ENTRY_POINTS
