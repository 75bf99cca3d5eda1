/*
 * Cuts a message into letters and turns it through a label one letter per timer step. SetText
 * stores the letters and returns to the start, Start connects Tick to the timer, and Tick writes
 * the turned text before moving the position on. Without a message, Tick blanks the label.
 */
#include "apps/recorder/forms/AttentionBox.h"

#include "apps/recorder/logic/RecorderLogs.h"

namespace strommel {

namespace {

// The letters of a UTF-8 text (a stray byte is a letter of its own).
std::vector<std::string> SplitLetters(const std::string& text) {
  std::vector<std::string> letters;
  std::size_t i = 0;
  while (i < text.size()) {
    // A byte of the form 10xxxxxx continues the letter before it, so D0 96 stays together as one
    // letter of two bytes.
    std::size_t end = i + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    letters.push_back(text.substr(i, end - i));
    i = end;
  }
  return letters;
}

}  // namespace

T_AttentionBox::T_AttentionBox(TLabel* label, TTimer* timer) : label_(label), timer_(timer) {}

T_AttentionBox::~T_AttentionBox() {
  Stop();
  // The handler holds `this`, so it must not outlive the object.
  if (timer_ != nullptr) timer_->SetOnTimer(nullptr);
}

void T_AttentionBox::SetText(const char* text) {
  DebugPrint(__LINE__, "Attention : SetText = %s", text != nullptr ? text : "(null)");
  position_ = 0;
  letters_.clear();
  window_.clear();
  hasText_ = false;
  try {
    if (text == nullptr) return;
    // The spaces part the end from the beginning once the text wraps: "Hi" at position 1 shows
    // "i", six spaces, "H".
    letters_ = SplitLetters(std::string(text) + "      ");
    window_.reserve(letters_.size() * 4);
    hasText_ = true;
  } catch (...) {
    // A failure halfway leaves no message, not a partial one.
    letters_.clear();
    hasText_ = false;
  }
}

std::string T_AttentionBox::Text() const {
  std::string text;
  for (const std::string& letter : letters_) text += letter;
  return text;
}

void T_AttentionBox::Start(int interval) {
  interval_ = interval;
  if (timer_ == nullptr) return;
  timer_->SetInterval(static_cast<UINT>(interval));
  timer_->SetOnTimer([this](TObject* sender) { Tick(sender); });
  timer_->SetEnabled(true);
}

void T_AttentionBox::Stop() {
  if (timer_ != nullptr) timer_->SetEnabled(false);
}

void T_AttentionBox::Tick(TObject*) {
  try {
    if (!hasText_ || letters_.empty()) {
      label_->SetCaption("");
      return;
    }
    window_.clear();
    for (std::size_t i = position_; i < letters_.size(); ++i) window_ += letters_[i];
    for (std::size_t i = 0; i < position_; ++i) window_ += letters_[i];
    label_->SetCaption(window_);
    if (++position_ >= letters_.size()) position_ = 0;
  } catch (...) {
  }
}

}  // namespace strommel
