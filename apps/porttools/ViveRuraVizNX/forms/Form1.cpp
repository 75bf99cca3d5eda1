/*
 * Builds the tester window and turns its events into calls on the session, which does the board
 * access. Creating the form lists the drivers and probes the first one; the start button then
 * connects, sends a zero byte and the slider voltages, and lets the timer poll the input port once
 * a second. Bit buttons, the hex field and the binary field all edit one byte, outValue, and each
 * sends it through WritePort. The buttons' down state has to match the bits of outValue, so code
 * that changes one changes the other.
 */
#include "apps/porttools/ViveRuraVizNX/forms/Form1.h"

#include <cstdio>

#include "apps/porttools/ViveRuraVizNX/logic/PortValues.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormBuilder.h"

namespace viveruraviznx {

// The parameter hides the member of the same name: inside this body, session means the pointer
// already moved from, which is empty. Code that needs the session here must write this->session or
// go through another method, as FormCreate does.
TForm1::TForm1(TComponent* AOwner, std::unique_ptr<PortSession> session) : TForm(AOwner), session(std::move(session)) {
  SetName("Form1");
  SetCaption("Проверка цифрового порта & ЦАПа(ов)");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
  SetPosition(poScreenCenter);
  SetClientWidth(600);
  SetClientHeight(318);

  GroupBoxBoard = vcl::Make<TGroupBox>(this, this, "GroupBoxBoard", {8, 6, 584, 58}, "Настройки платы");
  LabelDriver = vcl::Make<TLabel>(this, GroupBoxBoard, "LabelDriver", {12, 28}, "Имя драйвера");
  uiDriverName = vcl::Make<TComboBox>(this, GroupBoxBoard, "uiDriverName", {104, 24, 190, 24});
  uiDriverName->SetStyle(csDropDownList);
  LabelBase = vcl::Make<TLabel>(this, GroupBoxBoard, "LabelBase", {310, 28}, "Базовый адрес");
  uiBase = vcl::Make<TComboBox>(this, GroupBoxBoard, "uiBase", {408, 24, 80, 24});
  uiBase->SetStyle(csDropDownList);
  bStart = vcl::Make<TButton>(this, GroupBoxBoard, "bStart", {498, 22, 76, 27}, "Старт");

  TextError = vcl::Make<TLabel>(this, this, "TextError", {12, 70}, "");
  TextError->Font()->SetColor(clRed);

  GroupBoxPort = vcl::Make<TGroupBox>(this, this, "GroupBoxPort", {8, 92, 316, 218}, "Проверка цифрового порта");
  LabelOut = vcl::Make<TLabel>(this, GroupBoxPort, "LabelOut", {12, 30}, "Порт вывода");
  Edit_Out_Hex = vcl::Make<TEdit>(this, GroupBoxPort, "Edit_Out_Hex", {104, 26, 40, 24});
  Edit_Out_Bin = vcl::Make<TEdit>(this, GroupBoxPort, "Edit_Out_Bin", {152, 26, 90, 24});
  LabelIn = vcl::Make<TLabel>(this, GroupBoxPort, "LabelIn", {12, 62}, "Порт ввода");
  Edit_In_Hex = vcl::Make<TEdit>(this, GroupBoxPort, "Edit_In_Hex", {104, 58, 40, 24});
  Edit_In_Hex->SetReadOnly(true);
  Edit_In_Bin = vcl::Make<TEdit>(this, GroupBoxPort, "Edit_In_Bin", {152, 58, 90, 24});
  Edit_In_Bin->SetReadOnly(true);
  GroupBoxBits = vcl::Make<TGroupBox>(this, GroupBoxPort, "GroupBoxBits", {12, 92, 292, 72}, "Управление выходного порта по битам");
  // Runs left to right from the highest bit, so the row reads like the binary text: i = 0 places
  // bit 7 at x = 12 and i = 7 places bit 0 at x = 250. The entries are addresses of the members,
  // which lets the loop fill them in.
  TSpeedButton** buttons[8] = {&b7, &b6, &b5, &b4, &b3, &b2, &b1, &b0};
  for (int i = 0; i < 8; ++i) {
    const int bit = 7 - i;
    TSpeedButton* b =
        vcl::Make<TSpeedButton>(this, GroupBoxBits, "b" + std::to_string(bit), {12 + i * 34, 28, 30, 30}, std::to_string(bit));
    // BitButtonClick reads the bit number back from the tag. The group below is bit + 1 because
    // group 0 would make bit 0 a plain push button that does not stay down.
    b->SetTag(bit);
    // Each button is a group of its own that may be up: eight independent toggles.
    b->SetGroupIndex(bit + 1);
    b->SetAllowAllUp(true);
    b->OnClick = [this](TObject* s) { BitButtonClick(s); };
    *buttons[i] = b;
  }
  BitBtn1 = vcl::Make<TBitBtn>(this, GroupBoxPort, "BitBtn1", {12, 178, 90, 28}, "Тест");

  GroupBoxDAC = vcl::Make<TGroupBox>(this, this, "GroupBoxDAC", {332, 92, 260, 218}, "Проверка ЦАПа(ов)");
  LabelDac0 = vcl::Make<TLabel>(this, GroupBoxDAC, "LabelDac0", {12, 38}, "OUT0:");
  TrackBar1 = vcl::Make<TTrackBar>(this, GroupBoxDAC, "TrackBar1", {54, 30, 120, 32});
  LabelOUT0 = vcl::Make<TLabel>(this, GroupBoxDAC, "LabelOUT0", {176, 38, 54, 18});
  LabelUnit0 = vcl::Make<TLabel>(this, GroupBoxDAC, "LabelUnit0", {234, 38}, "mV");
  LabelDac1 = vcl::Make<TLabel>(this, GroupBoxDAC, "LabelDac1", {12, 98}, "OUT1:");
  TrackBar2 = vcl::Make<TTrackBar>(this, GroupBoxDAC, "TrackBar2", {54, 90, 120, 32});
  LabelOUT1 = vcl::Make<TLabel>(this, GroupBoxDAC, "LabelOUT1", {176, 98, 54, 18});
  LabelUnit1 = vcl::Make<TLabel>(this, GroupBoxDAC, "LabelUnit1", {234, 98}, "mV");
  // A label that sized itself to its text would have no spare width to align in; the fixed width
  // keeps the numbers against the "mV" label.
  for (TLabel* value : {LabelOUT0, LabelOUT1}) {
    value->SetAutoSize(false);
    value->SetAlignment(taRightJustify);
  }
  // The middle of the range is 0 mV.
  const int middle = 2048;
  // The positions are set before OnChange is assigned further down, so this setup does not run
  // TrackBarChange.
  for (TTrackBar* bar : {TrackBar1, TrackBar2}) {
    bar->SetMin(0);
    bar->SetMax(kDacPositionMax);
    bar->SetFrequency(256);
    bar->SetPageSize(256);
    bar->SetPosition(middle);
  }
  LabelOUT0->SetCaption(MillivoltText(DacMillivolts(middle)));
  LabelOUT1->SetCaption(MillivoltText(DacMillivolts(middle)));

  Timer = new TTimer(this);
  Timer->SetName("Timer");
  Timer->SetEnabled(false);
  Timer->SetInterval(1000);

  uiDriverName->OnChange = [this](TObject* s) { uiDriverNameChange(s); };
  uiBase->OnChange = [this](TObject* s) { uiBaseChange(s); };
  bStart->OnClick = [this](TObject* s) { bStartClick(s); };
  Timer->SetOnTimer([this](TObject* s) { TimerTimer(s); });
  Edit_Out_Hex->OnKeyPress = [this](TObject* s, WCHAR& k) { Edit_Out_HexKeyPress(s, k); };
  Edit_Out_Bin->OnKeyPress = [this](TObject* s, WCHAR& k) { Edit_Out_BinKeyPress(s, k); };
  TrackBar1->OnChange = [this](TObject* s) { TrackBarChange(s); };
  TrackBar2->OnChange = [this](TObject* s) { TrackBarChange(s); };
  BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };

