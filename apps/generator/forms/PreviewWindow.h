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
  // The main window's trace ranges (six floats) and its three markers with
  // their end record: the main window sets them for a file or a typed block,
  // this window for a block picked with the mouse.
  float* previewRange = nullptr;
  LupexMarker* previewMarkers = nullptr;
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

  // How many times the file was converted for drawing.
  std::uint64_t Conversions() const { return converted_.Conversions(); }

  RECT drawRect{0, 0, 0, 0};
  PreviewPick pick;  // cursorIndex, pickedStart, pickedSize
  LupexDrawInfo drawInfo{};

 private:
  void SetMarker(int index, COLORREF colour, int x);
  void PickedMarkers();
  RECT ClientRect() const;

  PreviewHost host_;
  ConvertedFile converted_;
};

}  // namespace generator
