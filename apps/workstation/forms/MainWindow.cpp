/*
 * Builds the main window, brings the program up and takes it down again. The constructor makes the
 * controls and secondary windows, wires their events, loads the display, settings and spectrum
 * libraries, lists the drivers and applies the saved configuration; a start that is broken off
 * records abortReason and leaves the remaining steps undone. Afterwards Dispatch routes the
 * window's own messages, among them the notice of a new block of data. FormClose releases files,
 * libraries, windows and drivers in numbered steps whose order matters, and the destructor covers
 * a window that was never closed.
 */
#include "apps/workstation/forms/MainWindow.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "apps/common/languages/NumberTexts.h"
#include "apps/common/settings/KeptSettings.h"
#include "apps/common/version/ProgramVersion.h"
#include "apps/workstation/forms/AboutWindow.h"
#include "apps/workstation/forms/DebugWindow.h"
#include "apps/workstation/forms/Gains.h"
#include "apps/workstation/forms/MarkersWindow.h"
#include "apps/workstation/forms/OpenDataWindow.h"
#include "apps/workstation/forms/ToolBarPictures.h"
#include "apps/workstation/forms/ParamWindow.h"
#include "apps/workstation/logic/Recordings.h"
#include "apps/workstation/logic/WorkstationPaths.h"
#include "platform/vcl/FormBuilder.h"
#include "platform/vcl/MainThread.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinNamedObjects.h"
#include "platform/win32/WinReplace.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinString.h"
#include "platform/win32/WinSync.h"
#include "platform/win32/WinTime.h"
#include "sdk/QorCaps.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

