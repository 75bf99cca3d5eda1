// One pane of the older display library: laid out and painted with its
// frame, texts, grid, labels and cursor line into an off-screen bitmap, then
// given its traces and readout, and copied to the host by Finish.
#pragma once

#include <cstdint>
#include <string>

#include "libs/display/LupexInterface.h"
#include "libs/display/LupexLayout.h"
#include "platform/gdi/WinGdi.h"

namespace lupex {

// Sample types of the data a LupexView is given.
enum class SampleType { Int16, Int32, Float };

struct OldPaneRequest {
  HDC hostDC = nullptr;
  RECT pane{};  // right and bottom inclusive
  const LupexStyle* style = nullptr;
  const float* ranges = nullptr;  // six floats, ends never equal
  const float* secondScale = nullptr;
  HFONT labelFont = nullptr;
  int digits = 7;
  HFONT textFont = nullptr;
  int cursorX = -1;  // relative to the pane; negative: no cursor line
  int headerRows = 0;
  bool rounded = false;
  const char* texts[3] = {nullptr, nullptr, nullptr};
};

// The channels of one pane: interleaved samples from sample `first` on.
struct OldChannelData {
  SampleType type = SampleType::Int16;
  const void* data = nullptr;
  int first = 0;
  int count = 0;  // samples of this pane
  int channels = 1;
  int selected = -1;
  const COLORREF* colours = nullptr;
  const void* offsets = nullptr;  // of `type`, or null
};

// Text of a scale number as this library shows it: with decimals formatted as
// for the other renderer, cut to `digits` characters and only then stripped of
// trailing zeros (and a point left at the end) when a point remains.
std::string FormatCutNumber(double v, bool decimals, int digits);

// Pixel height above the bottom row of a scaled sample: r * v + 0.5, rounded
// to the nearest integer with halves to the even neighbour.
int OldSampleHeight(double scaled);

class LupexPane {
 public:
  explicit LupexPane(const OldPaneRequest& request);
  ~LupexPane();
  LupexPane(const LupexPane&) = delete;
  LupexPane& operator=(const LupexPane&) = delete;

  // A pane has a drawing surface when its memory device context exists.
  bool HasSurface() const { return memoryDC_ != nullptr; }
  // True when the plot is large enough for a grid, traces and a zoom frame.
  bool PlotUsable() const { return plotUsable_; }
  const PaneLayout& Layout() const { return layout_; }
  HDC MemoryDC() const { return memoryDC_; }

  // Draws every visible channel and the readout of the selected one; returns
  // the readout index (relative to the pane's first sample) or 0.
  int DrawChannels(const OldChannelData& d, const float ranges[6], int traceMode);

  // Frames the zoom selection with `brush` and narrows the ranges (and the
  // second scale) to it.
  void DrawZoomFrame(HBRUSH brush, int x0, int y0, int x1, int y1, float ranges[6], float* secondScale);

  // Draws a deferred cursor line, copies the pane to the host and frees the
  // pane's drawing objects.
  void Finish();

 private:
  void Create(const OldPaneRequest& r);
  void DrawGrid(const OldPaneRequest& r, Divisions divisions);
  void DrawCursorLine();
  template <typename T>
  void DrawTrace(const T* data, const OldChannelData& d, int channel, T offset, COLORREF colour,
                 const float ranges[6], int traceMode);
  template <typename T>
  int DrawReadout(const T* data, const OldChannelData& d, int channel, COLORREF colour, const float ranges[6]);
  template <typename T>
  int DrawTyped(const OldChannelData& d, const float ranges[6], int traceMode);
  void Release();

  HDC hostDC_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  HDC memoryDC_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
  HRGN clip_ = nullptr;
  PaneLayout layout_;
  bool plotUsable_ = false;
  COLORREF fill_ = 0;
  int cursorX_ = -1;
  COLORREF cursorColour_ = 0;
};

}  // namespace lupex
