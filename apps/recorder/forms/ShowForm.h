// The live-view window: the frames of the recording around its end, read
// back through the writer and drawn by the display library, with digital
// lines as traces of their own. The gathering thread asks it to repaint
// after every block (ShowDataCallback); it paints at most every 40 ms.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "apps/recorder/logic/ViewConversion.h"
#include "libs/display/LupexTypes.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace strommel {

class T_MySwapClass;

// What the view reads of the recorder.
struct ShowSession {
  ILUPEXE* display = nullptr;
  T_MySwapClass* writer = nullptr;
  std::function<std::uint32_t()> viewFrames;  // N, the frames the view spans
  std::function<int()> xUnit;  // 0 samples, 1 µs, 2 ms, 3 s, 4 min, 5 h
  // The board's code limits.
  std::function<std::int32_t()> maxCode, minCode;
  // The recorder's use-digital-lines setting.
  std::function<bool()> useDigitalLines;
  // The colours of the recorded channels, in order.
  std::function<std::vector<COLORREF>()> channelColours;
  // The range record handed to the display library (six floats; slots 2 and
  // 3 keep the Y axis in its unit, set by the main window).
  float* ranges = nullptr;
  // What the paint multiplies the code span of slots 4 and 5 by (a typed Y
  // range; 1 when not given).
  std::function<double()> codeScale;
  // The main window: its program settings opened; the view closed (the
  // view button released, a hidden main window shown minimised).
  std::function<void()> openSettings;
  std::function<void()> viewClosed;
  // The main window's handle, owner of the view's boxes.
  std::function<HWND()> mainWindow;
  // Milliseconds since midnight, local time (tests set a clock of their own).
  std::function<int()> clock;
};

// Milliseconds since midnight of the local time.
int LocalClockMs();

class T_ShowForm : public TForm {
 public:
  T_ShowForm(TComponent* AOwner, ShowSession session);
  ~T_ShowForm() override;

  TToolBar* ToolBar1;
  TToolButton *ShowSettings, *ShowModeButton, *PixelMode, *ShowDigital;
  TPaintBox* PaintBox1;
  TSplitter* Splitter1;
  TPaintBox* DigitalPaint;
  TScrollBar* ScrollBar1;
  TPopupMenu *ShowModeMenu, *ShowSignalModePopup, *DigitalSettingsPopup;
  TMenuItem *DoNotFolowForData, *LoggerMode, *LoggerModeWithZero;
  TMenuItem *OnlyAnalogData, *AnalogAndDigitalData, *OnlyDigitalData, *DigitalSignalSettings;
  TImageList* ToolBarImageList;
  TTimer* RepaintTimer;

  // The live view's digital lines: zero level, amplitude and colour each.
  struct DigitalLine {
    int zeroLevel = 0;
    int amplitude = 1;
    int colour = 255;
  };
  DigitalLine digitalLines[32];
  int digitalLineCount = 0;
  // Puts every digital line back to zero level 0, amplitude 1 and colour 255.
  void ResetDigitalLines();
  // The recorder's use-digital-lines setting changed: the two signal modes
  // with lines follow it; without lines the view shows the analog data.
  void SetDigitalLinesUsed(bool used);

  // The gathering thread's callback: stores the sample size and asks the
  // view to repaint; never blocks. Reaches the view made last.
  static void ShowDataCallback(const void* part, std::uint32_t samplesPerBuffer, std::uint32_t channels,
                               std::uint32_t bytesPerSample, std::uint32_t reserved);

  // The paint; false when the throttle skipped it (one repaint is then due
  // at the 40 ms mark).
  bool FormPaint();
  void PaintBox1Paint(TObject* Sender);
  void ScrollBar1Change(TObject* Sender);
  void ScrollBar1KeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void PaintBox1DblClick(TObject* Sender);
  void PaintBox1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PaintBox1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void DoNotFolowForDataClick(TObject* Sender);
  void ShowModeButtonClick(TObject* Sender);
  void PixelModeClick(TObject* Sender);
  void ShowDigitalClick(TObject* Sender);
  void OnlyDigitalDataClick(TObject* Sender);
  void ShowSettingsClick(TObject* Sender);
  // The digital-line settings window, shown modally.
  void DigitalSignalSettingsClick(TObject* Sender);
  // Paints the graph again when the messages waiting now are done.
  void RepaintView() { Repaint(); }
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormResize(TObject* Sender);
  void Splitter1Moved(TObject* Sender);
  void Localize();

  // Pixel mode pressed or not, applied to the display's flags.
  void SetPixelMode(bool on);
  // The signal mode (0 analog, 1 analog and digital, 2 digital).
  void SetSignalMode(int mode);
  int SignalMode() const { return signalMode; }
  int ShowMode() const { return showMode; }
  void SetShowMode(int mode);

  // The view's state.
  int showMode = 0;
  int signalMode = 0;
  std::atomic<std::int32_t> sampleSize{0};
  std::uint64_t totalFrames = 0;
  std::uint64_t viewStart = 0;
  std::atomic<bool> isVisible{false};
  int lastPaintTime = -1000000;
  bool scrollFromCode = false;
  bool skipScrollSync = false;
  // What the last paint handed the display library.
  std::vector<LupexMarker> markers;
  std::vector<COLORREF> colours;
  DigitalTraceLooks looks;

 private:
  void BuildControls();
  void BuildMenus();
  RECT PaintArea() const;
  // The whole frames written; none before the sample format is known.
  std::optional<std::uint64_t> FramesWritten() const;
  void Repaint();

  ShowSession session_;
  TBitmap picture_;
  std::unique_ptr<std::byte[]> viewBuffer_;
  std::uint32_t viewCapacity_ = 0;
  bool digitalUsed_ = false;
};

}  // namespace strommel