namespace vandrel {

std::string MessageBoxCaption = "Vandrel NX";
TMainWindowForm* MainWindowForm = nullptr;
TFormVerSlider* FormVerSlider = nullptr;
THorSliderForm* HorSliderForm = nullptr;
TFormHotPlug* FormHotPlug = nullptr;

namespace {
std::mutex g_threadsMutex;
// Extra owners of the acquisition threads, kept outside the window. The constructor adds its
// session's thread, so the thread does not end with the window; EndAcquisitionThreads lets it go.
std::vector<std::shared_ptr<AcquisitionThread>> g_threads;
}  // namespace

void EndAcquisitionThreads() {
  std::vector<std::shared_ptr<AcquisitionThread>> threads;
  {
    // The list is emptied under the lock but the threads are released outside it, so whatever the
    // end of a thread involves runs without the mutex held.
    std::lock_guard<std::mutex> lock(g_threadsMutex);
    threads.swap(g_threads);
  }
  threads.clear();  // each thread ends as its last owner lets it go
}

namespace {

// The single-instance objects; the mapping holds the first copy's program folder.
constexpr const char16_t* kInstanceMutex = u"__Vandrel__is__present__already__";
constexpr const char16_t* kInstanceMapping = u"$VANDREL_FILE_MAP$";
// Counted in UTF-16 units with the terminator included; the mapping is therefore created 2 x 260 =
// 520 bytes long.
constexpr DWORD kMappingChars = 260;

const char* const kSingleInstanceQuestion =
    "По крайней мере одна копия Vandrel уже загружена,\nпоэтому не произойдёт никакого конфигурирования\n"
    "программы для избежания конфликтов.\nПродолжить загрузку программы?\n\n"
    "At least one instance of Vandrel is already running\nso there won't be any selfconfiguration performed to\n"
    "avoid any conflicts between instances.\nContinue loading program?";

int Box(const std::string& text, UINT flags) {
  return Application->MessageBox(text, MessageBoxCaption, flags);
}

// Makes one flat button and moves x on to the next place, one pixel after it: a 24-pixel button at
// 2 leaves x at 27. A non-zero group turns the button into a switch that can be released again;
// buttons sharing a group, such as the two edge buttons in 50, exclude each other.
TSpeedButton* ToolButton(TComponent* owner, TWinControl* bar, const std::string& name, int& x, int width,
                         const std::string& caption, const std::string& hint, int group = 0) {
  auto* b = vcl::Make<TSpeedButton>(owner, bar, name, {x, 2, width, 24}, caption);
  b->SetFlat(true);
  b->SetHint(hint);
  b->SetShowHint(true);
  if (group != 0) {
    b->SetGroupIndex(group);
    b->SetAllowAllUp(true);
  }
  x += width + 1;
  return b;
}

}  // namespace

// Sizes the design gives only as a whole (not named by the workstation's own description):
// the tool bars' heights, the status bar's and the panels of ToolBar1 other than the widths
// that the minimum window size is made of.
namespace layout {
constexpr int kToolBar1Height = 55;
constexpr int kToolBar3Height = 28;
constexpr int kStatusBarHeight = 21;
constexpr int kSetupWidth = 32;
constexpr int kGroupBoxSizeWidth = 100;
constexpr int kGroupBoxChWidth = 64;
constexpr int kGroupBoxFftWidth = 56;
constexpr int kGroupBoxGainWidth = 56;
constexpr int kGroupBoxStartWidth = 103;
}  // namespace layout

void TMainWindowForm::BuildControls() {
  using namespace layout;
  ToolBar1 = vcl::Make<TToolBar>(this, this, "ToolBar1", {0, 0, 923, kToolBar1Height});
  ToolBar1->SetAlign(alTop);
  // The left edge of the next panel, advanced by each panel's width: Setup starts at 0, Size at
  // 32, Freq at 132, Channels at 232, View at 296, Gain at 352 and Start at 408, ending at 511.
  int x = 0;
  Setup = vcl::Make<TPanel>(this, ToolBar1, "Setup", {x, 0, kSetupWidth, kToolBar1Height});
  Setup->SetBevelOuter(bvNone);
  ButtonSetup = vcl::Make<TSpeedButton>(this, Setup, "ButtonSetup", {4, 4, 24, 22}, "S");
  ButtonSetup->SetHint("Setup window|Press to display setup window");
  ButtonSetup->SetShowHint(true);
  ButtonArrange = vcl::Make<TSpeedButton>(this, Setup, "ButtonArrange", {4, 28, 24, 22}, "A");
  ButtonArrange->SetHint("Arrange windows|Press to display and arrange all windows");
  ButtonArrange->SetShowHint(true);
  x += kSetupWidth;
  GroupBoxSize = vcl::Make<TGroupBox>(this, ToolBar1, "GroupBoxSize", {x, 0, kGroupBoxSizeWidth, kToolBar1Height}, "Size");
  TrackBarSize = vcl::Make<TTrackBar>(this, GroupBoxSize, "TrackBarSize", {4, 14, kGroupBoxSizeWidth - 8, 18});
  TrackBarSize->SetTickStyle(tsNone);
  // The combo box lies over the track bar and is shown instead of it on request.
  ComboBoxSize = vcl::Make<TComboBox>(this, GroupBoxSize, "ComboBoxSize", {4, 16, kGroupBoxSizeWidth - 8, 20});
  ComboBoxSize->SetVisible(false);
  x += kGroupBoxSizeWidth;
  GroupBoxFreq = vcl::Make<TGroupBox>(this, ToolBar1, "GroupBoxFreq", {x, 0, kGroupBoxSizeWidth, kToolBar1Height}, "Freq");
  TrackBarFreq = vcl::Make<TTrackBar>(this, GroupBoxFreq, "TrackBarFreq", {4, 14, kGroupBoxSizeWidth - 8, 18});
  TrackBarFreq->SetTickStyle(tsNone);
  // The combo box lies over the track bar and is shown instead of it on request.
  ComboBoxFreq = vcl::Make<TComboBox>(this, GroupBoxFreq, "ComboBoxFreq", {4, 16, kGroupBoxSizeWidth - 8, 20});
  ComboBoxFreq->SetVisible(false);
  x += kGroupBoxSizeWidth;
  GroupBoxCh = vcl::Make<TGroupBox>(this, ToolBar1, "GroupBoxCh", {x, 0, kGroupBoxChWidth, kToolBar1Height}, "Channels");
  spbChannels = vcl::Make<TSpeedButton>(this, GroupBoxCh, "spbChannels", {6, 20, kGroupBoxChWidth - 12, 26}, "1");
  // A group of its own with AllowAllUp makes this button stay down until it is clicked again or
  // released from code. ConnectEvents relies on that to tie the channel popup to the button.
  spbChannels->SetGroupIndex(40);
  spbChannels->SetAllowAllUp(true);
  x += kGroupBoxChWidth;
  GroupBoxFFT = vcl::Make<TGroupBox>(this, ToolBar1, "GroupBoxFFT", {x, 0, kGroupBoxFftWidth, kToolBar1Height}, "View");
  ComboBoxView = vcl::Make<TComboBox>(this, GroupBoxFFT, "ComboBoxView", {4, 22, kGroupBoxFftWidth - 8, 20});
  ComboBoxView->SetStyle(csDropDownList);
  x += kGroupBoxFftWidth;
  GroupBoxGain = vcl::Make<TGroupBox>(this, ToolBar1, "GroupBoxGain", {x, 0, kGroupBoxGainWidth, kToolBar1Height}, "Gain");
  SpeedButtonGains = vcl::Make<TSpeedButton>(this, GroupBoxGain, "SpeedButtonGains", {6, 20, kGroupBoxGainWidth - 12, 26}, "x1");
  SpeedButtonGains->SetGroupIndex(41);
  SpeedButtonGains->SetAllowAllUp(true);
  x += kGroupBoxGainWidth;
  GroupBoxStart = vcl::Make<TGroupBox>(this, ToolBar1, "GroupBoxStart", {x, 0, kGroupBoxStartWidth, kToolBar1Height}, "Start");
  ButtonRun = vcl::Make<TBitBtn>(this, GroupBoxStart, "ButtonRun", {6, 18, 50, 30}, "Run");
  ButtonRun->SetHint("Start mesurement|Starts or stops mesurement");
  ButtonRun->SetShowHint(true);
  SpdBtnSingle = vcl::Make<TSpeedButton>(this, GroupBoxStart, "SpdBtnSingle", {60, 18, 22, 30}, "1");
  SpdBtnSingle->SetGroupIndex(42);
  SpdBtnSingle->SetAllowAllUp(true);
  SpdBtnSingle->SetHint("Step mode|Enables \"single step\" mesurement mode when down");
  SpdBtnSingle->SetShowHint(true);
  LampReadyShape = vcl::Make<TShape>(this, GroupBoxStart, "LampReady", {86, 26, 12, 12});
  LampReadyShape->SetShape(stCircle);
  LampReadyShape->Brush()->Color = clLime;
  LampReadyShape->SetVisible(false);
  LampReady = LampReadyShape;

  BuildToolBar3();

  StatusBar1 = vcl::Make<TStatusBar>(this, this, "StatusBar1", {0, 555, 923, kStatusBarHeight});
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetAutoHint(true);
  for (int i = 0; i < 3; ++i) StatusBar1->Panels()->Add();
  StatusBar1->Panels()->Items(1)->SetWidth(50);
  StatusBar1->Panels()->Items(2)->SetWidth(50);

  ImageList1 = new TImageList(this);
  ImageList1->SetName("ImageList1");
  // Needs both the image list made just above and the buttons made by BuildToolBar3, so it cannot
  // move further up.
  PutToolBarPictures();
  // The block's own Save: an existing recording is replaced only when the user says so, asked
  // about the file the block goes to (".dat" added).
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName("SaveDialog1");
  SaveDialog1->SetOptions(TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing});
  SaveDialog1->SetFilter("RAW normalized (*.dat)|*.dat|");
  SaveDialog1->SetDefaultExt("dat");
  SaveDialog1->SetWrittenName([](const std::string& chosen) { return DataFileName(chosen); });
  SaveDialog2 = new TSaveDialog(this);
  SaveDialog2->SetName("SaveDialog2");
  SaveDialog2->SetFilter("Bitmap (*.bmp)|*.bmp");
  SaveDialog2->SetDefaultExt("bmp");
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog1->SetFilter("Data files (*.dat)|*.dat|All files|*.*");
}

