/*
 * Builds the About window and fills it in two steps. The constructor creates the controls with
 * provisional captions and finds the help folder; SetContents then writes the captions in the
 * chosen language and the board's lines, and ShowCapabilities fills the feature list. SetContents
 * has to come first, because it stores the language that ShowCapabilities and the help message
 * use. The remaining handlers serve the help button, the link's appearance and the row colours.
 */
#include "apps/workstation/forms/AboutWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "apps/workstation/logic/WorkstationPaths.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormBuilder.h"
#include "platform/win32/WinShell.h"
#include "platform/win32/WinString.h"

namespace vandrel {

namespace {

// The maker's notice (followed by the year of the build) and address.
constexpr const char* kMakerNotice[2] = {"(c) JSC Kelmar-Osten, 2002-", "(c) ЗАО \"Кельмар-Остен\", 2002-"};
constexpr const char* kMakerAddress = "www.kelmar-osten.example";
constexpr const char* kSdkVersion = "2.0";

// The texts of SetContents: English, Russian.
struct AboutTexts {
  const char* caption;
  const char* version;
  const char* close;
  const char* help;
  const char* features;
  const char* library;
  const char* versionPart;
  const char* baseLibrary;
  const char* path;
  const char* unknown;
  const char* helpMissing;
};
constexpr AboutTexts kTexts[2] = {
    {"About Vandrel NX", "Version ", "Close", "Help", "Device features:", "Library: ", ", version ", "Base library: ",
     "Path to file: ", "Unknown", "Help file not found:"},
    {"О программе Vandrel NX", "Версия ", "Закрыть", "Справка", "Особенности устройства:", "Библиотека: ",
     ", версия ", "Базовая библиотека: ", "Путь к файлу: ", "Неизвестно", "Файл справки не найден:"}};

// Every value other than 1 selects English, so the index stays within the table.
const AboutTexts& Texts(int language) { return kTexts[language == 1 ? 1 : 0]; }

std::string Narrow(const std::u16string& text) { return win32::Utf16ToUtf8(text); }

// Takes the last four characters of the compile date. The year is that of this file's own
// compilation and changes only when the file is compiled again.
std::string BuildYear() {
  const char* date = __DATE__;  // "Mmm dd yyyy"
  return std::strlen(date) >= 4 ? std::string(date + std::strlen(date) - 4) : std::string();
}

}  // namespace

TAboutWindow::TAboutWindow(TComponent* AOwner) : TForm(AOwner) {
  SetName("AboutWindow");
  SetCaption("About Vandrel");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(425);
  SetClientHeight(393);

  Image1 = vcl::Make<TImage>(this, this, "Image1", {12, 12, 48, 48});
  Image2 = vcl::Make<TImage>(this, this, "Image2", {365, 12, 48, 48});
  DrawIcon(Image1);
  DrawIcon(Image2);
  // The shadow is created first and sits 6 pixels right of and 5 below the name, so that Label1 is
  // painted over it. Both are transparent; otherwise the background of the upper label would cover
  // the shadow.
  Label2 = vcl::Make<TLabel>(this, this, "Label2", {76, 17}, "Vandrel NX");
  Label1 = vcl::Make<TLabel>(this, this, "Label1", {70, 12}, "Vandrel NX");
  for (TLabel* name : {Label2, Label1}) {
    name->Font()->SetHeight(-32);
    name->Font()->SetStyle(TFontStyles{fsBold});
    name->SetTransparent(true);
  }
  Label2->Font()->SetColor(clGrayText);
  Label1->Font()->SetColor(clBtnText);
  LabelVersion = vcl::Make<TLabel>(this, this, "LabelVersion", {72, 58}, "Version");
  LabelCopyright = vcl::Make<TLabel>(this, this, "LabelCopyright", {72, 76}, kMakerNotice[0]);
  LabelHttp = vcl::Make<TLabel>(this, this, "LabelHttp", {72, 94}, kMakerAddress);
  LabelHttp->Font()->SetColor(clBlue);
  LabelHttp->OnMouseEnter = vcl::Handler(this, &TAboutWindow::LinkMouseEnter);
  LabelHttp->OnMouseLeave = vcl::Handler(this, &TAboutWindow::LinkMouseLeave);
  LabelHttp->OnClick = vcl::Handler(this, &TAboutWindow::LabelHttpClick);
  Bevel1 = vcl::Make<TBevel>(this, this, "Bevel1", {8, 116, 409, 4});
  Bevel1->SetShape(bsTopLine);
  // A long board name takes a second line.
  lblDevice = vcl::Make<TLabel>(this, this, "lblDevice", {12, 124}, "Device");
  // With automatic sizing off the label keeps its 401 by 32 box, which ends at 156, just above the
  // library line at 158.
  lblDevice->SetAutoSize(false);
  lblDevice->SetWordWrap(true);
  lblDevice->SetBounds(12, 124, 401, 32);
  lblLibrary = vcl::Make<TLabel>(this, this, "lblLibrary", {12, 158}, "Library");
  lblCoreLib = vcl::Make<TLabel>(this, this, "lblCoreLib", {12, 176}, "Base library");
  // The two library lines show file names only; SetContents puts the full paths into their hints.
  lblLibrary->SetShowHint(true);
  lblCoreLib->SetShowHint(true);
  lblCAPSList = vcl::Make<TLabel>(this, this, "lblCAPSList", {12, 196}, "Device features:");
  lwCAPS = vcl::Make<TListView>(this, this, "lwCAPS", {8, 214, 409, 136});
  lwCAPS->SetViewStyle(vsReport);
  lwCAPS->SetReadOnly(true);
  lwCAPS->SetRowSelect(true);
  lwCAPS->SetShowColumnHeaders(false);
  lwCAPS->OnCustomDrawItem = vcl::Handler(this, &TAboutWindow::lwCAPSAdvancedCustomDrawItem);
  Button1 = vcl::Make<TButton>(this, this, "Button1", {258, 358, 75, 25}, "Ok");
  Button1->SetDefault(true);
  // In a modal window the result alone closes it, so the button needs no click handler.
  Button1->SetModalResult(mrOk);
  ButtonHelp = vcl::Make<TButton>(this, this, "ButtonHelp", {341, 358, 75, 25}, "Help");
  // Starts hidden; SetContents changes its caption but not its visibility.
  ButtonHelp->SetVisible(false);
  ButtonHelp->OnClick = vcl::Handler(this, &TAboutWindow::ButtonHelpClick);

  buildYearText = BuildYear();
  shownLanguage = 0;
  std::u16string folder;
  // On failure the folder stays empty, and ButtonHelpClick then reports the help file as missing.
  if (GetProgramDirectory(folder)) helpFolder = Narrow(folder);
}

// Draws the picture in code: a dark box with a grey frame and a green sine trace. Without a canvas
// the image stays blank.
void TAboutWindow::DrawIcon(TImage* image) {
  TCanvas* canvas = image->Canvas();
  if (canvas == nullptr) return;
  const int w = image->Width();
  const int h = image->Height();
  canvas->Brush()->Color = 0x402000;
  canvas->Pen()->Color = 0x808080;
  canvas->Rectangle(0, 0, w, h);
  std::vector<POINT> trace;
  for (int x = 3; x <= w - 3; ++x) {
    // The phase covers 4 pi, two full periods, between margins of 3 pixels: at width 48, x runs
    // from 3 to 45. The sine is subtracted because canvas Y grows downwards; at height 48 the
    // trace stays between 8 and 40.
    const double phase = (x - 3) * 4.0 * M_PI / (w - 6);
    trace.push_back({x, static_cast<LONG>(std::lround(h / 2.0 - h / 3.0 * std::sin(phase)))});
  }
  canvas->Pen()->Color = 0x40FF40;
  canvas->Pen()->Width = 2;
  canvas->Polyline(trace.data(), static_cast<int>(trace.size()));
}

// Can be called again to change the language or the board. With a null `device` the captions
// change but the board and library lines keep their earlier text.
void TAboutWindow::SetContents(int language, const std::string& version, const DeviceInformation* device) {
  shownLanguage = language;
  const AboutTexts& t = Texts(language);
  SetCaption(t.caption);
  LabelVersion->SetCaption(std::string(t.version) + version + " [SDK " + kSdkVersion + "]");
  // The notice ends in "2002-", and the build year completes the range.
  LabelCopyright->SetCaption(std::string(kMakerNotice[language == 1 ? 1 : 0]) + buildYearText);
  Button1->SetCaption(t.close);
  ButtonHelp->SetCaption(t.help);
  lblCAPSList->SetCaption(t.features);
  if (device == nullptr) return;
  lblDevice->SetCaption(Narrow(device->deviceName) + ", №" + std::to_string(device->serialNumber));
  // A driver library without a file name is shown as unknown, while a core library without one
  // leaves its line empty. Both cases clear the hint, so that no path from an earlier board
  // remains.
  if (!device->libraryFileName.empty()) {
    const std::string libraryVersion = device->libraryVersion.empty() ? t.unknown : Narrow(device->libraryVersion);
    lblLibrary->SetCaption(t.library + Narrow(device->libraryFileName) + t.versionPart + libraryVersion);
    lblLibrary->SetHint(t.path + Narrow(device->libraryPath));
  } else {
    lblLibrary->SetCaption(std::string(t.library) + t.unknown);
    lblLibrary->SetHint("");
  }
  if (!device->coreLibraryFileName.empty()) {
    const std::string coreVersion = device->coreLibraryVersion.empty() ? t.unknown : Narrow(device->coreLibraryVersion);
    lblCoreLib->SetCaption(t.baseLibrary + Narrow(device->coreLibraryFileName) + t.versionPart + coreVersion);
    lblCoreLib->SetHint(t.path + Narrow(device->coreLibraryPath));
  } else {
    lblCoreLib->SetCaption("");
    lblCoreLib->SetHint("");
  }
}

// Replaces the whole list; without codes it ends up empty. The texts are collected before the
// column is made because its width depends on the longest: one of 400 pixels gives a column of
// 416.
void TAboutWindow::ShowCapabilities(const QorBufferTypeU32& codes) {
  // One column of 380 pixels, wider when a text needs it (the list then
  // scrolls sideways instead of cutting the text).
  std::vector<std::string> texts;
  int width = 380;
  for (std::uint32_t i = 0; i < codes.Length(); ++i) {
    texts.push_back(Narrow(GetCapsText(codes[i], shownLanguage == 1 ? 1 : 0)));
    width = std::max(width, lwCAPS->Canvas()->TextWidth(texts.back()) + 16);
  }
  lwCAPS->Columns()->Clear();
  lwCAPS->Columns()->Add()->SetWidth(width);
  lwCAPS->Items()->Clear();
  // Holds back repainting while the rows are added; it needs the matching EndUpdate.
  lwCAPS->Items()->BeginUpdate();
  for (const std::string& text : texts) lwCAPS->Items()->Add()->SetCaption(text);
  lwCAPS->Items()->EndUpdate();
}

// The help file beside the program, opened by the desktop's handler with its
// full name (never through a shell or a search path); a missing file is said.
void TAboutWindow::ButtonHelpClick(TObject*) {
  const std::string path = helpFolder + kHelpFileName;
  std::error_code error;
  // An empty folder is tested first, since the bare file name would be looked up in the current
  // directory. The overload with an error code returns false instead of throwing when the path
  // cannot be examined.
  if (helpFolder.empty() || !std::filesystem::is_regular_file(path, error)) {
    Application->MessageBox(std::string(Texts(shownLanguage).helpMissing) + "\n" + path, "Vandrel NX",
                            MB_ICONINFORMATION);
    return;
  }
  win32::OpenWithDesktop(path);
}

// Underline and hand cursor mark the address as a link; LinkMouseLeave has to undo both.
void TAboutWindow::LinkMouseEnter(TObject*) {
  LabelHttp->Font()->SetStyle(TFontStyles{fsUnderline});
  LabelHttp->SetCursor(crHandPoint);
}

void TAboutWindow::LinkMouseLeave(TObject*) {
  LabelHttp->Font()->SetStyle(TFontStyles{});
  LabelHttp->SetCursor(crDefault);
}

void TAboutWindow::LabelHttpClick(TObject*) {}

// Only the background is chosen here: rows 1, 3, 5 and so on get the odd-row colour, the others
// the list's own. DefaultDraw stays true so that the list still draws the text itself.
void TAboutWindow::lwCAPSAdvancedCustomDrawItem(TListView* Sender, TListItem* Item, TCustomDrawState, bool& DefaultDraw) {
  Sender->Canvas()->Brush()->Color = Item->Index() % 2 == 1 ? kAboutOddRowColour : Sender->Color();
  DefaultDraw = true;
}

}  // namespace vandrel