  // Comes last because it fills and reads controls created above and may already show a warning.
  FormCreate(this);
}

TForm1::~TForm1() {
  // The timer reads the port through the driver, which goes with the session.
  Timer->SetEnabled(false);
}

// The index is the bit number, so b0 comes first here, the reverse of the table in the
// constructor. The bit must be 0 to 7; it is not checked.
TSpeedButton* TForm1::BitButton(int bit) const {
  TSpeedButton* const buttons[8] = {b0, b1, b2, b3, b4, b5, b6, b7};
  return buttons[bit];
}

// With a null caption Windows supplies its default error title.
void TForm1::Warning(const std::string& text) { MessageBox(Handle(), text.c_str(), nullptr, MB_OK | MB_ICONWARNING); }

// ListDrivers has to run before ProbeDriver, since the session looks up the chosen row in the list
// made there. The probe is called outright, so the first one does not depend on the combo box
// raising OnChange.
void TForm1::FormCreate(TObject*) {
  Timer->SetEnabled(false);
  Timer->SetInterval(1000);
  uiDriverName->Items()->Clear();
  for (const std::string& name : session->ListDrivers()) uiDriverName->Items()->Add(name);
  uiDriverName->SetItemIndex(0);
  ProbeDriver();
}

void TForm1::uiDriverNameChange(TObject*) { ProbeDriver(); }

