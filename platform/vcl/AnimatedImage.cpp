/*
 * Keeps its own copies of the frames and shows one by assigning it to the inherited picture. The
 * timer runs Step, which goes through SetFrame, so timed and direct changes wrap and repaint in
 * the same way.
 */
#include "platform/vcl/AnimatedImage.h"

#include <algorithm>

TAnimatedImage::TAnimatedImage(TComponent* AOwner) : TImage(AOwner), timer_(new TTimer(this)) {
  timer_->SetEnabled(false);
  timer_->SetInterval(static_cast<UINT>(speed_));
  timer_->SetOnTimer([this](TObject*) { Step(); });
}

void TAnimatedImage::AddFrame(const TBitmap& frame) {
  frames_.push_back(std::make_unique<TBitmap>());
  frames_.back()->Assign(frame);
  if (frames_.size() == 1) SetFrame(0);
}

void TAnimatedImage::ClearFrames() {
  frames_.clear();
  frame_ = 0;
}

void TAnimatedImage::SetFrame(int index) {
  if (frames_.empty()) return;
  const int n = FrameCount();
  // The second modulo brings a negative index into range: with 4 frames, -1 becomes 3 and 4
  // becomes 0.
  frame_ = ((index % n) + n) % n;
  Picture()->Bitmap()->Assign(*frames_[static_cast<std::size_t>(frame_)]);
  Invalidate();
}

void TAnimatedImage::SetAnimate(bool on) {
  animate_ = on;
  timer_->SetEnabled(on);
}

void TAnimatedImage::SetAnimationSpeed(int ms) {
  speed_ = std::max(1, ms);
  timer_->SetInterval(static_cast<UINT>(speed_));
}

bool TAnimatedImage::Animating() const { return animate_ && frames_.size() > 1 && Visible(); }

void TAnimatedImage::Step() {
  if (Animating()) SetFrame(frame_ + 1);
}