void TMainWindowForm::BuildToolBar3() {
  constexpr int kArrowWidth = 12;  // the drop-down arrow of a button with a menu
  ToolBar3 = vcl::Make<TToolBar>(this, this, "ToolBar3", {0, layout::kToolBar1Height, 923, layout::kToolBar3Height});
  // Controls aligned to the top are stacked by their top edge in the VCL, so the starting top of
  // kToolBar1Height puts this bar under ToolBar1.
  ToolBar3->SetAlign(alTop);
  int x = 2;
  ToolButtonAbout = ToolButton(this, ToolBar3, "ToolButtonAbout", x, 24, "?", "About");
  x += 6;
  ToolButton8 = ToolButton(this, ToolBar3, "ToolButton8", x, 30 + kArrowWidth, "0",
                           "Select active channel|Select a channel for the operation choosen with the button at the right");
  TBChanType = ToolButton(this, ToolBar3, "TBChanType", x, 30 + kArrowWidth, "Sy",
                          "Select operation|Select the operation on the channel choosen with the button at the left");
  x += 6;
  TBSavePic2Clpbrd = ToolButton(this, ToolBar3, "TBSavePic2Clpbrd", x, 24, "C", "Copy piture|Copy picture to clipboard");
  TBSavePic2File = ToolButton(this, ToolBar3, "TBSavePic2File", x, 24, "F", "Save piture|Save picture to file");
  x += 6;
  SpdBtnSyncFront = ToolButton(this, ToolBar3, "SpdBtnSyncFront", x, 24, "/",
                               "Syncronize by raising edge|Switch on or off syncronization by the raising edge", 50);
  SpdBtnSyncDecl = ToolButton(this, ToolBar3, "SpdBtnSyncDecl", x, 24, "\\",
                              "Syncronize by falling edge|Switch on or off syncronization by the falling edge", 50);
  SpdBtnSetLvl = ToolButton(this, ToolBar3, "SpdBtnSetLvl", x, 24, "L",
                            "Select prehistory & level|Switch on or off prehistory and syncrolevel selection mode", 51);
  TBSoftSyncMode = ToolButton(this, ToolBar3, "TBSoftSyncMode", x, 30 + kArrowWidth, "S1",
                              "SoftSync mode|Select software syncronization mode");
  TBSoftSyncSnc = ToolButton(this, ToolBar3, "TBSoftSyncSnc", x, 30, "2",
                             "SoftSync sensitivity|Adjust software syncronization sensitivity", 58);
  x += 6;
  SpeedButtonFFT = ToolButton(this, ToolBar3, "SpeedButtonFFT", x, 34, "FFT",
                              "FFT|Switch to Fast Fourie Transform calculation mode", 52);
  x += 6;
  SpdBtnDrag = ToolButton(this, ToolBar3, "SpdBtnDrag", x, 24, "D", "Dragging mode|Toggle channels dragging mode", 53);
  SpdBtnDragAll = ToolButton(this, ToolBar3, "SpdBtnDragAll", x, 24, "DA", "Drag one or all|Select dragging one or all channels", 54);
  SpeedButton5 = ToolButton(this, ToolBar3, "SpeedButton5", x, 24, "||", "Split all channels|Spread channels in the oscilloscope's window");
  SpdBtnZero = ToolButton(this, ToolBar3, "SpdBtnZero", x, 24, "0", "Center|Center shifted display area or channel(s)");
  x += 6;
  SpeedButton1 = ToolButton(this, ToolBar3, "SpeedButton1", x, 24, ".", "Toggle pixel mode|Toggle pixel mode", 55);
  SpdBtnHiQuol = ToolButton(this, ToolBar3, "SpdBtnHiQuol", x, 24, "AA", "Normal/Antialiasing mode|Toggle normal/antialiasing mode", 56);
  TBFader = ToolButton(this, ToolBar3, "TBFader", x, 30, "0%", "Fading rate|Graphics' fading rate", 59);
  ToolButtonCursorOnOff = ToolButton(this, ToolBar3, "ToolButtonCursorOnOff", x, 24, "+",
                                     "Cursor ON/OFF | Cursor work area ON/OFF", 57);
}

void TMainWindowForm::PutToolBarPictures() {
  // The image list: the software synchronisation's modes (0-2), the channel badge (3, drawn by
  // the badge) and the badge's roles (4-6).
  ImageList1->Clear();
  // The order here fixes the image indices 0 to 6. ShowToolImage has its own table in the same
  // order, so the two must change together.
  for (ToolPicture p : {ToolPicture::SoftSyncSingle, ToolPicture::SoftSyncTogether, ToolPicture::SoftSyncSeparate,
                        ToolPicture::About /* the badge's place */, ToolPicture::RoleSync, ToolPicture::RoleDrag,
                        ToolPicture::RoleDisplay}) {
    TBitmap picture;
    DrawToolPicture(p, picture);
    ImageList1->AddMasked(&picture, kToolPictureBackground);
  }
  const std::pair<TSpeedButton*, ToolPicture> own[] = {
      {ToolButtonAbout, ToolPicture::About},         {TBSavePic2Clpbrd, ToolPicture::CopyPicture},
      {TBSavePic2File, ToolPicture::SavePicture},    {SpdBtnSyncFront, ToolPicture::EdgeRising},
      {SpdBtnSyncDecl, ToolPicture::EdgeFalling},    {SpdBtnSetLvl, ToolPicture::Level},
      {TBSoftSyncSnc, ToolPicture::SoftSyncCount},   {SpeedButtonFFT, ToolPicture::Spectrum},
      {SpdBtnDrag, ToolPicture::Drag},               {SpdBtnDragAll, ToolPicture::DragAll},
      {SpeedButton5, ToolPicture::Split},            {SpdBtnZero, ToolPicture::Centre},
      {SpeedButton1, ToolPicture::Points},           {SpdBtnHiQuol, ToolPicture::Antialiasing},
      {TBFader, ToolPicture::Fading},                {ToolButtonCursorOnOff, ToolPicture::Cursor}};
  for (const auto& [button, p] : own) {
    button->SetCaption("");
    DrawToolPicture(p, *button->Glyph());
    button->GlyphChanged();
  }
  // Both values are clamped to 0-2, so neither index leaves its three pictures; a role of 1, for
  // instance, shows image 4 + 1 = 5, the RoleDrag picture.
  ShowToolImage(TBSoftSyncMode, std::clamp(SoftSyncMode, 0, 2));
  ShowToolImage(TBChanType, 4 + std::clamp(ChannelRole, 0, 2));
}

void TMainWindowForm::ShowToolImage(TSpeedButton* button, int index) {
  // The list's pictures, drawn again on the button with their own background.
  static const ToolPicture kImages[7] = {ToolPicture::SoftSyncSingle, ToolPicture::SoftSyncTogether,
                                         ToolPicture::SoftSyncSeparate, ToolPicture::About, ToolPicture::RoleSync,
                                         ToolPicture::RoleDrag, ToolPicture::RoleDisplay};
  // Place 3 belongs to the channel badge and has no picture of its own here. For it, and for an
  // index outside the table, the button keeps its present look.
  if (index < 0 || index >= 7 || index == 3) return;
  button->SetCaption("");
  DrawToolPicture(kImages[index], *button->Glyph());
  button->GlyphChanged();
}

