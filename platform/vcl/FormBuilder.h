// Helpers for building a form in its constructor: controls created with their owner, parent,
// name, bounds and caption in one call, and event handlers that call the form's methods.
//
//   GroupBoxBoard = vcl::Make<TGroupBox>(this, this, "GroupBoxBoard", {8, 6, 584, 58}, "Плата");
//   LabelDriver = vcl::Make<TLabel>(this, GroupBoxBoard, "LabelDriver", {12, 28}, "Драйвер");
//   bStart = vcl::Make<TButton>(this, GroupBoxBoard, "bStart", {498, 22, 76, 27}, "Старт");
//   bStart->OnClick = vcl::Handler(this, &TForm1::bStartClick);
//
// The name is what FindComponent and run scripts (RunScript.h) know the control by.
#pragma once

#include <string>
#include <utility>

#include "platform/vcl/Controls.h"

namespace vcl {

// A control's place in its parent's client area. A width or height of 0 keeps the control's
// own size (a label sizes itself to its caption).
struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// Creates a control of type T owned by `owner` (which frees it) inside `parent`.
template <class T>
T* Make(TComponent* owner, TWinControl* parent, const std::string& name, TBounds bounds,
        const std::string& caption = {}) {
  auto* control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  if (bounds.Width > 0 && bounds.Height > 0) {
    control->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
  } else {
    control->SetLeft(bounds.Left);
    control->SetTop(bounds.Top);
  }
  if (!caption.empty()) control->SetCaption(caption);
  return control;
}

// A handler for an event of any signature that calls a method of an object (a form), e.g.
// Edit1->OnKeyPress = vcl::Handler(this, &TForm1::Edit1KeyPress).
template <class O, class C, class... A>
auto Handler(O* object, void (C::*method)(A...)) {
  C* self = object;
  return [self, method](A... args) { (self->*method)(std::forward<A>(args)...); };
}

}  // namespace vcl
