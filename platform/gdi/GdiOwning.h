// Owning drawing objects and the selection of an object into a device context
// for a scope.
//
//   gdi::Owned<HPEN> pen(CreatePen(PS_SOLID, 1, colour));   // DeleteObject at the end
//   gdi::SelectGuard select(dc, pen.get());                 // the previous object back
//
// Declare the guard after the objects it selects, so that the previous object
// is selected again before they are deleted.
#pragma once

#include <utility>

#include "platform/gdi/WinGdi.h"

namespace gdi {

template <class Handle>
class Owned {
 public:
  Owned() = default;
  explicit Owned(Handle handle) : handle_(handle) {}
  ~Owned() { reset(); }
  Owned(Owned&& other) noexcept : handle_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  Handle release() { return std::exchange(handle_, nullptr); }
  void reset(Handle handle = nullptr) {
    if (handle_ != nullptr) DeleteObject(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

using OwnedPen = Owned<HPEN>;
using OwnedBrush = Owned<HBRUSH>;
using OwnedFont = Owned<HFONT>;
using OwnedBitmap = Owned<HBITMAP>;
using OwnedRegion = Owned<HRGN>;
using OwnedPalette = Owned<HPALETTE>;

// Selects an object into a context and the previous one back at the end of
// the scope; a null object selects nothing.
class SelectGuard {
 public:
  SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object != nullptr ? SelectObject(dc, object) : nullptr) {}
  ~SelectGuard() {
    if (previous_ != nullptr) SelectObject(dc_, previous_);
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;
  HGDIOBJ previous() const { return previous_; }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace gdi
