/*
 * Paints the samples of a signal file through the display library and turns mouse clicks into the
 * bounds of a block. A left or right click updates pick, hands the start and size to the host and
 * moves the markers before DrawPreview runs, since the markers are passed along with the samples.
 * Each completed draw also brings back an index, which the next mouse move uses for the cursor
 * marker. The display is asked of the host at each event, and without one the handler does
 * nothing.
 */
#include "apps/generator/forms/PreviewWindow.h"

#include <algorithm>
#include <bit>

#include "apps/generator/logic/GeneratorConfig.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "platform/vcl/FormBuilder.h"

namespace generator {

namespace {

constexpr DWORD kLineMarker = LUPEX_MARKER_FREE | LUPEX_SHAPE_VLINE;  // a solid vertical line at x
// A COLORREF holds blue in the highest of its three colour bytes, so this is blue, not red.
constexpr COLORREF kCursorColour = 0xFF0000;
constexpr COLORREF kBlockColour = 0x00FF00;
constexpr COLORREF kTraceColour = 0x000000;

// Laid out like the LPARAM of a mouse message: (3, 2) becomes 0x00020003. The masks matter for
// negative coordinates: the sign bits of x would otherwise spread over the half that holds y.
DWORD PackedPoint(int x, int y) { return (static_cast<DWORD>(y & 0xFFFF) << 16) | static_cast<DWORD>(x & 0xFFFF); }

}  // namespace

TForm6::TForm6(TComponent* AOwner, PreviewHost host) : TForm(AOwner), host_(std::move(host)) {
  SetName("Form6");
  SetCaption("Просмотр");
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(8);
  SetClientWidth(560);
  SetClientHeight(300);
  PaintBox1 = vcl::Make<TPaintBox>(this, this, "PaintBox1", {0, 0, 560, 300});
  PaintBox1->SetAlign(alClient);
  PaintBox1->OnPaint = [this](TObject*) { DrawPreview(); };
  PaintBox1->OnMouseDown = vcl::Handler(this, &TForm6::PaintBox1MouseDown);
  PaintBox1->OnMouseMove = vcl::Handler(this, &TForm6::PaintBox1MouseMove);
  PaintBox1->OnDblClick = vcl::Handler(this, &TForm6::PaintBox1DblClick);
  if (host_.settings != nullptr) {
    const GeneratorSettings& s = *host_.settings;
    // A size never stored keeps the window's own.
    SetBounds(s.View_X, s.View_Y, s.View_DX > 0 ? s.View_DX : Width(), s.View_DY > 0 ? s.View_DY : Height());
    BringOntoScreen(this);
  }
  pick.pickedStart = 0;
  pick.pickedSize = 0;
}

TForm6::~TForm6() {
  if (host_.settings != nullptr) {
    GeneratorSettings& s = *host_.settings;
    s.View_X = Left();
    s.View_Y = Top();
    s.View_DX = Width();
    s.View_DY = Height();
  }
}

void TForm6::ToggleVisible() { SetVisible(!Visible()); }

void TForm6::SetMarker(int index, COLORREF colour, int x) {
  if (host_.previewMarkers == nullptr) return;
  // The fields are DWORDs but carry floats, so the bit pattern is copied: position 1 is stored as
  // 0x3F800000, where a plain conversion would store 1. Indexes 0 to 2 are used, so the host's
  // array needs at least three entries.
  host_.previewMarkers[index] = LupexMarker{kLineMarker, colour, colour, std::bit_cast<DWORD>(static_cast<float>(x)),
                                      std::bit_cast<DWORD>(0.0f)};
}

void TForm6::PickedMarkers() {
  SetMarker(1, kBlockColour, pick.pickedStart);
  // The second marker stands on the block's last sample: start 100 and size 50 give 149. An empty
  // block at 0 would give -1, which is raised to 0.
  SetMarker(2, kBlockColour, std::max(pick.pickedStart + pick.pickedSize - 1, 0));
}

RECT TForm6::ClientRect() const { return RECT{0, 0, PaintBox1->Width(), PaintBox1->Height()}; }

void TForm6::DrawPreview() {
  ILUPEXE* display = host_.display ? host_.display() : nullptr;
  const SignalFile* file = host_.file ? host_.file() : nullptr;
  if (display == nullptr || file == nullptr || file->samples.empty() || host_.previewRange == nullptr) return;
  drawRect = ClientRect();
  const int count = file->lastIndex + 1;
  display->BeginDraw(PaintBox1->Canvas()->Handle(), &drawRect, host_.previewRange, count, &drawInfo, 0);
  pick.cursorIndex = drawInfo.pointerIndex;
  // The words as the board would get them, shifted right by two; converted
  // again only when the file or what the conversion reads changed.
  const std::vector<std::int16_t>& words = converted_.Words(*file, host_.conversion ? host_.conversion() : FileConversion{});
  // DrawData16 is given count as the number of samples, so a converted array shorter than that is
  // passed over for the file's own samples.
  const std::int16_t* samples = words.size() >= static_cast<std::size_t>(count) ? words.data() : file->samples.data();
  const COLORREF colour = kTraceColour;
  display->DrawData16(samples, count, 1, 0, &colour, nullptr, host_.previewMarkers, 0);
  display->EndDraw();
}

void TForm6::PaintBox1MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  ILUPEXE* display = host_.display ? host_.display() : nullptr;
  if (display == nullptr) return;
  const SignalFile* file = host_.file ? host_.file() : nullptr;
  const int n = file != nullptr ? file->lastIndex : 0;
  if (Button == mbLeft) {
    PickBlockStart(pick, n, host_.memorySize ? host_.memorySize() : pick.pickedSize);
    if (host_.setBlockStart) host_.setBlockStart(pick.pickedStart);
    if (host_.setBlockSize) host_.setBlockSize(pick.pickedSize);
    PickedMarkers();
  } else if (Button == mbRight) {
    PickBlockEnd(pick, n);
    if (host_.setBlockStart) host_.setBlockStart(pick.pickedStart);
    if (host_.setBlockSize) host_.setBlockSize(pick.pickedSize);
    const int selected = host_.selectedParameter ? host_.selectedParameter() : -1;
    if ((selected == kParamBlockStart || selected == kParamBlockSize) && host_.showParameter) host_.showParameter(selected);
    PickedMarkers();
  }
  const DWORD keys = Button == mbLeft ? 1 : Button == mbRight ? 2 : 0;
  const RECT r = ClientRect();
  // The picture after the library's answer is the same whether or not it
  // asked for a repaint: it is drawn once.
  display->OnMouseButton(&r, keys, PackedPoint(X, Y), 0);
  DrawPreview();
}

void TForm6::PaintBox1MouseMove(TObject*, TShiftState Shift, int X, int Y) {
  ILUPEXE* display = host_.display ? host_.display() : nullptr;
  if (display == nullptr) return;
  // Set before OnMouseMove, because a redraw that call asks for passes the markers on. The index
  // is the one from the last draw.
  SetMarker(0, kCursorColour, pick.cursorIndex);
  const DWORD keys = (Shift.Contains(ssLeft) ? 1u : 0u) | (Shift.Contains(ssRight) ? 2u : 0u);
  const RECT r = ClientRect();
  if (display->OnMouseMove(&r, keys, PackedPoint(X, Y))) DrawPreview();
}

void TForm6::PaintBox1DblClick(TObject*) {
  ILUPEXE* display = host_.display ? host_.display() : nullptr;
  if (display == nullptr) return;
  const RECT r = ClientRect();
  // OnDblClick brings no coordinates, so the point is passed as 0.
  if (display->OnMouseButton(&r, 1, 0, 3)) DrawPreview();
}

}  // namespace generator