void TMainWindowForm::BuildMenus() {
  // Adds one item and returns it so that the caller can tick it. Radio items share group index 1,
  // which makes the VCL untick the others of the same menu when one is ticked; the form owns the
  // item and frees it.
  auto item = [this](TPopupMenu* menu, const std::string& name, const std::string& caption, int tag, bool radio) {
    auto* i = new TMenuItem(this);
    i->SetName(name);
    i->SetCaption(caption);
    i->SetTag(tag);
    if (radio) {
      i->SetRadioItem(true);
      i->SetGroupIndex(1);
    }
    menu->Items()->Add(i);
    return i;
  };
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  item(PopupMenu1, "Satyontop1", "&Stay on top", 0, false);
  item(PopupMenu1, "Hide1", "&Hide", 0, false);
  item(PopupMenu1, "Arrange1", "&Arrange", 0, false);
  PopupMenu2 = new TPopupMenu(this);
  PopupMenu2->SetName("PopupMenu2");
  item(PopupMenu2, "MISyncSingle", "syncronize a &single channel", 0, true)->SetChecked(true);
  item(PopupMenu2, "MISyncAllTog", "syncronize all &together", 1, true);
  item(PopupMenu2, "MISyncAllSep", "syncronize all s&eparatly", 2, true);
  PopupMenu3 = new TPopupMenu(this);
  PopupMenu3->SetName("PopupMenu3");
  PopupMenu4 = new TPopupMenu(this);
  PopupMenu4->SetName("PopupMenu4");
  item(PopupMenu4, "MI_CCTN", "Choose channel to &syncronize", 0, true)->SetChecked(true);
  item(PopupMenu4, "MI_CCTD", "Choose channel to dr&ag", 1, true);
  item(PopupMenu4, "MI_CCTDD", "Choose channel to &display data of", 2, true);
  // The arrow of the button whose state a menu chooses opens it; a click on the button cycles.
  TBSoftSyncMode->SetDropdownMenu(PopupMenu2);
  ToolButton8->SetDropdownMenu(PopupMenu3);
  TBChanType->SetDropdownMenu(PopupMenu4);
}

MainWindowSession::MainWindowSession(MainWindowServices& services) {
  // The acquisition thread tells the window of each block by a posted message (dropped once the
  // window is gone).
  std::shared_ptr<std::atomic<HWND>> window = dataReadyWindow;
  // The callback captures the shared handle and not this object, so it stays valid for as long as
  // the thread may call it. The window's constructor stores its handle there and the destructor
  // stores null, after which nothing is posted. The drivers are moved out of the services, which
  // no longer hold them afterwards.
  session_ = std::make_unique<AcquisitionSession>(std::move(services.drivers), [window] {
    if (HWND w = window->load()) PostMessage(w, WM_ACQUISITION_DATA_READY, 0, 0);
  });
}

