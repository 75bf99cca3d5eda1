// Krundle's window on the simulated TRB16X, registered once for the suite:
// what it shows, what it sends to the board and how it reports failures.
#include <gtest/gtest.h>

#include <QImage>
#include <QtTest/QTest>

#include <memory>
#include <string>
#include <vector>

#include "apps/porttools/Krundle/forms/MainWindow.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/SimBoards.h"

using namespace krundle;
using qortest::Boxes;
using simboard::CallRecord;

namespace {

const std::string kDriverKey = "SOFTWARE\\Ostwind LTD\\Drivers\\2.0\\TRB16X";

class KrundleWindow : public qortest::SimBoardsSuite {
 protected:
  static void SetUpTestSuite() { RegisterBoards({QOR_MODULE_SIMBOARD_TRB16X}); }
  void SetUp() override {
    SimBoardsSuite::SetUp();
    qortest::StartApplication();
  }
  void TearDown() override {
    delete form;
    qortest::EndApplication();
  }

  // The window as the program makes it, shown.
  void Show() {
    form = new TMainFormUI(nullptr, std::make_unique<BoardSession>(std::make_unique<QorInstalledDrivers>()));
    form->Show();
    Application->ProcessMessages();
  }
  static std::vector<std::string> Items(TComboBox* combo) { return qortest::Texts(combo->Items()); }
  TLabel* Register(int port) const {
    TLabel* const labels[8] = {form->ctrlPortA,  form->ctrlPortB,  form->ctrlPortC,  form->ctrlControl,
                               form->ctrlPortA1, form->ctrlPortB1, form->ctrlPortC1, form->ctrlControl1};
    return labels[port];
  }
  // Chooses a register and an operation and executes it with a value text.
  void Execute(int port, TLabel* operation, const std::string& text = "0") {
    Register(port)->Click();
    operation->Click();
    form->textValue->SetText(text);
    form->SpeedButton1->Click();
  }
  std::vector<CallRecord> PortCalls() { return Calls("Init", "QorInitPort"); }
  // The one box shown: an error box whose text starts with `start` and goes on
  // with the code's Russian description.
  static void ExpectErrorBox(const std::string& start) {
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const auto& box = boxes[0];
    EXPECT_EQ(box.Caption, "Ошибка");
    EXPECT_EQ(box.Flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(box.Text.rfind(start, 0), 0u) << box.Text;
    const auto described = box.Text.find("], ");
    ASSERT_NE(described, std::string::npos) << box.Text;
    EXPECT_GT(box.Text.size(), described + 3) << box.Text;
    EXPECT_EQ(box.Text.find("не удалось получить описание ошибки"), std::string::npos) << box.Text;
  }
  // The disconnected window as it is before any connection.
  void ExpectDisconnected() {
    EXPECT_FALSE(form->Connected());
    EXPECT_EQ(form->Caption(), "TRB-16X");
    EXPECT_EQ(form->btnConnect->Caption(), "Подключить");
    EXPECT_FALSE(form->panelSettings->Enabled());
    EXPECT_FALSE(form->panelOp->Enabled());
    EXPECT_TRUE(form->comboBaseAddress->Enabled());
    EXPECT_EQ(form->statusBar->SimpleText(), "Ошибка");
  }

  TMainFormUI* form = nullptr;
};

}  // namespace

TEST_F(KrundleWindow, ShownItLoadsTheDriverAndListsTheBaseAddresses) {
  Show();
  EXPECT_EQ(form->Name(), "MainFormUI");
  EXPECT_EQ(form->Caption(), "TRB-16X");
  EXPECT_EQ(form->BorderStyle(), bsDialog);
  EXPECT_EQ(form->Panel1->Caption(), "ТРБ-16X");
  EXPECT_TRUE(form->Session().HasDevice());
  EXPECT_EQ(Items(form->comboBaseAddress), (std::vector<std::string>{"768", "784"}));
  EXPECT_EQ(form->comboBaseAddress->ItemIndex(), 0);
  EXPECT_FALSE(form->panelSettings->Enabled());
  EXPECT_FALSE(form->panelOp->Enabled());
  EXPECT_EQ(form->btnConnect->Caption(), "Подключить");
  EXPECT_TRUE(form->radioDec->Checked());
  EXPECT_EQ(form->textValue->Text(), "0");
  EXPECT_EQ(form->panelInfo->Caption(), "Порт А группы 1 на чтение");
  // The register labels carry their numbers, the operations theirs.
  for (int port = 0; port < 8; ++port) EXPECT_EQ(Register(port)->Tag(), port);
  EXPECT_EQ(form->ctrlRead->Tag(), 0);
  EXPECT_EQ(form->ctrlWrite->Tag(), 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Calls("Connect").empty());
}

TEST_F(KrundleWindow, ConnectAndDisconnect) {
  Show();
  form->comboBaseAddress->SetItemIndex(1);
  form->btnConnect->Click();
  const auto connects = Calls("Connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].Arg(), "784");
  EXPECT_TRUE(form->Connected());
  EXPECT_EQ(form->Caption(), "TRB-16X sim, № 160002");
  EXPECT_EQ(form->btnConnect->Caption(), "Отключить");
  EXPECT_EQ(form->btnConnect->Font()->Color(), clGreen);
  EXPECT_TRUE(form->panelSettings->Enabled());
  EXPECT_TRUE(form->panelOp->Enabled());
  EXPECT_FALSE(form->comboBaseAddress->Enabled());

  // Disconnecting makes no driver call.
  ClearCalls();
  form->btnConnect->Click();
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(form->Connected());
  EXPECT_EQ(form->btnConnect->Caption(), "Подключить");
  EXPECT_EQ(form->btnConnect->Font()->Color(), clRed);
  EXPECT_FALSE(form->panelSettings->Enabled());
  EXPECT_FALSE(form->panelOp->Enabled());
  EXPECT_TRUE(form->comboBaseAddress->Enabled());

  // The next connection connects again; serial 0 adds no number.
  Control("serial = 0\n");
  form->comboBaseAddress->SetItemIndex(0);
  form->btnConnect->Click();
  ASSERT_EQ(Calls("Connect").size(), 1u);
  EXPECT_EQ(Calls("Connect")[0].Arg(), "768");
  EXPECT_EQ(form->Caption(), "TRB-16X sim");
  EXPECT_TRUE(Boxes().empty());

  // Closing the window unloads the driver.
  form->Close();
  Application->ProcessMessages();
  EXPECT_FALSE(form->Session().HasDevice());
}

TEST_F(KrundleWindow, RegistersAreReadAndWrittenInHexOrDecimal) {
  Show();
  form->btnConnect->Click();
  ClearCalls();
  Execute(7, form->ctrlRead, "123");
  auto ports = PortCalls();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].Number("op"), 0u);
  EXPECT_EQ(ports[0].Number("address"), 7u);
  EXPECT_EQ(ports[0].Number("value"), 0u);
  EXPECT_EQ(form->textValue->Text(), "155") << "0x9B, after reset";
  EXPECT_EQ(form->statusBar->SimpleText(), "Операция успешно выполнена");

