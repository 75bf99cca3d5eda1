// The factory of a display library's module: the object it makes and its
// names come from Traits, the "DOTBITMAP" checkerboard (a resource of the
// module file) is loaded at attach and freed at detach. Traits gives:
//   using Interface, Object, Parameter;  // Object is made from (const Parameter*, HBITMAP)
//   static bool Accepts(const char* name);  // the interface names it makes
//   static constexpr const char* kLibraryName, kUIName.
#pragma once

#include <cstdint>

#include "libs/component/ComponentModule.h"
#include "libs/display/LupexTypes.h"
#include "platform/gdi/WinGdi.h"
#include "sdk/QorDllClient.h"

namespace lupex {

template <class Traits>
class DisplayFactory final : public IComponentFactory {
 public:
  constexpr DisplayFactory() = default;

  void* CreateInstance(const char* name, std::uintptr_t parameter) override {
    if (!Traits::Accepts(name)) return nullptr;
    return qor::component::CreateObject<typename Traits::Interface, typename Traits::Object>(
        reinterpret_cast<const typename Traits::Parameter*>(parameter), dotBitmap_);
  }
  bool OnAttach(HINSTANCE instance) override {
    dotBitmap_ = LoadBitmapA(instance, qor::component::kDotBitmapName);
    return true;
  }
  bool OnDetach() override {
    if (dotBitmap_) DeleteObject(dotBitmap_);
    dotBitmap_ = nullptr;
    if constexpr (requires { Traits::OnDetach(); }) Traits::OnDetach();
    return true;
  }
  const char* GetRegistryBranch() override { return QOR_BRANCH_DISPLAY_LIBRARY; }
  const char* GetLibraryName() override { return Traits::kLibraryName; }
  const char* GetUIName() override { return Traits::kUIName; }

 private:
  // The checkerboard bitmap of the zoom frame (null when the resource could
  // not be had: the objects then use the gray stock brush).
  HBITMAP dotBitmap_ = nullptr;
};

// The traits shared by the two ILUPEXE libraries, which differ only in the
// object they make and their library name.
template <class View>
struct IlupexeTraits {
  using Interface = ILUPEXE;
  using Object = View;
  using Parameter = LupexAppearance;
  static bool Accepts(const char* name) { return qor::component::NameMatches(name, {"ILUPEXE"}); }
  static constexpr const char* kUIName = "ILUPEXE";
};

}  // namespace lupex