// The base that holds session_ must be initialised before SettingsHost, whose arguments use it;
// C++ takes that order from the class's list of bases, not from this one. The body runs in
// numbered steps, and later ones use what earlier ones made. An early return leaves a constructed
// object behind, with constructing_ still set and abortReason telling why.
TMainWindowForm::TMainWindowForm(TComponent* AOwner, MainWindowServices services)
    : TForm(AOwner),
      MainWindowSession(services),
      SettingsHost(session_->DeviceSlot(), session_->Info()) {
  // 1. The form.
  MainWindowForm = this;
  SetName("MainWindowForm");
  SetCaption("Vandrel NX");
  SetClientWidth(923);
  SetClientHeight(576);
  SetPosition(poScreenCenter);
  BuildControls();
  BuildMenus();
  OnShow = vcl::Handler(this, &TMainWindowForm::FormShow);
  OnClose = vcl::Handler(this, &TMainWindowForm::FormClose);
  OnResize = vcl::Handler(this, &TMainWindowForm::FormResize);
  OnPaint = vcl::Handler(this, &TMainWindowForm::FormPaint);
  ButtonSetup->OnClick = vcl::Handler(this, &TMainWindowForm::ButtonSetupClick);
  ButtonRun->OnClick = vcl::Handler(this, &TMainWindowForm::ButtonRunClick);
  SetMessageHandler(WM_GETMINMAXINFO, [this](TMessage& m) { Dispatch(m); });
  SetMessageHandler(WM_TIMER, [this](TMessage& m) { Dispatch(m); });
  SetMessageHandler(WM_ACQUISITION_DATA_READY, [this](TMessage& m) { Dispatch(m); });
  SetMessageHandler(WM_SINGLE_BLOCK_DONE, [this](TMessage& m) { Dispatch(m); });

  // 2. Loaders (the session's), buffers, texts, the device record.
  SpectrumAveraging.SetCount(1);
  VersionText.clear();
  TitleText.clear();
  // One decimal separator in every number shown, the user's.
  languages::DetectDecimalSeparator(win32::FloatToStrGeneral(1.1, 15, win32::DecimalSeparator()));

  // 3-4. The start signal and the acquisition thread (the session's, made with it, before any
  // window exists): its blocks come to this window from now on.
  dataReadyWindow->store(Handle());
  // The handle was published one line earlier, after the message handlers above were set, so a
  // notice of a new block finds a window that can route it.
  session_->SetListener(this);
  {
    std::lock_guard<std::mutex> lock(g_threadsMutex);
    g_threads.push_back(session_->SharedThread());
  }

  // 5. The lamp and the per-channel settings.
  ShowLamp = 0;
  LampInterval = 200;
  // Starting choice for each way of grouping: every channel singly, the first of each pair and the
  // first of each four. Channel 6 thus starts enabled singly and in pairs, but not in fours.
  for (std::size_t i = 0; i < kMaxChannels; ++i) {
    EnabledSingle[i] = 1;
    EnabledDouble[i] = i % 2 == 0 ? 1 : 0;
    EnabledQuadro[i] = i % 4 == 0 ? 1 : 0;
    ChannelGains[i] = 1;
  }
  UpdateSaveOptions = [this](bool on) { UpdateSaveOptionsFromSettings(on); };
  RepaintMain = [this] { Invalidate(); };

  // 6-7. The secondary windows.
  if (!CreateWindows()) return;
  // 8. The settings window's page icons: image 0 of ImageList3 into position 10 of ImageList1.
  {
    TBitmap icon;
    // Position 10 must already exist, because ReplaceMasked overwrites an image and does not add
    // one. If the list is shorter or the picture cannot be read, the pages go without icons
    // altogether.
    if (SettingsWindow->ImageList3->GetBitmap(0, &icon) && SettingsWindow->ImageList1->Count() > 10) {
      SettingsWindow->ImageList1->ReplaceMasked(10, &icon, icon.Canvas()->Pixel(0, 0));
      SettingsWindow->PageControl1->SetImages(SettingsWindow->ImageList1);
    } else {
      SettingsWindow->PageControl1->SetImages(nullptr);
    }
  }
  // 9. The plot is painted whole: no background erase (the paint handler draws everything).
  // 10. Events of the other windows.
  ConnectEvents();
  ConnectMarkerEvents();
  ConnectConfigurationParts();
  RememberDesignedTexts();
  // 11.
  SettingsWindow->TabSheetTimer->SetTabVisible(false);
  SettingsWindow->TabSheetSync->SetTabVisible(false);
  SettingsWindow->marker1Type = 0;
  SettingsWindow->marker2Type = 0;
  // A row's position is stored in its entry as well as being the entry's place in
  // NumericEntryLimits, so moving a row renumbers it.
  const struct {
    TEdit* edit;
    int min, max;
  } limits[5] = {{SettingsWindow->EditSyncLevel, -128, 128},
                 {SettingsWindow->EditPrehist, 0, 15},
                 {SettingsWindow->EditDelay, 0, 65536},
                 {SettingsWindow->EditOfs0, -128, 128},
                 {SettingsWindow->EditOfs1, -128, 128}};
  for (int i = 0; i < 5; ++i)
    NumericEntryLimits[static_cast<std::size_t>(i)] = {limits[i].min, limits[i].max, 0, i, limits[i].edit};
  // 12-13. The version and the description's application text.
  ReadVersion();
  InfoFile = std::make_unique<QorInfoFile>();
  // Comes after ReadVersion, whose text it includes. snprintf cuts the result to the fixed field
  // if need be and still ends it with a zero.
  std::snprintf(InfoFile->application, sizeof InfoFile->application, "Vandrel NX [%s]", VersionText.c_str());
  // 14.
  SettingsWindow->SetPopupMenu(PopupMenu1);
  ParamWindow->SetPopupMenu(PopupMenu1);
  FormMarkersWindow->SetPopupMenu(PopupMenu1);
  SettingsWindow->PageControl1->SetActivePageIndex(0);
  // 15. View state.
  TimerValue = {20, 20, 20};
  UserFrequency = 1000.0f;
  FftAveraging = 1;
  DataValid = 0;
  session_->SetRunning(false);
  // 16. The minimum window size.
  MinTrackWidth = 2 * GetSystemMetrics(SM_CXBORDER) + Setup->Width() + 2 * GroupBoxSize->Width() + GroupBoxCh->Width() +
                  GroupBoxFFT->Width() + GroupBoxGain->Width() + GroupBoxStart->Width();
  // With the designed heights this is 55 + 21 + 200 = 276. ToolBar3 is not in the sum, so its
  // height comes out of the 200.
  MinTrackHeight = ToolBar1->Height() + StatusBar1->Height() + 200;
  // 17-18. The display libraries.
  if (!Libraries.LoadDisplays()) {
    Abort("display",
          "Файлы LupexE.dll и LupexE1.dll не найдены\nDie Datei ist LupexE.dll/LupexE1.dll nicht gefunden\n"
          "Can not load neither LupexE.dll nor LupexE1.dll");
    return;
  }
  // The window object exists even when its own set-up has failed, so the null test in
  // CreateWindows does not catch this case.
  if (SettingsWindow->failed) {
    // The settings window has told the user and ended the application: nothing further starts.
    abortReason = "settings window";
    Hide();
    return;
  }
  // 19.
  CellsX = 10;
  CellsY = 8;
  SettingsWindow->UpDownXCells->SetPosition(CellsX);
  SettingsWindow->LabelXCells->SetCaption(std::to_string(CellsX));
  SettingsWindow->UpDownYCells->SetPosition(CellsY);
  SettingsWindow->LabelYCells->SetCaption(std::to_string(CellsY));
  // Set before the appearance record below, which takes it twice.
  FontSize = 10;
  // 20-21. The appearance and the pointer cursor of each display object.
  Appearance = LupexAppearance{0x40000000,
                               8,
                               8,
                               10,
                               ColorToRGB(clBtnFace),
                               ColorToRGB(clBtnShadow),
                               ColorToRGB(clBtnFace),
                               ColorToRGB(clBtnText),
                               0x640000,
                               static_cast<INT>(0xC0000000u),
                               "Courier New Cyr",
                               FontSize,
                               FontSize,
                               Handle()};
  ZoomPercent = 50;
  for (ILUPEXE* display : {Libraries.Display, Libraries.Display1}) {
    // Either renderer may be absent, so each is set up only if it was loaded.
    if (display == nullptr) continue;
    display->SetAppearance(&Appearance);
    int zoom = ZoomPercent;
    display->SetParameter(LUPEX_PARAM_SET_ZOOM_PERCENT, &zoom);
    LupexPointerCursor cursor{3, 0x80C080, 0, 0, 0};
    display->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
  }
  // 22. Antialiasing and fading follow the renderers present.
  TBFader->SetEnabled(false);
  // With both renderers the user can switch between them. With Display alone the button is
  // disabled and fading stays off; with Display1 alone the button is disabled in its down position
  // and fading is available at once.
  if (Libraries.Display1 == nullptr) SpdBtnHiQuol->SetEnabled(false);
  if (Libraries.Display == nullptr && Libraries.Display1 != nullptr) {
    SpdBtnHiQuol->SetEnabled(false);
    SpdBtnHiQuol->SetDown(true);
    TBFader->SetEnabled(true);
  }
  // 23. The settings library.
  {
    void* config = nullptr;
    const QorDllInterfaceKey key("QorSimpleConfig", &config);
    // Success takes both a zero result and a filled pointer. Unlike the spectrum library below,
    // this one is required: the steps after it read the configuration through Config.
    if (LibraryClient.GetLibraryInterface(&key) != 0 || config == nullptr) {
      Abort("settings", "Не удалось загрузить библиотеку QorSettings.dll");
      return;
    }
    Config = static_cast<IQorSimpleConfig*>(config);
  }
  // 24. The spectrum library.
  if (Libraries.LoadSpectrum()) {
    SettingsWindow->ComboBoxWindow->Items()->Clear();
    for (const char* w : {"No window", "4 term Blackman-Harris", "7 term Blackman-Harris"})
      SettingsWindow->ComboBoxWindow->Items()->Add(w);
    SettingsWindow->ComboBoxWindow->SetItemIndex(1);
  } else {
    // The start goes on without the spectrum library; the FFT button, the window page and the
    // decibel controls are switched off instead, so the user cannot ask for a spectrum.
    SpeedButtonFFT->SetEnabled(false);
    SettingsWindow->Window->SetTabVisible(false);
    SettingsWindow->UpDownDB->SetEnabled(false);
    SettingsWindow->LabelDB->SetEnabled(false);
  }
  // 25. The drivers that offer acquisition.
  std::vector<std::string> names;
  session_->ListDrivers(&names);
  for (const std::string& name : names)
    if (ProbeDriver(name) == 0) SettingsWindow->ComboBoxDevice->Items()->Add(name);
  const bool anyDriver = SettingsWindow->ComboBoxDevice->Items()->Count() > 0;
  // Only drivers whose probe returned 0 are in the list. With none the user is told and the start
  // still goes on; the call to ComboBoxDeviceChange further down is then left out.
  if (!anyDriver) {
    SettingsWindow->ComboBoxDevice->SetItemIndex(-1);
    Box("Нет ни одного активного устройства АЦП\nEs gibt kein aktive Gerät ADC\nFailed to load any device driver",
        MB_ICONEXCLAMATION);
  } else {
    SettingsWindow->ComboBoxDevice->SetItemIndex(0);
  }
  // 26.
  Threshold = 0;
  SettingsWindow->CheckBoxPack->SetChecked(false);
  SettingsWindow->CBExtStart->SetChecked(false);
  SettingsWindow->CBExtFreq->SetChecked(false);
  SettingsWindow->CheckBoxUseTimer->SetChecked(false);
  SpdBtnSingle->SetDown(false);
  SpectrumFloorDb = -120;
  SettingsWindow->UpDownDB->SetPosition(SpectrumFloorDb);
  ButtonRun->SetKind(bkRetry);
  // The caption has to follow SetKind, because in the VCL choosing a kind also puts in that kind's
  // own caption.
  ButtonRun->SetCaption("Run");
  ButtonRun->SetEnabled(false);
  SettingsWindow->BitBtnLoadCfg->SetEnabled(true);
  // 27. Single instance.
  if (!SingleInstance()) return;
  // 28.
  SettingsWindow->ComboBoxPacketSizeList->SetItemIndex(SettingsWindow->packetSizeIndex);
  SettingsWindow->EditPacketNumber->SetText(std::to_string(SettingsWindow->packetNumber));
  // 29. Paths.
  const StartPaths paths = ReadStartPaths();
  ConfigPath = paths.configPath;
  DataFolder = win32::Utf16ToUtf8(paths.dataFolder);
  // 30. The default automatic-save name.
  {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    SettingsWindow->Edit1->SetText(DefaultAutoSaveName(DataFolder, now.wYear, now.wMonth, now.wDay));
    SettingsWindow->CheckBox6->SetEnabled(true);
  }
  // 31. The language.
  Config->Clear();
  const std::string configFile = win32::Utf16ToUtf8(ConfigPath);
  const std::optional<kept::RefusedFile> refused =
      kept::SetAsideIfRefused(configFile, Config->Load(configFile.c_str()) != 0, ConfigurationSections());
  // Decided once, here, and read by FormClose, which skips writing the configuration when the flag
  // is false. That is what keeps a refused file from being overwritten at the end of the session.
  savesConfiguration_ = kept::SavesAtClose(refused);
  // What a file without any of the program's keys held is not written back.
  if (refused) Config->Clear();
  Language = Config->GetInt("Application", "Language", 0);
  if (Language == 0) SettingsWindow->RadioEnglish->SetChecked(true);
  if (Language == 1) SettingsWindow->RadioRussian->SetChecked(true);
  // 0 is English and 1 is Russian; any other number in the file leaves neither choice ticked.
  if (Language != 0 && Language != 1) {
    SettingsWindow->RadioEnglish->SetChecked(false);
    SettingsWindow->RadioRussian->SetChecked(false);
  }
  RadioLanguage(nullptr);
  if (refused) Box(kept::RefusedFileText(*refused, Language != 1), MB_OK | MB_ICONWARNING);
  // 32. The configured device.
  {
    // Replaces the first driver, chosen above, by the one named in the configuration. A name that
    // is not in the list, such as that of a driver whose probe failed, leaves the earlier choice
    // standing.
    const std::string wanted = Config->GetString("Device", "DeviceName", "");
    TStrings* items = SettingsWindow->ComboBoxDevice->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (items->Strings(i) == wanted) {
        SettingsWindow->ComboBoxDevice->SetItemIndex(i);
        break;
      }
  }
  // 33.
  if (anyDriver) ComboBoxDeviceChange(nullptr);
  // 34.
  ReadConfiguration();
  // 35.
  if (SettingsWindow->ComboBoxBase->ItemIndex() != 0) ConnectDevice(nullptr);
  // 36. The log writer, last.
  DebugWindow->StartWriter();
  // Reached only when no step returned early.
  constructing_ = false;
}

