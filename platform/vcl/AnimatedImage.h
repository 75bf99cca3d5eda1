// A picture that plays a sequence of frames, as a busy indicator does: with its
// animation switched on it steps to the next frame every AnimationSpeed
// milliseconds while it is shown; switched off it keeps the frame it stands on.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"

class QOR_PLATFORM_API TAnimatedImage : public TImage {
 public:
  explicit TAnimatedImage(TComponent* AOwner);

  // Adds a copy of the bitmap as the last frame; the first frame is shown at once.
  void AddFrame(const TBitmap& frame);
  void ClearFrames();
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  // The frame shown (0 without frames).
  int Frame() const { return frame_; }
  // Shows frame `index` (wrapped into the frames).
  void SetFrame(int index);

  bool Animate() const { return animate_; }
  void SetAnimate(bool on);
  int AnimationSpeed() const { return speed_; }
  void SetAnimationSpeed(int ms);
  // True while the frames change by themselves: switched on, more than one
  // frame, and shown.
  bool Animating() const;
  // What each step of the animation does: the next frame when animating.
  void Step();

 private:
  std::vector<std::unique_ptr<TBitmap>> frames_;
  int frame_ = 0;
  bool animate_ = false;
  int speed_ = 100;
  TTimer* timer_;
};