  // Group 1 all outputs, then 0x1F to port B: 31 is sent and read back.
  Execute(3, form->ctrlWrite, "0x80");
  ClearCalls();
  Execute(1, form->ctrlWrite, "0x1F");
  ports = PortCalls();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].Number("op"), 1u);
  EXPECT_EQ(ports[0].Number("address"), 1u);
  EXPECT_EQ(ports[0].Number("value"), 31u);
  EXPECT_EQ(form->textValue->Text(), "0x1F") << "a write leaves the text";
  form->radioHex->SetChecked(true);
  Execute(1, form->ctrlRead);
  EXPECT_EQ(form->textValue->Text(), "0x1F");
  form->radioDec->SetChecked(true);
  Execute(1, form->ctrlRead);
  EXPECT_EQ(form->textValue->Text(), "31");

  // Switching the base rewrites the value; a text that is no number is 0.
  const struct {
    const char* text;
    TRadioButton* radio;
    const char* shown;
  } switches[] = {{"31", form->radioHex, "0x1F"}, {"0x1F", form->radioDec, "31"},
                  {"abc", form->radioHex, "0x0"}, {"abc", form->radioDec, "0"},
                  {"300", form->radioHex, "0x12C"}, {"-5", form->radioDec, "-5"},
                  {"-5", form->radioHex, "0xFFFFFFFB"}, {"0xFFFFFFFB", form->radioDec, "-5"},
                  {"-2147483648", form->radioDec, "-2147483648"}};
  for (const auto& s : switches) {
    form->textValue->SetText(s.text);
    (s.radio == form->radioHex ? form->radioDec : form->radioHex)->SetChecked(true);
    form->textValue->SetText(s.text);
    s.radio->SetChecked(true);
    EXPECT_EQ(form->textValue->Text(), s.shown) << s.text;
  }
  // Values above 255 go as typed; the board keeps the low 8 bits.
  ClearCalls();
  Execute(0, form->ctrlWrite, "300");
  ASSERT_EQ(PortCalls().size(), 1u);
  EXPECT_EQ(PortCalls()[0].Number("value"), 300u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(KrundleWindow, TheChosenLabelsAreNavyAndTheInfoLineNamesThem) {
  Show();
  form->btnConnect->Click();
  // Chosen with the mouse, as a person does.
  QTest::mouseClick(form->ctrlPortB->Widget(), Qt::LeftButton);
  QTest::mouseClick(form->ctrlWrite->Widget(), Qt::LeftButton);
  EXPECT_EQ(form->PortIndex(), 1);
  EXPECT_EQ(form->OperationIndex(), 1);
  EXPECT_EQ(form->panelInfo->Caption(), "Порт \xD0\x92 группы 1 на запись");
  for (int port = 0; port < 8; ++port) {
    SCOPED_TRACE(port);
    EXPECT_EQ(Register(port)->Color(), port == 1 ? clNavy : clBtnFace);
    EXPECT_EQ(Register(port)->Font()->Color(), port == 1 ? clWhite : clWindowText);
  }
  EXPECT_EQ(form->ctrlWrite->Color(), clNavy);
  EXPECT_EQ(form->ctrlRead->Color(), clBtnFace);
  EXPECT_EQ(form->ctrlRead->Font()->Color(), clWindowText);
  form->ctrlControl1->Click();
  form->ctrlRead->Click();
  EXPECT_EQ(form->panelInfo->Caption(), "Управляющий регистр группы 2 на чтение");
}

TEST_F(KrundleWindow, EachStageReportsItsFailureInABox) {
  // A missing driver: shown at the first show and again at a connection.
  qortest::SetValue(kDriverKey, "path", (Root() + "/missing.so").c_str());
  Show();
  ExpectErrorBox("Ошибка - загрузка библиотеки:\nкод [0x0401");
  ExpectDisconnected();
  EXPECT_FALSE(form->Session().HasDevice());
  EXPECT_EQ(Items(form->comboBaseAddress).size(), 10u) << "the design's entries stay";
  TDialogService::Instance().ClearRecords();
  form->btnConnect->Click();
  ExpectErrorBox("Ошибка - загрузка библиотеки:\nкод [0x0401");
  ExpectDisconnected();
  EXPECT_TRUE(Calls("Connect").empty());

  // The driver is back but its base list fails: the connection loads it
  // again and reports the list; the device is there, so it goes on with the
  // empty base field read as 1, which the board refuses.
  qortest::SetValue(kDriverKey, "path", QOR_MODULE_SIMBOARD_TRB16X);
  Control("fail = baselist\n");
  TDialogService::Instance().ClearRecords();
  form->btnConnect->Click();
  {
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text.rfind("Ошибка - получение списка базовых адресов:\nкод [0x01060000], ", 0), 0u)
        << boxes[0].Text;
    EXPECT_EQ(boxes[1].Text.rfind("Ошибка - подключение к устройству:\nкод [0x", 0), 0u) << boxes[1].Text;
  }
  EXPECT_TRUE(Items(form->comboBaseAddress).empty());
  const auto connects = Calls("Connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].Arg(), "1");
  ExpectDisconnected();

  // A refused connection.
  delete form;
  form = nullptr;
  Control("fail = connect\n");
  TDialogService::Instance().ClearRecords();
  Show();
  form->btnConnect->Click();
  ExpectErrorBox("Ошибка - подключение к устройству:\nкод [0x01010000], ");
  ExpectDisconnected();
  EXPECT_EQ(Items(form->comboBaseAddress), (std::vector<std::string>{"768", "784"}));

  // A failing operation after a successful one.
  Control("");
  form->btnConnect->Click();
  ASSERT_TRUE(form->Connected());
  Execute(2, form->ctrlRead);
  EXPECT_EQ(form->statusBar->SimpleText(), "Операция успешно выполнена");
  const std::string before = form->textValue->Text();
  Control("fail = init\n");
  TDialogService::Instance().ClearRecords();
  form->SpeedButton1->Click();
  ExpectErrorBox("Ошибка: код [0x010B0000], ");
  EXPECT_EQ(form->statusBar->SimpleText(), "Ошибка");
  EXPECT_EQ(form->textValue->Text(), before);
  EXPECT_TRUE(form->Connected());
  EXPECT_EQ(form->Caption(), "TRB-16X sim, № 160001");
  EXPECT_TRUE(form->panelOp->Enabled());
}

TEST_F(KrundleWindow, PictureOfTheConnectedWindow) {
  Show();
  form->btnConnect->Click();
  form->ctrlPortB->Click();
  form->ctrlWrite->Click();
  form->radioHex->SetChecked(true);
  form->textValue->SetText("0x1F");
  form->SpeedButton1->Click();
  Application->ProcessMessages();
  const std::string png = "Krundle-connected.png";
  ASSERT_TRUE(form->SaveToPng(png));
  const QImage image(QString::fromStdString(png));
  EXPECT_EQ(image.width(), form->ClientWidth());
  EXPECT_GE(image.height(), form->ClientHeight());
}
