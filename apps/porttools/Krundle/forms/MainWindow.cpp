/*
 * Builds a window for reading and writing the registers of a board and links it to a BoardSession.
 * The constructor creates the controls in code, attaches their handlers and locks the two
 * operation panels; the first show loads the driver and fills the list of base addresses. A
 * successful connection unlocks the panels. Clicks on the coloured labels then set portIndex and
 * operation, which the operation button hands to the session together with the typed value.
 * Failures of loading, connecting and performing all go through ShowError.
 */
#include "apps/porttools/Krundle/forms/MainWindow.h"

#include <vector>

#include "apps/porttools/Krundle/logic/KrundleTexts.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormBuilder.h"
#include "platform/win32/WinLocale.h"

namespace krundle {
namespace {

using vcl::Make;

// A label that is clicked to choose what its Tag names: a block of colour.
TLabel* MakeChoice(TForm* owner, TWinControl* parent, const std::string& name, vcl::TBounds bounds,
                   const std::string& caption, int tag) {
  // A label with AutoSize on fits itself to its text, so that is switched off first and the bounds
  // are set again to keep the full block.
  auto* label = Make<TLabel>(owner, parent, name, bounds);
  label->SetAutoSize(false);
  label->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
  // A transparent label would not paint the colour that Choose gives it.
  label->SetTransparent(false);
  label->SetLayout(tlCenter);
  label->SetCaption(" " + caption);
  label->SetTag(tag);
  return label;
}

}  // namespace

// The parameter hides the member of the same name and is empty once moved from, so the body has to
// write this->session.
TMainFormUI::TMainFormUI(TComponent* AOwner, std::unique_ptr<BoardSession> session)
    : TForm(AOwner), session(std::move(session)) {
  SetName("MainFormUI");
  SetCaption(kModelName);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(460);
  // The panels end at 322, which leaves 24 pixels at the bottom for the status bar.
  SetClientHeight(346);

  Panel1 = Make<TPanel>(this, this, "Panel1", {0, 0, 460, 40}, "ТРБ-16X");
  Panel1->SetAlign(alTop);
  Panel1->SetColor(clNavy);
  Panel1->Font()->SetColor(clWhite);
  Panel1->Font()->SetSize(14);
  Panel1->Font()->SetStyle(TFontStyles{fsBold});

  panelBase = Make<TPanel>(this, this, "panelBase", {0, 42, 460, 42});
  labelBase = Make<TLabel>(this, panelBase, "labelBase", {10, 13, 100, 18}, "Базовый адрес");
  comboBaseAddress = Make<TComboBox>(this, panelBase, "comboBaseAddress", {120, 9, 100, 24});
  comboBaseAddress->SetStyle(csDropDownList);
  // Stand-by entries until the driver reports its own addresses; they stay in the list if its
  // library cannot be loaded.
  for (int i = 1; i <= 10; ++i) comboBaseAddress->Items()->Add(std::to_string(i));
  btnConnect = Make<TButton>(this, panelBase, "btnConnect", {300, 7, 150, 28}, "Подключить");
  btnConnect->Font()->SetColor(clRed);

  panelSettings = Make<TPanel>(this, this, "panelSettings", {0, 86, 460, 186});
  labelGroup1 = Make<TLabel>(this, panelSettings, "labelGroup1", {10, 6, 200, 18}, "Группа 1");
  labelGroup2 = Make<TLabel>(this, panelSettings, "labelGroup2", {240, 6, 200, 18}, "Группа 2");
  for (TLabel* heading : {labelGroup1, labelGroup2}) heading->Font()->SetStyle(TFontStyles{fsBold});
  const char* const ports[4] = {"порт \xD0\x90", "порт \xD0\x92", "порт \xD0\xA1", "Управляющий регистр"};
  // Pointers to the members, so that one loop can create and assign both groups. The order must
  // match the captions and names beside them.
  TLabel** group1[4] = {&ctrlPortA, &ctrlPortB, &ctrlPortC, &ctrlControl};
  TLabel** group2[4] = {&ctrlPortA1, &ctrlPortB1, &ctrlPortC1, &ctrlControl1};
  const char* const names1[4] = {"ctrlPortA", "ctrlPortB", "ctrlPortC", "ctrlControl"};
  const char* const names2[4] = {"ctrlPortA1", "ctrlPortB1", "ctrlPortC1", "ctrlControl1"};
  // The tag becomes the register index: 0 to 3 for group 1 and 4 to 7 for group 2. For i = 2 the
  // second group gets tag 6 at height 76.
  for (int i = 0; i < 4; ++i) {
    *group1[i] = MakeChoice(this, panelSettings, names1[i], {10, 28 + i * 24, 210, 22}, ports[i], i);
    *group2[i] = MakeChoice(this, panelSettings, names2[i], {240, 28 + i * 24, 210, 22}, ports[i], 4 + i);
  }
  // The tags 0 and 1 are the values of operation; SpeedButton1Click takes 1 as writing.
  ctrlRead = MakeChoice(this, panelSettings, "ctrlRead", {10, 128, 210, 22}, "ЧТЕНИЕ", 0);
  ctrlWrite = MakeChoice(this, panelSettings, "ctrlWrite", {240, 128, 210, 22}, "ЗАПИСЬ", 1);
  panelInfo = Make<TPanel>(this, panelSettings, "panelInfo", {10, 156, 440, 24}, "порт А группы 1 на запись");
  panelInfo->SetBevelOuter(bvLowered);

  panelOp = Make<TPanel>(this, this, "panelOp", {0, 274, 460, 48});
  labelValue = Make<TLabel>(this, panelOp, "labelValue", {10, 15, 70, 18}, "Значение");
  textValue = Make<TEdit>(this, panelOp, "textValue", {82, 11, 100, 24}, "0");
  radioHex = Make<TRadioButton>(this, panelOp, "radioHex", {192, 13, 52, 20}, "Hex");
  radioHex->SetTag(0);
  radioDec = Make<TRadioButton>(this, panelOp, "radioDec", {246, 13, 52, 20}, "Dec");
  radioDec->SetTag(1);
  // Set before the handlers are attached, so RadioClick cannot run while the window is being
  // built.
  radioDec->SetChecked(true);
  SpeedButton1 = Make<TSpeedButton>(this, panelOp, "SpeedButton1", {300, 9, 150, 28}, "Выполнить операцию");

  // The form owns the status bar and frees it with its other components.
  statusBar = new TStatusBar(this);
  statusBar->SetName("statusBar");
  statusBar->SetParent(this);
  statusBar->SetSimplePanel(true);

  OnShow = vcl::Handler(this, &TMainFormUI::FormShow);
  OnClose = vcl::Handler(this, &TMainFormUI::FormClose);
  btnConnect->OnClick = vcl::Handler(this, &TMainFormUI::btnConnectClick);
  for (int port = 0; port < kRegisters; ++port)
    PortLabel(port)->OnClick = vcl::Handler(this, &TMainFormUI::PortLabelClick);
  for (TLabel* label : {ctrlRead, ctrlWrite}) label->OnClick = vcl::Handler(this, &TMainFormUI::OperationLabelClick);
  SpeedButton1->OnClick = vcl::Handler(this, &TMainFormUI::SpeedButton1Click);
  for (TRadioButton* radio : {radioHex, radioDec}) radio->OnClick = vcl::Handler(this, &TMainFormUI::RadioClick);

  // Window created: the first base address, register 0 and reading chosen,
  // no driver loaded; both panels wait for a connection.
  comboBaseAddress->SetItemIndex(0);
  // Called as if clicked, so that the colours, portIndex, operation and the text of panelInfo
  // agree from the start.
  PortLabelClick(ctrlPortA);
  OperationLabelClick(ctrlRead);
  this->session->Unload();
  SetPanels(false);
}

TMainFormUI::~TMainFormUI() = default;

// Gives the label for a register index, or null outside the range. The order here has to match the
// tags set in the constructor.
TLabel* TMainFormUI::PortLabel(int port) const {
  TLabel* const labels[kRegisters] = {ctrlPortA, ctrlPortB, ctrlPortC, ctrlControl,
                                      ctrlPortA1, ctrlPortB1, ctrlPortC1, ctrlControl1};
  return port >= 0 && port < kRegisters ? labels[port] : nullptr;
}

// Controls on a disabled panel take no clicks, which is why the register and operation handlers do
// not ask whether a connection exists.
void TMainFormUI::SetPanels(bool enabled) {
  panelSettings->SetEnabled(enabled);
  panelOp->SetEnabled(enabled);
}

void TMainFormUI::ShowError(const Failure& failure) {
  MessageBox(Handle(), ErrorText(failure).c_str(), "Ошибка", MB_OK | MB_ICONERROR);
  statusBar->SetSimpleText("Ошибка");
}

// Has three outcomes: if the library does not load, the old address list stays; after another
// failure the list is left empty; on success it holds the reported addresses with the first one
// selected.
void TMainFormUI::LoadDriver() {
  std::vector<std::uint32_t> bases;
  const std::optional<Failure> failure = session->Load(&bases);
  if (failure && failure->stage == Stage::LoadLibrary) {
    ShowError(*failure);
    return;
  }
  comboBaseAddress->Items()->Clear();
  if (failure) {
    ShowError(*failure);
    return;
  }
  for (std::uint32_t base : bases) comboBaseAddress->Items()->Add(std::to_string(base));
  // With no addresses reported, nothing is selected and a later connection falls back to base 1.
  if (!bases.empty()) comboBaseAddress->SetItemIndex(0);
}

void TMainFormUI::FormShow(TObject*) {
  // The driver is loaded when the window is first shown.
  if (shown) return;
  shown = true;
  LoadDriver();
}

void TMainFormUI::FormClose(TObject*, TCloseAction&) { session->Unload(); }

// One button for both directions: connected tells which one the click means, and caption and
// colour follow it.
void TMainFormUI::btnConnectClick(TObject*) {
  // Tries again after a failed start. LoadDriver has already reported a failure, so the next line
  // returns silently.
  if (!session->HasDevice()) LoadDriver();
  if (!session->HasDevice()) return;
  if (connected) {
    // The device stays connected; the next connection connects it again.
    SetPanels(false);
    comboBaseAddress->SetEnabled(true);
    btnConnect->SetCaption("Подключить");
    btnConnect->Font()->SetColor(clRed);
    connected = false;
    return;
  }
  // An empty or unreadable choice counts as address 1.
  const auto base = static_cast<std::uint32_t>(win32::StrToIntDef(comboBaseAddress->Text(), 1));
  std::string caption;
  // On failure nothing in the window changes, so the button still offers to connect.
  if (const std::optional<Failure> failure = session->Connect(base, &caption)) {
    ShowError(*failure);
    return;
  }
  SetCaption(caption);
  SetPanels(true);
  // Locked while connected, so the address on display stays the one in use.
  comboBaseAddress->SetEnabled(false);
  btnConnect->SetCaption("Отключить");
  btnConnect->Font()->SetColor(clGreen);
  connected = true;
}

// Lights the chosen label and resets the rest of its group, so exactly one is lit as long as the
// chosen label belongs to the group.
void TMainFormUI::Choose(TLabel* chosen, TLabel* const* group, int count) {
  for (int i = 0; i < count; ++i) {
    const bool on = group[i] == chosen;
    group[i]->SetColor(on ? clNavy : clBtnFace);
    group[i]->Font()->SetColor(on ? clWhite : clWindowText);
  }
}

void TMainFormUI::ShowInfo() { panelInfo->SetCaption(RegisterName(portIndex) + OperationSuffix(operation)); }

void TMainFormUI::PortLabelClick(TObject* Sender) {
  auto* label = dynamic_cast<TLabel*>(Sender);
  if (label == nullptr) return;
  TLabel* const labels[kRegisters] = {ctrlPortA, ctrlPortB, ctrlPortC, ctrlControl,
                                      ctrlPortA1, ctrlPortB1, ctrlPortC1, ctrlControl1};
  // Both groups form one choice of a single register, so picking one in group 2 also clears group
  // 1.
  Choose(label, labels, kRegisters);
  portIndex = static_cast<int>(label->Tag());
  ShowInfo();
}

void TMainFormUI::OperationLabelClick(TObject* Sender) {
  auto* label = dynamic_cast<TLabel*>(Sender);
  if (label == nullptr) return;
  TLabel* const labels[2] = {ctrlRead, ctrlWrite};
  Choose(label, labels, 2);
  operation = static_cast<int>(label->Tag());
  ShowInfo();
}

// The value goes both ways: it carries the typed number into a write and brings the register's
// content back from a read. Text that is not a number is written as 0.
void TMainFormUI::SpeedButton1Click(TObject*) {
  if (!session->HasDevice()) return;
  const Operation op = operation == 1 ? Operation::Write : Operation::Read;
  // A value above 255 goes as typed: the board keeps its low 8 bits.
  std::uint32_t value =
      op == Operation::Write ? static_cast<std::uint32_t>(win32::StrToIntDef(textValue->Text(), 0)) : 0;
  // A code of 0 means success; any other code is shown without a stage, and the value field keeps
  // its text.
  if (const std::uint32_t code = session->Perform(op, static_cast<std::uint32_t>(portIndex), &value); code != 0) {
    ShowError(Failure{Stage::None, code});
    return;
  }
  statusBar->SetSimpleText("Операция успешно выполнена");
  if (op == Operation::Read) textValue->SetText(ValueText(value, radioHex->Checked()));
}

// Rewrites the current text in the chosen notation without touching the board. The number is
// signed in decimal and unsigned in hex, so -1 is passed on as 4294967295; unreadable text becomes
// 0.
void TMainFormUI::RadioClick(TObject* Sender) {
  const std::int32_t value = win32::StrToIntDef(textValue->Text(), 0);
  textValue->SetText(Sender == radioHex ? ValueText(static_cast<std::uint32_t>(value), true) : SignedText(value));
}

}  // namespace krundle
