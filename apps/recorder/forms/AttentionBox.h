// The attention line: a warning or error text that scrolls through a label
// one letter per timer step, like a marquee.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace strommel {

class T_AttentionBox {
 public:
  T_AttentionBox(TLabel* label, TTimer* timer);
  ~T_AttentionBox();
  T_AttentionBox(const T_AttentionBox&) = delete;
  T_AttentionBox& operator=(const T_AttentionBox&) = delete;

  // Replaces the message (UTF-8); null removes it, so the line is empty at the
  // next step.
  void SetText(const char* text);
  void SetText(const std::string& text) { SetText(text.c_str()); }
  // Scrolls one step every `interval` milliseconds.
  void Start(int interval);
  void Stop();
  // One step: the label shows the message rotated by `position` letters.
  void Tick(TObject* Sender);

  bool HasText() const { return hasText_; }
  // The message followed by six spaces (empty without one).
  std::string Text() const;

 private:
  TLabel* label_;
  TTimer* timer_;
  bool hasText_ = false;
  std::vector<std::string> letters_;  // the message and six spaces, one letter each
  std::string window_;
  int interval_ = 0;
  std::size_t position_ = 0;
};

}  // namespace strommel
