// The shared scheme of the component libraries (display and spectrum): the
// interface-name match of CreateInstance, object creation with the first
// reference, the module's entry point forwarding attach and detach to its
// StaticFactory, self-registration, and the "DOTBITMAP" resource.
//
// A library defines its factory class and, in one source file:
//   QOR_STATIC_FACTORY(MyFactory)
//   QOR_COMPONENT_ENTRY_POINTS
#pragma once

#include <cstdint>
#include <initializer_list>
#include <new>
#include <utility>

#include "libs/component/IComponentFactory.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinTypes.h"

namespace qor::component {

// True when name equals one of accepted as a whole, ignoring letter case;
// false for null or empty names.
bool NameMatches(const char* name, std::initializer_list<const char*> accepted) noexcept;

// A new Object (constructed from args) as its Interface with the first
// reference taken through the interface; null when it cannot be made.
template <class Interface, class Object, class... Args>
Interface* CreateObject(Args&&... args) noexcept {
  try {
    Object* object = new (std::nothrow) Object(std::forward<Args>(args)...);
    if (object == nullptr) return nullptr;
    Interface* itf = object;
    itf->AddRef();
    return itf;
  } catch (...) {
    return nullptr;
  }
}

// The globals of the module that links this library: its instance handle
// and its own StaticFactory, both found at process attach.
struct ModuleGlobals {
  HINSTANCE instance = nullptr;
  IComponentFactory* factory = nullptr;
};
ModuleGlobals& Module() noexcept;

// What the exported entry points do (see QOR_COMPONENT_ENTRY_POINTS).
BOOL ModuleMain(HINSTANCE instance, DWORD reason) noexcept;
HRESULT RegisterModule() noexcept;
HRESULT UnregisterModule() noexcept;


// The bitmap resource of the display libraries: 16 x 16 pixels, one bit per
// pixel (0 black, 1 white), rows from the top, most significant bit leftmost:
// a checkerboard of 2 x 2 squares used as the pattern of the zoom frame.
// A display module makes it a resource of its own for the drawing layer and
// loads it at attach (a missing bitmap is no error); it deletes it at detach.
inline constexpr const char kDotBitmapName[] = "DOTBITMAP";
inline constexpr int kDotBitmapSize = 16;
inline constexpr std::uint16_t kDotBitmapRows[kDotBitmapSize] = {
    0x3333, 0x3333, 0xCCCC, 0xCCCC, 0x3333, 0x3333, 0xCCCC, 0xCCCC,
    0x3333, 0x3333, 0xCCCC, 0xCCCC, 0x3333, 0x3333, 0xCCCC, 0xCCCC,
};

}  // namespace qor::component

// The exported entry points of a component library (C linkage, nothing
// escapes them).
#define QOR_COMPONENT_ENTRY_POINTS                                                       \
  QOR_DLL_MAIN(HINSTANCE instance, DWORD reason, LPVOID) {                               \
    return qor::component::ModuleMain(instance, reason);                                 \
  }                                                                                      \
  QOR_DLL_REGISTER_SERVER() { return qor::component::RegisterModule(); }                 \
  QOR_DLL_UNREGISTER_SERVER() { return qor::component::UnregisterModule(); }