// Makes the secondary windows with this form as their owner and returns false if one the program
// cannot do without is missing. An exception is not reported where it is caught: it leaves
// pointers unset, and the test near the end turns that into a single message.
bool TMainWindowForm::CreateWindows() {
  try {
    DebugWindow = new TDebugWindowForm(this);
    SettingsWindow = new TSettingsWindowForm(this, *this);
  } catch (const std::exception&) {
    SettingsWindow = nullptr;
  }
  // The packet controls follow their check box (unchecked: disabled).
  if (SettingsWindow != nullptr) {
    const bool on = SettingsWindow->CheckBoxUseMult->Checked();
    SettingsWindow->ComboBoxPacketSizeList->SetEnabled(on);
    SettingsWindow->EditPacketNumber->SetEnabled(on);
    SettingsWindow->ButtonPacketNumber->SetEnabled(on);
  }
  try {
    ParamWindow = new TParamForm(this);
    OpenDataWindow = new TOpenDataWindowForm(this);
    FormMarkersWindow = new TFormMarkersWindow(this);
    // The popup keeps a reference to DeviceInfo and no copy, so it goes by whatever the record
    // says at the moment of a click.
    ChannelSelection = new TFormChannelSelection(this, DeviceInfo);
    GainsWindow = new TFormGains(this);
    AboutWindow = new TAboutWindow(this);
  } catch (const std::exception&) {
  }
  if (SettingsWindow != nullptr) {
    SettingsWindow->packetNumber = 1;
    SettingsWindow->packetSizeIndex = 0;
  }
  if (SettingsWindow == nullptr || OpenDataWindow == nullptr || FormMarkersWindow == nullptr) {
    Box("Не хватает памяти\nNot enough memory\nNicht genug Erinnerung", MB_ICONERROR);
    abortReason = "memory";
    // This only queues the quit message. The false result is what makes the constructor stop
    // before it uses the missing windows.
    PostQuitMessage(0);
    return false;
  }
  return true;
}

void TMainWindowForm::ConnectEvents() {
  TSettingsWindowForm* s = SettingsWindow;
  s->ComboBoxDevice->OnChange = vcl::Handler(this, &TMainWindowForm::ComboBoxDeviceChange);
  s->ComboBoxBase->OnChange = vcl::Handler(this, &TMainWindowForm::ConnectDevice);
  s->RadioEnglish->OnClick = vcl::Handler(this, &TMainWindowForm::RadioLanguage);
  s->RadioRussian->OnClick = vcl::Handler(this, &TMainWindowForm::RadioLanguage);
  s->ButtonSetAxis->OnClick = vcl::Handler(this, &TMainWindowForm::SetAxisClick);
  ConnectPlotEvents();
  s->BitBtnShowMrksInfo->OnClick = [this](TObject*) { FormMarkersWindow->Show(); };
  ChannelSelection->onChannelsChanged = [this] { SettingsWindow->RefreshChannelLists(); };
  ChannelSelection->onDeactivated = [this] { spbChannels->SetDown(false); };
  GainsWindow->onHide = [this](TFormGains*) { SpeedButtonGains->SetDown(false); };
  // When OnClick runs, the VCL has already changed Down, so the handler just follows the new
  // state. If the popup loses the focus instead, onDeactivated above raises the button again.
  spbChannels->OnClick = [this](TObject*) {
    if (spbChannels->Down()) ChannelSelection->Show(); else ChannelSelection->Hide();
  };
  ConnectParameterControls();
}

