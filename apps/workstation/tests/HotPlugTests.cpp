// The hot-plug window and the board splash.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "apps/workstation/forms/BoardLoadScreen.h"
#include "apps/workstation/forms/HotPlug.h"
#include "apps/workstation/tests/WindowTest.h"
#include "platform/vcl/Dialogs.h"

using namespace vandrel;

namespace {

class HotPlugWindow : public vandrel::test::WindowTest {
 protected:
  TFormHotPlug form{nullptr};
};

TEST_F(HotPlugWindow, ModalShowEndsWithOkAfterTenTicks) {
  EXPECT_EQ(form.ClientWidth(), 497);
  EXPECT_EQ(form.ClientHeight(), 225);
  EXPECT_EQ(form.Caption(), "HotPlug Info");
  EXPECT_FALSE(form.CGauge1->Visible());
  EXPECT_EQ(form.Timer1->Interval(), 100u);
  EXPECT_EQ(form.Timer2->Interval(), 500u);
  int ticks = 0;
  // The handler takes the place of the modal loop, so it has to be installed before ShowModal is
  // called. It starts the countdown itself, because the form is expected to be modal by then.
  TDialogService::Instance().SetModalHandler([&](TForm* shown) {
    ASSERT_EQ(shown, &form);
    form.StartCountdown();
    EXPECT_TRUE(form.CGauge1->Visible());
    EXPECT_TRUE(form.Timer1->Enabled());
    // The timer's ticks, driven: nine move the gauge, the tenth ends the show.
    for (int i = 1; i <= 10 && form.Modal(); ++i) {
      // Calling the handler directly keeps the count independent of real time. The loop also
      // watches Modal(), so a show that ends early leaves ticks below 10 and fails the check after
      // ShowModal.
      form.Timer1Timer(form.Timer1);
      ++ticks;
      if (i < 10) {
        EXPECT_EQ(form.CGauge1->Progress(), i);
      }
    }
  });
  // The handler sets no result of its own, so mrOk has to come from the tenth tick.
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(ticks, 10);
  EXPECT_FALSE(form.CGauge1->Visible());
  EXPECT_FALSE(form.Timer1->Enabled());
}

TEST_F(HotPlugWindow, HidingStopsTheCountdownAndTextsBlinkTogether) {
  form.Show();
  form.StartCountdown();
  form.Timer1Timer(form.Timer1);
  form.Timer1Timer(form.Timer1);
  EXPECT_EQ(form.countdownStep, 2);
  form.Hide();
  EXPECT_FALSE(form.Timer1->Enabled());
  EXPECT_FALSE(form.CGauge1->Visible());
  form.StartCountdown();
  // Two ticks had brought the step to 2. A new countdown has to begin again at 0 rather than
  // resume there.
  EXPECT_EQ(form.countdownStep, 0);
  EXPECT_EQ(form.CGauge1->Progress(), 0);
  form.StopCountdown();

  form.SetFirstText("Устройство отключено");
  form.SetSecondText("Device is disconnected");
  for (int i = 0; i < 4; ++i) {
    // Both labels start visible, so calls 0 and 2 hide them and calls 1 and 3 show them again.
    const bool shown = i % 2 == 1;
    form.Timer2Timer(form.Timer2);
    EXPECT_EQ(form.Label1->Visible(), shown);
    EXPECT_EQ(form.Label2->Visible(), shown);
  }
  // This fifth call leaves both labels hidden, so the checks below prove that ClearTexts shows
  // them again as well as emptying them.
  form.Timer2Timer(form.Timer2);
  form.ClearTexts();
  EXPECT_TRUE(form.Label1->Visible());
  EXPECT_TRUE(form.Label2->Visible());
  EXPECT_EQ(form.Label1->Caption(), "");
}

TEST_F(HotPlugWindow, Pictures) {
  form.SetFirstText("Внешнее устройство отключено!");
  form.SetSecondText("Подключите устройство снова или выберите другое");
  form.StartCountdown();
  // Four ticks by hand leave the gauge partway, at the same place on each run, for the picture.
  for (int i = 0; i < 4; ++i) form.Timer1Timer(form.Timer1);
  form.Show();
  Picture(&form, "Vandrel-hotplug.png");
  form.StopCountdown();

  TBoardLoadScreenForm splash(nullptr);
  EXPECT_EQ(splash.ClientWidth(), 525);
  EXPECT_EQ(splash.ClientHeight(), 114);
  EXPECT_EQ(splash.LabelSetupMessage->Height(), 56);
  splash.Show();
  Picture(&splash, "Vandrel-splash.png");
}

}  // namespace