void TForm1::ProbeDriver() {
  const ProbeOutcome outcome = session->Probe(uiDriverName->ItemIndex());
  if (!outcome.caps) {
    // No base address, so no port either: nothing to test there.
    GroupBoxPort->SetEnabled(false);
    GroupBoxPort->SetVisible(false);
  }
  switch (outcome.status) {
    case ProbeStatus::NoDrivers:
      Warning("Активных устройств не обнаружено");
      // Terminate only asks the message loop to end, so this method still has to return by itself.
      Application->Terminate();
      return;
    case ProbeStatus::LoadFailed:
      Warning("Ошибка - не удалось загрузить драйвер.");
      return;
    case ProbeStatus::BaseListFailed:
      Warning("Ошибка - не удалось получить список базовых адресов.");
      return;
    case ProbeStatus::BaseListEmpty:
      Warning("Ошибка - список базовых адресов пуст.");
      return;
    // Ok, PortInfoFailed and PortListEmpty go on: the base list was read in all three, and a DAC
    // can be used even when the port cannot. The port warnings follow once the controls are up to
    // date.
    default:
      break;
  }
  uiBase->Items()->Clear();
  for (std::uint32_t address : outcome.baseList) {
    // Addresses are shown in decimal, so 0x300 appears as 768. The longest, 4294967295, takes ten
    // digits and the closing zero.
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(address));
    uiBase->Items()->Add(text);
  }
  // Row 0 matches the address the session has already selected in Probe.
  uiBase->SetItemIndex(0);
  if (outcome.caps) {
    GroupBoxPort->SetEnabled(outcome.caps->port);
    GroupBoxPort->SetVisible(outcome.caps->port);
    GroupBoxDAC->SetEnabled(outcome.caps->dac);
    GroupBoxDAC->SetVisible(outcome.caps->dac);
  }
  if (outcome.status == ProbeStatus::PortInfoFailed) {
    Warning("Ошибка - не удалось получить список портов.");
  } else if (outcome.status == ProbeStatus::PortListEmpty) {
    Warning("Ошибка - список портов пуст.");
  }
}

// Rows were added in the order of the session's base list, so the row number is also the index
// there.
void TForm1::uiBaseChange(TObject*) { session->ChooseBase(uiBase->ItemIndex()); }

// Ok leaves the label as it is; clearing an old message is up to the caller, as bStartClick does.
void TForm1::ShowConnectError(ConnectStatus status) {
  if (status == ConnectStatus::LoadFailed) {
    TextError->SetCaption("Ошибка - не удалось загрузить драйвер.");
  } else if (status == ConnectStatus::ConnectFailed || status == ConnectStatus::NoBoard) {
    TextError->SetCaption("Ошибка - не удалось подключиться к устройству");
  }
}

void TForm1::bStartClick(TObject*) {
  TextError->SetCaption("");
  if (!connected) {
    // Connect first: a board that cannot be reached leaves the tool stopped.
    const ConnectStatus status = session->Connect();
    if (status != ConnectStatus::Ok) {
      ShowConnectError(status);
      return;
    }
    connected = true;
    // Choosing another driver runs a probe, which unloads the driver and drops the device, so both
    // lists stay locked while connected.
    uiBase->SetEnabled(false);
    uiDriverName->SetEnabled(false);
    // The byte and the buttons are cleared together before the write, so port, fields and buttons
    // all start from zero.
    outValue = 0;
    for (int bit = 0; bit < 8; ++bit) BitButton(bit)->SetDown(false);
    WritePort();
    inValue = 0;
    Timer->SetEnabled(true);
    bStart->SetCaption("Стоп");
    // Slider moves made before the connection only reached a session without a device, so the
    // current positions are sent now.
    SetDacOutputs();
  } else {
    // outValue and the bit buttons keep their state on stop; the next start clears them.
    connected = false;
    session->Disconnect();
    Timer->SetEnabled(false);
    uiBase->SetEnabled(true);
    uiDriverName->SetEnabled(true);
    bStart->SetCaption("Старт");
    Edit_Out_Hex->SetText("");
    Edit_Out_Bin->SetText("");
    Edit_In_Hex->SetText("");
    Edit_In_Bin->SetText("");
  }
}