// Notes the reason, tells the user and asks the application to end. Terminate does not stop the
// running code, so the caller has to return straight after this call.
void TMainWindowForm::Abort(const std::string& reason, const std::string& text) {
  abortReason = reason;
  Box(text, MB_ICONERROR);
  Hide();
  Application->Terminate();
}

void TMainWindowForm::ReadVersion() {
  VersionText = appversion::ProgramVersionText(appversion::VersionKind::File);
}

// Returns false only if the user, asked about a running copy from the same folder, chooses not to
// go on. A named mutex shows whether another copy exists and a named mapping tells from which
// folder the first one runs. A copy from a different folder, or one that cannot read the mapping,
// starts without a question.
bool TMainWindowForm::SingleInstance() {
  InstanceMutex = CreateMutexW(nullptr, FALSE, kInstanceMutex);
  // CreateMutexW also succeeds when the mutex already exists, so only the last error tells the two
  // cases apart. It must be read before any other system call can change it.
  const bool existed = InstanceMutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  std::u16string directory;
  if (!GetProgramDirectory(directory)) directory.clear();
  MappingHandle = nullptr;
  if (existed) {
    // Kept in a local and closed below, so MappingHandle stays null in a later copy: only the
    // first copy holds the mapping open for its whole run.
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kInstanceMapping);
    void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
    bool same = false;
    if (view != nullptr) {
      // The first copy's folder, read only within the mapping and only when terminated there.
      const auto* text = static_cast<const char16_t*>(view);
      std::size_t n = 0;
      while (n < kMappingChars && text[n] != u'\0') ++n;
      same = n < kMappingChars && std::u16string(text, n) == directory;
    }
    // The order of the two conditions matters: the question appears only when the folders are the
    // same.
    const bool stop = same && Box(kSingleInstanceQuestion, MB_YESNO | MB_ICONEXCLAMATION) == IDNO;
    if (view != nullptr) UnmapViewOfFile(view);
    if (mapping != nullptr) CloseHandle(mapping);
    if (stop) {
      abortReason = "instance";
      Hide();
      Application->Terminate();
      return false;
    }
    return true;
  }
  // The first copy: its folder for later copies, while it runs.
  MappingHandle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMappingChars * 2, kInstanceMapping);
  if (MappingHandle != nullptr) {
    if (void* view = MapViewOfFile(MappingHandle, FILE_MAP_ALL_ACCESS, 0, 0, 0)) {
      auto* text = static_cast<char16_t*>(view);
      const std::size_t n = std::min<std::size_t>(directory.size(), kMappingChars - 1);
      // A folder too long for the mapping is left out: a later copy then asks nothing.
      if (directory.size() < kMappingChars) std::memcpy(text, directory.data(), n * sizeof(char16_t));
      // A folder of up to 259 units fits with its zero, which for 259 lands in the last place.
      // From 260 units on, nothing is copied and the zero goes to place 0, so later copies read an
      // empty name.
      text[directory.size() < kMappingChars ? n : 0] = u'\0';
      UnmapViewOfFile(view);
    }
  }
  return true;
}

std::uint32_t TMainWindowForm::ProbeDriver(const std::string& name) { return session_->ProbeDriver(name); }

// The constructor registers this for four window messages; anything else passed to it goes on to
// WndProc.
void TMainWindowForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(Message);
      return;
    case WM_TIMER:
      // Every timer message of the window is passed on here, whichever timer sent it; the timer's
      // identifier travels in the message.
      CheckHotPlug(Message);
      return;
    case WM_ACQUISITION_DATA_READY:
      OnDataReady(Message);
      return;
    // The message was posted, so by now the run may have ended or the window may have closed; both
    // are checked before acting. The Run button's handler works as a switch, so calling it during
    // a run ends the run, as FormClose also does.
    case WM_SINGLE_BLOCK_DONE:
      // The single-shot stop, once the paint (and any block handler it ran in) has returned.
      if (Running() && !closed_) {
        SetRunning(true);
        ButtonRunClick(nullptr);
      }
      return;
    default:
      WndProc(Message);
  }
}

void TMainWindowForm::OnGetMinMaxInfo(TMessage& Message) {
  auto* info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
  if (info == nullptr) return;
  // Windows has filled in the structure before sending it, so only the smallest size is replaced
  // and the other limits keep their defaults.
  info->ptMinTrackSize = POINT{MinTrackWidth, MinTrackHeight};
}



void TMainWindowForm::Resizing(TWindowState State) {
  // A maximised or minimised window leaves NormalBounds alone. A window at 100, 50 of 923 x 600
  // that is then maximised keeps {100, 50, 1023, 650} as its normal place.
  if (State != wsNormal) return;
  NormalBounds = RECT{Left(), Top(), Left() + Width(), Top() + Height()};
}

void TMainWindowForm::FormShow(TObject*) {
  // The track bars show no selection range here: nothing to remove.
}

void TMainWindowForm::FormResize(TObject*) {
  Resizing(WindowState());
  LayoutUpperToolBar();
  StatusPanels();
  Invalidate();
}

void TMainWindowForm::StatusPanels() {
  TStatusPanels* panels = StatusBar1->Panels();
  // Panels 1 and 2 get the width of their text plus that of four digits, and panel 0 gets the
  // rest. With texts 40 and 60 wide and an extra of 24, a client width of 923 gives 64, 84 and
  // 775.
  const int extra = StatusBar1->TextWidth("0000");
  const int w1 = StatusBar1->TextWidth(panels->Items(1)->Text()) + extra;
  const int w2 = StatusBar1->TextWidth(panels->Items(2)->Text()) + extra;
  panels->Items(1)->SetWidth(w1);
  panels->Items(2)->SetWidth(w2);
  // The bar spans the form's client area; during a resize the form's width is already the new
  // one while the bar may not have been laid out again yet.
  panels->Items(0)->SetWidth(std::max(0, ClientWidth() - w1 - w2));
}


void TMainWindowForm::ButtonSetupClick(TObject*) {
  SettingsWindow->Show();
  SettingsWindow->BringToFront();
}




void TMainWindowForm::UpdateSaveOptionsFromSettings(bool saveAsReady) {
  SaveAsReady = saveAsReady ? 1 : 0;
  SettingsWindow->toOneFile = SettingsWindow->CheckBox7->Checked() ? 1 : 0;
  if (!saveAsReady) {
    // Switching saving off also ends the file in use. The handle is reset straight after closing,
    // because FormClose tests the same field and would otherwise close it a second time.
    if (SettingsWindow->autoSaveHandle != INVALID_HANDLE_VALUE) CloseHandle(SettingsWindow->autoSaveHandle);
    SettingsWindow->ResetSaveHandle();
  }
}

