/*
 * Builds the About window in its constructor: a drawn logo, the product name, the version, the
 * maker and four rows of caption and link. A click on a link goes through the label's OnClick
 * lambda to one of two handlers, which read the address back from the clicked label's caption and
 * pass it to the opener. The caption is therefore both what the user sees and what is opened. The
 * opener is the caller's function or, when that is empty, the desktop's handler.
 */
#include "apps/recorder/forms/AboutForm.h"

#include <cmath>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "apps/common/version/ProgramVersion.h"
#include "platform/win32/WinShell.h"

namespace strommel {

using languages::GetLanguageString;

namespace {

// The maker's addresses.
constexpr const char* kSite = "https://www.kelmar-osten.example/";
constexpr const char* kSoftware = "https://www.kelmar-osten.example/software/";
constexpr const char* kSupport = "support@kelmar-osten.example";
constexpr const char* kGeneral = "info@kelmar-osten.example";

// The form is the owner, which frees the label as in VCL, while the parent is the control it is
// drawn in. Callers keep a plain pointer and delete nothing.
TLabel* AddLabel(TForm* form, TWinControl* parent, const char* name, int left, int top, const std::string& caption) {
  auto* label = new TLabel(form);
  label->SetName(name);
  label->SetParent(parent);
  label->SetLeft(left);
  label->SetTop(top);
  label->SetCaption(caption);
  return label;
}

// The desktop's handler of a document or an address.
bool OpenWithDesktop(const std::string& target) {
  // ShellExecute returns a number dressed as a handle: above 32 means success, 32 and below are
  // error codes.
  return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) >
         32;
}

}  // namespace

// Inside the constructor `opener` names the parameter, which has already been moved from. The
// click handlers use the member of the same name.
T_AboutForm::T_AboutForm(TComponent* AOwner, DocumentOpener opener, std::function<std::string()> programPath)
    : TForm(AOwner), opener(opener ? std::move(opener) : DocumentOpener(OpenWithDesktop)) {
  SetName("AboutForm");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{});
  SetPosition(poScreenCenter);
  SetClientWidth(460);
  SetClientHeight(262);
  SetCaption(GetLanguageString(kTextAboutCaption));

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBounds(12, 12, 84, 84);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetCaption("");
  Image2 = new TImage(this);
  Image2->SetName("Image2");
  Image2->SetParent(Panel1);
  Image2->SetBounds(2, 2, 80, 80);
  // Must follow SetBounds, because the drawing is scaled to the image's width and height.
  DrawLogo();

  Strommel2Label = AddLabel(this, this, "Strommel2Label", 112, 14, "StrommelNX");
  Strommel2Label->Font()->SetSize(16);
  Strommel2Label->Font()->SetStyle(TFontStyles{fsBold});

  if (!programPath) programPath = appversion::ProgramFilePath;
  versionText = appversion::VersionTextCache(appversion::VersionKind::File, programPath).Get();
  LabelVersion = AddLabel(this, this, "LabelVersion", 112, 48, GetLanguageString(kTextVersion) + " " + versionText);
  ZAO_KELOST = AddLabel(this, this, "ZAO_KELOST", 112, 72, GetLanguageString(kTextMaker));

  // A row holds the addresses of the two label members, so the loop below both creates the labels
  // and fills in the members.
  struct Link {
    TLabel** caption;
    const char* captionName;
    int captionId;
    TLabel** link;
    const char* linkName;
    const char* target;
    bool mail;
  } links[] = {
      {&SiteLabel, "SiteLabel", kTextSite, &Label1, "Label1", kSite, false},
      {&LastSoftLabel, "LastSoftLabel", kTextLastSoft, &Label17, "Label17", kSoftware, false},
      {&ProgramSupportLabel, "ProgramSupportLabel", kTextProgramSupport, &Label21, "Label21", kSupport, true},
      {&OnCommonQuestion, "OnCommonQuestion", kTextCommonQuestion, &Label24, "Label24", kGeneral, true},
  };
  int top = 112;
  for (const Link& link : links) {
    *link.caption = AddLabel(this, this, link.captionName, 12, top, GetLanguageString(link.captionId));
    TLabel* target = AddLabel(this, this, link.linkName, 176, top, link.target);
    target->Font()->SetColor(clBlue);
    target->SetCursor(crHandPoint);
    // `mail` is captured by value because the table and the loop's reference are gone by the time
    // of a click.
    target->OnClick = [this, mail = link.mail](TObject* sender) {
      if (mail) {
        Label21Click(sender);
      } else {
        Label1Click(sender);
      }
    };
    *link.link = target;
    // The rows stand at 112, 138, 164 and 190, above the button at 222.
    top += 26;
  }

  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetBounds(192, 222, 76, 28);
  Button1->SetCaption("OK");
  Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
}

T_AboutForm::~T_AboutForm() = default;

void T_AboutForm::Button1Click(TObject*) { SetModalResult(mrOk); }

void T_AboutForm::Label1Click(TObject* Sender) {
  auto* label = dynamic_cast<TLabel*>(Sender);
  if (label != nullptr && opener) opener(label->Caption());
}

void T_AboutForm::Label21Click(TObject* Sender) {
  auto* label = dynamic_cast<TLabel*>(Sender);
  if (label != nullptr && opener) opener("mailto:" + label->Caption());
}

// The maker's mark: a trace over a grid on a dark blue field.
void T_AboutForm::DrawLogo() {
  TCanvas* canvas = Image2->Canvas();
  if (canvas == nullptr) return;
  const int w = Image2->Width();
  const int h = Image2->Height();
  canvas->Brush()->Color = 0x6E2A10;
  canvas->Pen()->Color = 0x6E2A10;
  canvas->Rectangle(0, 0, w, h);
  canvas->Pen()->Color = 0x9A5A3A;
  // For a width of 80 the lines stand at 10, 30, 50 and 70. The image must be at least 4 pixels
  // wide, or the step would be 0 and the loop would not end.
  for (int x = w / 8; x < w; x += w / 4) {
    canvas->MoveTo(x, 4);
    canvas->LineTo(x, h - 4);
  }
  for (int y = h / 8; y < h; y += h / 4) {
    canvas->MoveTo(4, y);
    canvas->LineTo(w - 4, y);
  }
  std::vector<POINT> trace;
  for (int x = 6; x <= w - 6; ++x) {
    // The phase runs from 0 to 4 pi between the 6-pixel margins, which is two full waves.
    const double phase = (x - 6) * 2.0 * 3.14159265358979 / (w - 12) * 2.0;
    // Minus, because y grows downwards. The decay brings the swing at the right edge of an
    // 80-pixel image to exp(-68/80), about 0.43 of the start.
    const double y = h / 2.0 - (h / 3.0) * std::sin(phase) * std::exp(-(x - 6) / static_cast<double>(w));
    trace.push_back({x, static_cast<LONG>(std::lround(y))});
  }
  canvas->Pen()->Color = 0x80FF80;
  canvas->Pen()->Width = 2;
  canvas->Polyline(trace.data(), static_cast<int>(trace.size()));
}

}  // namespace strommel
