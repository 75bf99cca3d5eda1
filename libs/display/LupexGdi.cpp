/*
 * Paints the frames, marker shapes, cursor readouts and texts of a pane with plain GDI calls on
 * the caller's device context. Positions come from a PaneLayout and the origin functions of the
 * layout code; text is measured first so that its origin can be derived from its extent. Nothing
 * is kept between calls: pens and brushes live for one call and are deselected before they are
 * deleted. Text goes out in whatever font the caller has selected, except in MeasureDigits, which
 * selects its own.
 */
#include "libs/display/LupexGdi.h"

#include <algorithm>

#include "libs/display/LupexMath.h"

namespace lupex {

namespace {

// Selects an object for a scope and puts the previous one back.
class Selected {
 public:
  // A null object selects nothing, and then the destructor restores nothing either; the device
  // context keeps what it had.
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
  ~Selected() {
    if (previous_) SelectObject(dc_, previous_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// LineTo leaves out the end pixel, so (x1, y1) itself stays unpainted and callers pass one more
// where the end has to be covered.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

// Colour a gets the top edge up to x1 - 1 and the left edge down to y1, b the bottom edge from x0
// + 1 and the whole right edge. The top right corner is therefore b and the bottom left one a. If
// either pen can't be created, nothing is drawn.
void DrawBevel(HDC dc, int x0, int y0, int x1, int y1, COLORREF a, COLORREF b) {
  HPEN penA = CreatePen(PS_SOLID, 1, a);
  HPEN penB = CreatePen(PS_SOLID, 1, b);
  if (penA && penB) {
    HGDIOBJ previous = SelectObject(dc, penA);
    Line(dc, x0, y0, x1, y0);
    Line(dc, x0, y0, x0, y1 + 1);
    SelectObject(dc, penB);
    Line(dc, x0 + 1, y1, x1 + 1, y1);
    Line(dc, x1, y0, x1, y1 + 1);
    SelectObject(dc, previous);
  }
  if (penA) DeleteObject(penA);
  if (penB) DeleteObject(penB);
}

int MarkerPenStyle(int style) {
  switch (style) {
    case 1: return PS_DASH;
    case 2: return PS_DOT;
    case 3: return PS_DASHDOT;
    case 4: return PS_DASHDOTDOT;
    default: return PS_SOLID;
  }
}

int GridPenStyle(int style) {
  switch (style) {
    case 1:
    case 2: return PS_DOT;
    case 3: return PS_DASHDOT;
    case 4: return PS_DASHDOTDOT;
    default: return PS_SOLID;
  }
}

// The low byte of flags picks the shape, bits 8 to 15 the pen style: 0x0200 plus a shape gives a
// dotted one. Without a usable fill colour, or when the brush can't be created, closed shapes stay
// hollow.
void DrawMarkerShape(HDC dc, int flags, const PaneLayout& l, int x, int y, COLORREF colour, COLORREF fill) {
  if (flags <= 0) return;
  HPEN pen = CreatePen(MarkerPenStyle((flags >> 8) & 0xFF), 1, colour);
  HBRUSH brush = fill < LUPEX_NO_COLOUR ? CreateSolidBrush(fill) : nullptr;
  if (!pen) {
    if (brush) DeleteObject(brush);
    return;
  }
  {
    // This inner scope ends before the DeleteObject calls, because a pen or brush must not be
    // deleted while it is selected.
    Selected penScope(dc, pen);
    Selected brushScope(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
    // Right and bottom are the excluded ends of the interior, which suits Line: with leftMargin 40
    // and plotWidth 200 a horizontal line covers columns 41 to 237 and leaves the frame at 238
    // alone.
    const int left = l.leftMargin + 1, right = l.leftMargin + l.plotWidth - 2;
    const int top = l.headerHeight + 1, bottom = l.headerHeight + l.plotHeight - 2;
    switch (flags & 0xFF) {
      case LUPEX_SHAPE_HLINE: Line(dc, left, y, right, y); break;
      case LUPEX_SHAPE_VLINE: Line(dc, x, top, x, bottom); break;
      case LUPEX_SHAPE_CROSSHAIR:
        Line(dc, x, top, x, bottom);
        Line(dc, left, y, right, y);
        break;
      case LUPEX_SHAPE_PLUS:
        Line(dc, x, y - 4, x, y + 5);
        Line(dc, x - 4, y, x + 5, y);
        break;
      // Rectangle and Ellipse also exclude their right and bottom edges, so x - 4 to x + 5 is nine
      // pixels centred on x.
      case LUPEX_SHAPE_SQUARE: Rectangle(dc, x - 4, y - 4, x + 5, y + 5); break;
      case LUPEX_SHAPE_ROUND_SQUARE: RoundRect(dc, x - 5, y - 5, x + 6, y + 6, 2, 2); break;
      case LUPEX_SHAPE_CIRCLE: Ellipse(dc, x - 4, y - 4, x + 5, y + 5); break;
      default: break;
    }
  }
  DeleteObject(pen);
  if (brush) DeleteObject(brush);
}

Size MeasureDigits(HDC dc, HFONT font, int n) {
  static const char kZeros[] = "00000000000000000000000000000";  // 29 zeros
  n = std::clamp(n, 2, kMaxDigits);
  SIZE size{0, 0};
  Selected fontScope(dc, font);
  // A failed measure counts as 0 x 0, which LabelSize later raises to its minimum.
  if (!GetTextExtentPoint32A(dc, kZeros, n, &size)) size = SIZE{0, 0};
  return Size{size.cx, size.cy};
}

Size TextExtent(HDC dc, const std::string& text) {
  SIZE size{0, 0};
  if (!GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size)) size = SIZE{0, 0};
  return Size{size.cx, size.cy};
}

void DrawText(HDC dc, POINT at, const std::string& text) {
  if (!text.empty()) TextOutA(dc, at.x, at.y, text.data(), static_cast<int>(text.size()));
}

// The readout is written whatever c.kind is, so the caller decides whether there is a cursor to
// draw.
void DrawPointerCursor(HDC dc, const PaneLayout& l, const CursorState& c) {
  DrawMarkerShape(dc, c.kind, l, c.x, c.y, c.colour, LUPEX_NO_COLOUR);
  const std::string text = FormatCursorText(c.xValue, c.yValue);
  const COLORREF previousColour = SetTextColor(dc, c.colour);
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  DrawText(dc, CursorTextOrigin(l, c.x, c.y, TextExtent(dc, text)), text);
  SetTextColor(dc, previousColour);
  SetBkMode(dc, previousMode);
}

bool HasText(const char* text) { return text && text[0] != '\0'; }

void FillArea(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;
  const RECT rect{left, top, right, bottom};
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void DrawPaneBevels(HDC dc, const PaneLayout& l) {
  DrawBevel(dc, l.FrameLeft(), l.FrameTop(), l.FrameRight(), l.FrameBottom(), 0x000000, 0xFFFFFF);
  // The header frame runs from row 1 to headerHeight - 2; a header of 2 rows would put its bottom
  // edge at row 0, above its top.
  if (l.headerHeight > 2) DrawBevel(dc, l.leftMargin, 1, l.FrameRight(), l.headerHeight - 2, 0x808080, 0xFFFFFF);
}

// Null and empty entries are skipped. Measuring and drawing must use the same selected font, since
// each origin is worked out from the extent.
void DrawCornerTexts(HDC dc, const PaneLayout& l, const char* const texts[3], bool secondScale) {
  if (HasText(texts[0])) {
    const std::string text = texts[0];
    DrawText(dc, CornerText1Origin(l, TextExtent(dc, text)), text);
  }
  if (HasText(texts[1])) {
    const std::string text = texts[1];
    DrawText(dc, CornerText2Origin(l, TextExtent(dc, text)), text);
  }
  if (HasText(texts[2]) && secondScale) {
    const std::string text = texts[2];
    DrawText(dc, CornerText3Origin(l, TextExtent(dc, text)), text);
  }
}

}  // namespace lupex