// The fields change only after the driver accepted the byte. This also tidies what was typed: "5"
// in the hex field turns into "05", with "00000101" beside it.
void TForm1::WritePort() {
  if (!session->WritePort(outValue)) return;
  Edit_Out_Hex->SetText(HexText(outValue));
  Edit_Out_Bin->SetText(BitText(outValue));
}

// A failed read keeps the last value on screen and waits for the next tick.
void TForm1::TimerTimer(TObject*) {
  const std::optional<std::uint8_t> value = session->ReadPort();
  if (!value) return;
  inValue = *value;
  Edit_In_Hex->SetText(HexText(inValue));
  Edit_In_Bin->SetText(BitText(inValue));
}

// With outValue 0x05, pressing button 3 (mask 0x08) gives 0x0D and releasing it gives 0x05 again.
// The XOR clears the bit only because it is set whenever the button was down, which bStartClick
// and TakeTypedValue take care of.
void TForm1::BitButtonClick(TObject* Sender) {
  auto* button = static_cast<TSpeedButton*>(Sender);
  const auto mask = static_cast<std::uint8_t>(1u << button->Tag());
  if (button->Down()) {
    outValue |= mask;
  } else {
    outValue ^= mask;
  }
  WritePort();
}

// Sets the buttons from the byte, so 0xA0 leaves 7 and 5 down, and a later click on one of them
// starts from the right state.
void TForm1::TakeTypedValue(std::uint8_t value) {
  outValue = value;
  for (int bit = 0; bit < 8; ++bit) BitButton(bit)->SetDown((value >> bit) & 1u);
  WritePort();
}

// 13 is the Enter key; until then the text may be half typed and nothing is sent.
void TForm1::Edit_Out_HexKeyPress(TObject*, WCHAR& Key) {
  if (Key != 13) return;
  TakeTypedValue(ParseHexEntry(Edit_Out_Hex->Text()));
}

void TForm1::Edit_Out_BinKeyPress(TObject*, WCHAR& Key) {
  if (Key != 13) return;
  TakeTypedValue(ParseBitEntry(Edit_Out_Bin->Text()));
}

void TForm1::TrackBarChange(TObject*) { SetDacOutputs(); }

// Sends both outputs whichever slider moved. Each label is updated after its own output was
// accepted, and a failure on output 0 ends the method before output 1 is tried.
void TForm1::SetDacOutputs() {
  if (!session->HasDevice()) return;
  const double out0 = DacMillivolts(TrackBar1->Position());
  if (!session->SetDac(0, out0)) return;
  LabelOUT0->SetCaption(MillivoltText(out0));
  const double out1 = DacMillivolts(TrackBar2->Position());
  if (!session->SetDac(1, out1)) return;
  LabelOUT1->SetCaption(MillivoltText(out1));
}

void TForm1::BitBtn1Click(TObject*) {
  const LoopbackOutcome outcome = session->Loopback();
  // A connect status is present when the test had to make its own connection; a failure there goes
  // to the red label instead of a message box.
  if (outcome.connect) ShowConnectError(*outcome.connect);
  switch (outcome.status) {
    case LoopbackStatus::NotRun:
      return;
    case LoopbackStatus::Passed:
      MessageBox(Handle(), "Ошибок нет", "OK", MB_OK);
      return;
    case LoopbackStatus::WriteFailed:
      MessageBox(Handle(), "Ошибка при записи в порт", "NULL", MB_OK);
      return;
    case LoopbackStatus::ReadFailed:
      MessageBox(Handle(), "Ошибка при чтении из порта", "NULL", MB_OK);
      return;
    case LoopbackStatus::Mismatch: {
      const std::string text = "Ошибка сравнения. Вход : " + BitText(outcome.written) +
                               " Выход : " + BitText(outcome.read);
      MessageBox(Handle(), text.c_str(), "NULL", MB_OK);
      return;
    }
  }
}

}  // namespace viveruraviznx
