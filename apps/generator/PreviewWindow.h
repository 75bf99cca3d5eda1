// The preview window: the loaded playback file drawn as one trace through the
// display library, with the block picked by mouse (left button: its start,
// right button: its end), a cursor line following the pointer and the zoom
// pane toggled by a double click.
#pragma once

#include <functional>

#include "apps/generator/logic/FilePlayback.h"
#include "libs/display/LupexTypes.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace generator {

struct GeneratorSettings;

struct PreviewHost {
  GeneratorSettings* settings = nullptr;
  // The display object (none: nothing is drawn) and the loaded file.
  std::function<ILUPEXE*()> display;
  std::function<const SignalFile*()> file;
  // What converting the file's words reads now.
  std::function<FileConversion()> conversion;
  std::function<int()> selectedParameter;
  std::function<int()> memorySize;
  // The main window's block setters.
  std::function<void(double)> setBlockStart;
  std::function<void(double)> setBlockSize;
  // Shows a parameter in the digit row again (ShowParameter, DigitsChanged).
  std::function<void(int parameter)> showParameter;
};

class TForm6 : public TForm {
 public:
  TForm6(TComponent* AOwner, PreviewHost host);
  ~TForm6() override;

  TPaintBox* PaintBox1;

  void ToggleVisible();
  // Draws the file with its markers (nothing without the display library or
  // a file).
  void DrawPreview();
  void PaintBox1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PaintBox1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void PaintBox1DblClick(TObject* Sender);

  // For the main window: the trace's range for a file whose last sample is
  // lastIndex, and the markers of a typed or accepted block (the cursor line
  // at 0); the window is drawn again.
  void SetFileRange(int lastIndex);
  void ShowBlock(int blockStart, int blockSize);

  // How many times the file was converted for drawing.
  std::uint64_t Conversions() const { return converted_.Conversions(); }

  RECT drawRect{0, 0, 0, 0};
  PreviewPick pick;  // cursorIndex, pickedStart, pickedSize
  float previewRange[6] = {0, 1, -9192, 9191, -9192, 9191};
  LupexMarker previewMarkers[4]{};
  LupexDrawInfo drawInfo{};

 private:
  void SetMarker(int index, COLORREF colour, int x);
  void PickedMarkers();
  RECT ClientRect() const;

  PreviewHost host_;
  ConvertedFile converted_;
};

}  // namespace generator