// Takes the window down once, noting each step in closeSteps. The order follows who uses what: the
// run is stopped before the windows and drivers go, and the log's window goes after the drivers
// that report to it.
void TMainWindowForm::FormClose(TObject*, TCloseAction& Action) {
  // The steps below can let other messages in, for instance while a message box is open, so a
  // second close request may arrive before the first is done. The flag set just after this test
  // keeps the steps from running twice.
  if (closed_) {
    Action = session_->Stopping() ? caHide : caFree;  // freed after the stop (FreeAfterStop)
    return;
  }
  closed_ = true;
  // 1.
  closeSteps.push_back(1);
  DataValid = 0;
  // Repaint draws at once, so the window has been painted with DataValid at 0 before the display
  // objects are released below.
  Repaint();
  // 2.
  closeSteps.push_back(2);
  // Cleared first, so that a non-zero value after a failed write comes from that write. It is
  // copied before snprintf could change it; the bare error code is shown only when errno stayed at
  // zero.
  errno = 0;
  if (!savesConfiguration_) {
    // The refused file stays as it is; the user was told at the start.
  } else if (const std::uint32_t code = WriteConfiguration(); code != 0 && Config != nullptr) {
    // The session's settings are lost: say so, with the file and the reason;
    // to the user too when a person closed the window.
    const int error = errno;
    char codeText[32];
    std::snprintf(codeText, sizeof codeText, "error 0x%X", static_cast<unsigned>(code));
    const std::string reason = error != 0 ? win32::SaveProblemText(error) : std::string(codeText);
    const std::string path = win32::Utf16ToUtf8(ConfigPath);
    std::fprintf(stderr, "Vandrel: the settings were not saved to %s: %s\n", path.c_str(), reason.c_str());
    // A box would wait for an answer, so it is left out when a signal asked for the close or the
    // program runs unattended; the line on stderr is written in either case.
    if (!Application->CloseAskedBySignal() && !kept::Unattended())
      Box(kept::NotSavedText(path, reason, Language != 1), MB_OK | MB_ICONWARNING);
  }
  // 3-4. The display and spectrum objects, then their libraries.
  closeSteps.push_back(3);
  closeSteps.push_back(4);
  Libraries.Release();
  // 5.
  closeSteps.push_back(5);
  DataValid = 0;
  BlockLength = 0;
  SampleBuffer.SetLength(0);
  // The handle lives in the settings window, so it has to be closed before step 8 deletes that
  // window. After a broken-off start the window may be null.
  if (SettingsWindow != nullptr && SettingsWindow->autoSaveHandle != INVALID_HANDLE_VALUE) {
    CloseHandle(SettingsWindow->autoSaveHandle);
    SettingsWindow->ResetSaveHandle();
  }
  // 6.
  closeSteps.push_back(6);
  // The lamp timer is the window's own (its identifier is kLampTimerId).
  if (LampTimer != 0) KillTimer(Handle(), kLampTimerId);
  LampTimer = 0;
  // Called without a test, since KillTimer simply fails when there is no such timer.
  KillTimer(Handle(), kHotPlugTimerId);
  HotPlugTimer = 0;
  // 7.
  closeSteps.push_back(7);
  // A run still going is ended here, while the settings window, the driver and the log all still
  // exist. This stop may handle messages of its own, which is why step 13 asks whether it is still
  // under way.
  if (CurrentDevice != nullptr && Running()) ButtonRunClick(nullptr);
  // 8.
  closeSteps.push_back(8);
  // Deleted here instead of being left to the owner, so they are gone before the drivers and
  // libraries are unloaded. The VCL takes a deleted component off its owner's list, and the null
  // pointers let other code see that the window has gone.
  delete SettingsWindow;
  SettingsWindow = nullptr;
  delete ParamWindow;
  ParamWindow = nullptr;
  delete OpenDataWindow;
  OpenDataWindow = nullptr;
  delete FormMarkersWindow;
  FormMarkersWindow = nullptr;
  // 9.
  closeSteps.push_back(9);
  // When the last copy holding these objects closes them, Windows drops their names, and the next
  // copy started counts as the first one.
  if (InstanceMutex != nullptr) CloseHandle(InstanceMutex);
  InstanceMutex = nullptr;
  if (MappingHandle != nullptr) CloseHandle(MappingHandle);
  MappingHandle = nullptr;
  // 10.
  closeSteps.push_back(10);
  UnloadDrivers();
  // 11.
  closeSteps.push_back(11);
  // The drivers report to the log inside this window, so it can go only after they have been
  // unloaded. Deleting it also stops the writer thread.
  delete DebugWindow;
  DebugWindow = nullptr;
  // 12.
  closeSteps.push_back(12);
  LibraryClient.FreeAll();
  // The settings object belongs to the library just freed, so it is not deleted here; the pointer
  // is only cleared.
  Config = nullptr;
  // 13.
  closeSteps.push_back(13);
  if (session_->Stopping()) {
    // A stop under way handled this close in its message rounds and still runs in this window:
    // the window is freed once that stop has ended.
    Action = caHide;
    FreeAfterStop();
    return;
  }
  Action = caFree;
}

// Posts a check to the window and posts it again for as long as the stop is running. Because each
// check is a message of its own, Release is called only after the stop has returned, never from
// inside it.
void TMainWindowForm::FreeAfterStop() {
  PostWindowCall(Handle(), [this] {
    if (session_->Stopping())
      FreeAfterStop();
    else
      Release();
  });
}

TMainWindowForm::~TMainWindowForm() {
  // An aborted start or a window freed without its close: what the close would have released.
  if (!closed_) {
    Libraries.Release();
    if (InstanceMutex != nullptr) CloseHandle(InstanceMutex);
    if (MappingHandle != nullptr) CloseHandle(MappingHandle);
    InstanceMutex = MappingHandle = nullptr;
  }
  // The windows before the loaders whose objects they may hold; the debug window forgets the
  // board first, and the session tells this window nothing more.
  if (DebugWindow != nullptr) DebugWindow->DropDevice();
  // Listener and handle are both cleared before any member goes, so the acquisition thread, which
  // outlives the window, has nothing left to call or post to.
  session_->SetListener(nullptr);
  dataReadyWindow->store(nullptr);
  // Cleared before the component itself is destroyed, so that code running during the destruction
  // finds null instead of a dying window.
  SettingsWindow = nullptr;
  // Called explicitly because the base class would free the owned windows only after this body,
  // when the drivers and libraries below are already unloaded.
  DestroyComponents();
  session_->UnloadDrivers();
  LibraryClient.FreeAll();
  // Only the window that is still registered clears the global pointer; if another has taken its
  // place, the pointer stays.
  if (MainWindowForm == this) MainWindowForm = nullptr;
  // The acquisition thread lives on until the process ends (EndAcquisitionThreads).
}

}  // namespace vandrel
