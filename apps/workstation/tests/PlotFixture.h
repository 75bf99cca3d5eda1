// The main window with a block of its own in the view, drawn by the window's
// paint, and synthetic mouse and key events over the plot.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "apps/workstation/forms/ChannelSelection.h"
#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/tests/MainWindowFixture.h"

namespace vandrel::test {

// The main window with a block of two channels in its view, drawn by the window's own paint:
// channel 0 at +8000, channel 1 at -8000, 100 samples, channel 1 peaking at sample 42.
class PlotTest : public MainWindowTest {
 public:
  void Create() {
    ASSERT_NO_FATAL_FAILURE(MainWindowTest::Create());
    ASSERT_FALSE(form->Aborted()) << form->abortReason;
    form->SettingsWindow->Hide();
    form->ShowSetupAtFirstResize = 0;
  }
  // A started window on a simulated board (its driver chosen by the configuration), shown, its
  // blocks quick: a rate of 100 kHz where the board has no rate list.
  void StartOn(const std::string& device) {
    Control("timescale = 0.01\n");
    Config("[Application]\r\nLanguage=0\r\n[Device]\r\nDeviceName=" + device + "\r\n");
    ASSERT_NO_FATAL_FAILURE(Create());
    form->Show();
    Application->ProcessMessages();
    ASSERT_TRUE(form->Connected()) << device;
    if (form->DeviceInfo.frequencyList.Length() == 0) {
      form->TrackBarFreq->SetMax(1000);
      form->TrackBarFreq->SetPosition(100);
    }
  }
  // The block in the sample buffer of a two-channel 16-bit layout, processed as an acquired one
  // and painted (samples on X, codes on Y).
  void Block() {
    TSettingsWindowForm* s = form->SettingsWindow;
    s->RadioGroupScale->SetItemIndex(0);
    s->RadioGroupYScale->SetItemIndex(0);
    form->DeviceInfo.channelCount = 2;
    form->DeviceInfo.dataBits = 16;
    form->FrequencyMode = 0;
    form->ChannelSelection->SetLayout(2, 0);
    std::array<std::int32_t, kMaxChannels> both{};
    both[0] = both[1] = 1;
    form->ChannelSelection->SetSelection(both.data(), kMaxChannels);
    if (form->SampleBuffer.capacity < 200) form->SampleBuffer.Allocate(200);
    for (int i = 0; i < 100; ++i) {
      form->SampleBuffer.data[2 * i] = 8000;
      form->SampleBuffer.data[2 * i + 1] = static_cast<std::int16_t>(i == 42 ? -6000 : -8000);
    }
    form->AcquiredSize = 100;
    ASSERT_TRUE(form->ProcessBlock());
    ASSERT_EQ(form->Processor.view.drawChannels, 2);
    ASSERT_EQ(form->Processor.view.colours, (std::vector<COLORREF>{0x00FF00, 0x0000FF}));
    form->DataValid = 1;
    form->Show();
    form->Repaint();
    Application->ProcessMessages();
    ASSERT_EQ(form->DrawnPoints, 100);
  }
  void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::NoButton) {
    QWidget* w = form->ClientWidget();
    QMouseEvent event(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
    Application->ProcessMessages();
    last_ = POINT{x, y};
  }
  // Moves the pointer to the client point whose sample is `index` and whose view Y is `y`
  // (the display's answers are linear in the pointer's place: two probes find it).
  void MoveTo(int index, float y, Qt::MouseButtons buttons = Qt::NoButton) {
    const int row = PointerRow(y);
    const RECT a = form->PlotArea();
    const int x1 = a.left + (a.right - a.left) / 4, x2 = a.left + (a.right - a.left) / 2;
    Mouse(QEvent::MouseMove, x1, row, buttons);
    const int i1 = form->DrawInfo.pointerIndex;
    Mouse(QEvent::MouseMove, x2, row, buttons);
    const int i2 = form->DrawInfo.pointerIndex;
    int x = i2 != i1 ? x1 + (index - i1) * (x2 - x1) / (i2 - i1) : x1;
    Mouse(QEvent::MouseMove, x, row, buttons);
    for (int step = 0; step < 20 && form->DrawInfo.pointerIndex < index; ++step) Mouse(QEvent::MouseMove, ++x, row, buttons);
    for (int step = 0; step < 20 && form->DrawInfo.pointerIndex > index; ++step) Mouse(QEvent::MouseMove, --x, row, buttons);
  }
  // The client row of the upper pane where the view's Y is y.
  int PointerRow(float y) {
    const RECT a = form->PlotArea();
    const int x = (a.left + a.right) / 2;
    const int r1 = a.top + (a.bottom - a.top) / 8, r2 = a.top + 3 * (a.bottom - a.top) / 8;
    Mouse(QEvent::MouseMove, x, r1, Qt::NoButton);
    const float y1 = form->DrawInfo.pointerY;
    Mouse(QEvent::MouseMove, x, r2, Qt::NoButton);
    const float y2 = form->DrawInfo.pointerY;
    return y2 != y1 ? r1 + static_cast<int>(std::lround((y - y1) * (r2 - r1) / (y2 - y1))) : r1;
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(form->Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(form->Widget(), &release);
    Application->ProcessMessages();
  }

  POINT last_{0, 0};  // where the pointer was moved last
};

}  // namespace vandrel::test
