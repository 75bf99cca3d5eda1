// The display object of the older display library: given its data first,
// then drawn in one call.
#pragma once

#include "libs/display/LupexInterface.h"
#include "libs/display/LupexLayout.h"
#include "libs/display/LupexPane.h"
#include "libs/display/LupexState.h"
#include "platform/win32/WinSync.h"

namespace lupex {

// Keeps a block of samples and all display settings between calls, so that Draw takes only a
// target, an area and flags. The three public SetData calls have one private counterpart, which
// takes the samples as an untyped pointer plus a SampleType. A host therefore supplies data first,
// then draws, and feeds mouse events with the same kind of area in between. Zoom, selection,
// cursor and readout state live in the object and so outlast a single drawing.
class LupexView final : public ILUPEX {
 public:
  // style: the initial style or null for the defaults; dotBitmap: the
  // library's checkerboard bitmap or null.
  LupexView(const LupexStyle* style, HBITMAP dotBitmap);

  LONG AddRef() override;
  LONG Release() override;
  void SetAppearance(int share, const LupexStyle* style) override;
  int GetZoomInfo(LupexZoomRecord* record) override;
  void SetData16(const std::int16_t* data, int samples, int channels, int selected, const float ranges[6],
                 const COLORREF* colours) override;
  void SetData32(const std::int32_t* data, int samples, int channels, int selected, const float ranges[6],
                 const COLORREF* colours) override;
  void SetDataFloat(const float* data, int samples, int channels, int selected, const float ranges[6],
                    const COLORREF* colours) override;
  int Draw(HDC dc, const RECT* area, DWORD flags) override;
  bool OnMouseMove(const RECT* area, DWORD keys, DWORD position) override;
  bool OnMouseButton(const RECT* area, DWORD keys, DWORD position, int command) override;
  void SetFont(HWND window, int sizeAndDigits, const char* face) override;
  void GetMinMaxInfo(HWND window, MINMAXINFO* info) override;
  void SetParameter(DWORD code, void* data) override;

  // For tests: what the last SetData stored and the mouse state.
  int Channels() const { return channels_; }
  int Selected() const { return selected_; }
  int Digits() const { return digits_; }
  double Stretch() const { return stretch_; }
  bool ZoomOn() const { return zoomOn_; }
  Size DigitSize() const { return digitSize_; }
  int FontPoints() const { return fontPoints_; }

 private:
  // Private, so code outside the class can neither delete a view nor place one on the stack. A
  // view has to be made with new and given up through Release.
  ~LupexView();
  void SetData(SampleType type, const void* data, int samples, int channels, int selected, const float ranges[6],
               const COLORREF* colours);
  int DrawLocked(HDC dc, const RECT& area, DWORD flags);
  int SplitRow(const RECT& area) const;

  // Starts at zero: creating a view gives its creator no reference, so AddRef comes first.
  volatile LONG refs_ = 0;
  CRITICAL_SECTION lock_;
  HBRUSH frameBrush_ = nullptr;
  bool ownBrush_ = false;
  HFONT font_ = nullptr;
  int fontPoints_ = 0;
  Size digitSize_;
  bool digitsMeasured_ = false;
  int digits_ = 7;
  HFONT labelFont_ = nullptr;
  HFONT textFont_ = nullptr;
  LupexStyle style_;
  int share_ = 0;

  bool hasData_ = false;
  // The pointer alone says nothing about element size or length. It can be read only together with
  // type_, samples_ and channels_, so these four have to change as one.
  const void* data_ = nullptr;
  SampleType type_ = SampleType::Int16;
  int samples_ = 0;
  int channels_ = 1;
  // -1 lies outside the channel indexes, which start at 0, so no channel is selected at first.
  int selected_ = -1;
  float ranges_[6] = {-1, 1, -1, 1, -1, 1};
  const COLORREF* colours_ = nullptr;
  const void* offsets_ = nullptr;
  SampleType offsetType_ = SampleType::Int16;

  struct Selection {
    int x, y, width, height;
  };
  Selection selection_ = {0, 0, 32, 32};
  int cursorX_[2] = {0, 0};
  bool zoomOn_ = false;
  double stretch_ = 1.0;
  struct ZoomWindow {
    bool valid = false;
    // Three low and high pairs. The defaults are non-empty, so a division by high minus low is
    // defined even before a window has been computed.
    float ranges[6] = {-1, 1, -1, 1, -1, 1};
    int first = 0;
    int last = 0;
  };
  ZoomWindow zoom_;
  bool zoomComputed_ = false;
  int readoutIndex_ = 0;
  bool hasSecondScale_ = false;
  float secondScale_[2] = {0, 0};
  // The extra character leaves room for the terminating zero, and zero filling makes all three
  // texts empty strings at first.
  char texts_[3][kCornerTextLength + 1] = {};
};

}  // namespace lupex
