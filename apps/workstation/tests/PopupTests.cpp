// The workstation's small windows: channel selection, Open Data, gains and
// the two sliders.
#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "apps/workstation/forms/ChannelSelection.h"
#include "apps/workstation/forms/Gains.h"
#include "apps/workstation/forms/GlyphCopy.h"
#include "apps/workstation/forms/HorSlider.h"
#include "apps/workstation/forms/OpenDataWindow.h"
#include "apps/workstation/forms/VerSlider.h"
#include "apps/workstation/tests/WindowTest.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/WinUser.h"

using namespace vandrel;

namespace {

using Popups = vandrel::test::WindowTest;

// Writes the first count boxes as text, box 0 leftmost, so that a failed comparison shows the
// whole pattern.
std::string Selection(const TFormChannelSelection& f, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += f.Selected(i) ? '1' : '0';
  return s;
}

// Sets the boxes as a saved list would (no handler runs), one character per box.
void Preset(TFormChannelSelection& f, const std::string& boxes) {
  std::vector<std::int32_t> v;
  for (char c : boxes) v.push_back(c == '1');
  // In a group mode SetSelection would apply the group rules and could move a mark to another box.
  // Mode 0 takes the pattern literally, and the form's real mode is put back afterwards.
  const int mode = f.groupMode;
  f.groupMode = 0;
  f.SetSelection(v.data(), static_cast<std::uint32_t>(v.size()));
  f.groupMode = mode;
}

TEST_F(Popups, ChannelClickRules) {
  const struct {
    int mode;
    bool freeChoice;
    const char* before;
    int click;
    const char* after;
    int told;
  } cases[] = {
      // Single channels: any box; the last one cannot go.
      {0, false, "11110000", 1, "10110000", 1},
      {0, false, "00010000", 3, "00010000", 1},
      {0, false, "00000000", 5, "00000100", 1},
      // Pairs without free choice: only the first of a pair; none can go.
      {1, false, "10100000", 1, "10100000", 0},
      {1, false, "10100000", 0, "10100000", 0},
      // Pairs with free choice: the clicked member replaces the other.
      {1, true, "10100000", 1, "01100000", 1},
      {1, true, "01100000", 1, "01100000", 0},
      // Groups of four.
      {2, false, "10001000", 2, "10001000", 0},
      {2, true, "10001000", 6, "10000010", 1},
  };
  // A new form for each case keeps one click's result from reaching the next. The callback is set
  // after Preset, so only the click itself is counted. In mode 0 a refused click on the last box
  // is still reported once; in the group modes a click that changes nothing is not reported.
  for (const auto& c : cases) {
    DeviceInformation device;
    device.hasFreeChannelSelect = c.freeChoice ? 1 : 0;
    TFormChannelSelection form(nullptr, device);
    form.SetLayout(8, c.mode);
    Preset(form, c.before);
    int told = 0;
    form.onChannelsChanged = [&] { ++told; };
    TCheckBox* box = form.channelBoxes[static_cast<std::size_t>(c.click)];
    box->SetChecked(!box->Checked());  // a click: the box changes, then its handler runs
    EXPECT_EQ(Selection(form, 8), c.after) << c.mode << " " << c.freeChoice << " " << c.before << " " << c.click;
    EXPECT_EQ(told, c.told) << c.mode << " " << c.before << " " << c.click;
  }
}

TEST_F(Popups, ChannelSelectionFromAListAllAndLayout) {
  DeviceInformation device;
  TFormChannelSelection form(nullptr, device);
  EXPECT_EQ(form.CountSelected(), 32u);
  // Box 2 is in the group 0..3 and nothing is set in 4..7. Without free choice the first group
  // falls back to box 0; with it box 2 stays. The empty group gets its first box, 4, either way,
  // so each group ends with exactly one channel.
  const std::int32_t saved[] = {0, 0, 1, 0, 0, 0, 0, 0};
  form.SetLayout(8, 2);
  form.SetSelection(saved, 8);
  EXPECT_EQ(Selection(form, 8), "10001000") << "without free choice the first of each group";
  // The form was built before this change and still follows it: it refers to the caller's device
  // information rather than to a copy, so that object has to outlive the form.
  device.hasFreeChannelSelect = 1;
  form.SetSelection(saved, 8);
  EXPECT_EQ(Selection(form, 8), "00101000");
  // A null list or a count of zero leaves the selection as it was.
  form.SetSelection(nullptr, 8);
  form.SetSelection(saved, 0);
  EXPECT_EQ(Selection(form, 8), "00101000");

  int told = 0;
  form.onChannelsChanged = [&] { ++told; };
  form.SetLayout(6, 0);
  // The widths 170 for six channels and 90 for two fit columns of 40 with 10 to spare, four of
  // them at six channels; the remaining two channels make the second row of 25.
  EXPECT_EQ(form.ClientWidth(), 170);
  EXPECT_EQ(form.ClientHeight(), 2 * 25 + form.allButton->Height() + 15);
  EXPECT_TRUE(form.channelBoxes[5]->Visible());
  EXPECT_FALSE(form.channelBoxes[6]->Visible());
  // The button switches between all shown channels and channel 0 alone, so at least one channel
  // stays selected. Boxes 6 and 7 are hidden by the layout and stay clear.
  form.allButton->Click();
  EXPECT_EQ(Selection(form, 8), "11111100") << "every shown channel";
  EXPECT_TRUE(form.allButton->Down());
  form.allButton->Click();
  EXPECT_EQ(Selection(form, 8), "10000000") << "then only channel 0";
  EXPECT_FALSE(form.allButton->Down());
  // Two reports in total, for one layout change and two clicks.
  EXPECT_EQ(told, 2);
  EXPECT_EQ(form.CountSelected(), 1u);
  form.SetLayout(2, 0);
  EXPECT_EQ(form.ClientWidth(), 90);

  bool released = false;
  form.onDeactivated = [&] { released = true; };
  form.Show();
  // The handler is called directly, so the test does not depend on the window system moving the
  // focus. It both hides the popup and runs the callback.
  form.FormDeactivate(nullptr);
  EXPECT_TRUE(released);
  EXPECT_FALSE(form.Visible());
}

TEST_F(Popups, ChannelPopupInPairsPicture) {
  DeviceInformation device;
  TFormChannelSelection form(nullptr, device);
  form.SetLayout(16, 1);
  form.SelectAll();
  form.Show();
  Picture(&form, "Vandrel-channels-pairs.png");
}

TEST_F(Popups, OpenDataKeepsItsNumbersInRange) {
  TOpenDataWindowForm form(nullptr);
  // Setting the text runs the edit's change handler, which forces the number into 1..32 and writes
  // it to the edit, the stored count and the up-down control. The three must agree, or the next
  // arrow click would start from a stale number.
  form.Edit1->SetText("40");
  EXPECT_EQ(form.Edit1->Text(), "32");
  EXPECT_EQ(form.fileChannelCount, 32);
  EXPECT_EQ(form.UpDown1->Position(), 32);
  form.UpDown1->ClickButton(btNext);
  EXPECT_EQ(form.Edit1->Text(), "32");
  form.Edit1->SetText("0");
  EXPECT_EQ(form.Edit1->Text(), "1");
  EXPECT_EQ(form.fileChannelCount, 1);
  form.UpDown1->ClickButton(btNext);
  EXPECT_EQ(form.Edit1->Text(), "2");
  // The first click goes from 2 to 1, the second stops at the lower limit.
  form.UpDown1->ClickButton(btPrev);
  form.UpDown1->ClickButton(btPrev);
  EXPECT_EQ(form.Edit1->Text(), "1");
  // Not a whole number: the count stays and the application reports it.
  form.Edit1->SetText("x7");
  EXPECT_EQ(form.fileChannelCount, 1);
  ASSERT_TRUE(TDialogService::Instance().LastRecord());
  EXPECT_NE(TDialogService::Instance().LastRecord()->Text.find("'x7'"), std::string::npos);

  // The rate is checked only on closing. A text that is no positive number changes the action to
  // caNone, which keeps the window open, and resets both the text and the stored rate to 1000.
  for (const char* bad : {"abc", "-5", "0", ""}) {
    form.Edit2->SetText(bad);
    TCloseAction action = caHide;
    form.FormClose(nullptr, action);
    EXPECT_EQ(action, caNone) << bad;
    EXPECT_EQ(form.Edit2->Text(), "1000") << bad;
    EXPECT_EQ(form.fileSamplingRate, 1000.0f);
  }
  // Comma and point both work as the decimal separator. The rates are exact in a float, so they
  // can be compared for equality.
  for (const auto& [text, rate] : {std::pair{"2,5", 2.5f}, std::pair{"44100", 44100.0f}, std::pair{"0.5", 0.5f}}) {
    form.Edit2->SetText(text);
    TCloseAction action = caHide;
    form.FormClose(nullptr, action);
    EXPECT_EQ(action, caHide) << text;
    EXPECT_EQ(form.fileSamplingRate, rate);
  }
  // The second argument picks the inputs: 4 disables the rate and leaves the channel count usable,
  // 2 disables the count's arrows.
  form.SetInputsEnabled(false, 4);
  EXPECT_FALSE(form.Edit2->Enabled());
  EXPECT_TRUE(form.Edit1->Enabled());
  form.SetInputsEnabled(false, 2);
  EXPECT_FALSE(form.UpDown1->Enabled());
  // A disabled rate is not parsed on closing, so the bad text neither blocks the window nor
  // replaces the 0.5 stored by the loop above.
  form.Edit2->SetText("abc");
  TCloseAction action = caHide;
  form.FormClose(nullptr, action);
  EXPECT_EQ(action, caHide) << "a disabled rate keeps the last one";
  EXPECT_EQ(form.fileSamplingRate, 0.5f);
}

TEST_F(Popups, OpenDataRangeAndLanguages) {
  TOpenDataWindowForm form(nullptr);
  EXPECT_EQ(form.ComboBoxRange->Items()->Count(), 6);
  EXPECT_EQ(form.ComboBoxRange->Text(), "1");
  EXPECT_TRUE(form.IsSignedBox->Checked());
  EXPECT_EQ(form.UpDownBitNumber->Position(), 8);
  EXPECT_TRUE(form.EditShift->ReadOnly());
  std::vector<std::string> sent;
  bool accept = true;
  // The callback receives the text as typed and decides on it. Both variables are captured by
  // reference, so changing accept below changes the answer for the next text.
  form.onRangeChanged = [&](const std::string& range) {
    sent.push_back(range);
    return accept;
  };
  form.ComboBoxRange->SetText("2,048");
  accept = false;
  form.ComboBoxRange->SetText("abc");
  // A refused range is replaced by \"1,0\" in the box.
  EXPECT_EQ(form.ComboBoxRange->Text(), "1,0");
  // A lower bound, as replacing the refused text may itself report a change; it also guards the
  // two reads below.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0], "2,048");
  EXPECT_EQ(sent[1], "abc");

  form.SetLanguage(1);
  EXPECT_EQ(form.Caption(), "Открыть Данные");
  EXPECT_EQ(form.Label1->Caption(), "Количество каналов:");
  EXPECT_EQ(form.BitBtn2->Caption(), "Ок");
  form.SetLanguage(2);
  EXPECT_EQ(form.Caption(), "Open Data");
  EXPECT_EQ(form.Label2->Caption(), "Sampling rate ( Hz ):");
  form.SetLanguage(1);
  form.Show();
  Picture(&form, "Vandrel-open-data-ru.png");
}

// Holds the gains popup and a log of the rows whose gain was changed. Rows must run first in each
// test, since form is empty until then.
class GainsPopup : public Popups {
 protected:
  void Rows(int n) {
    form = std::make_unique<TFormGains>(nullptr);
    // The handler goes to every row's combo box, and the box's Tag tells which row was changed.
    form->SetFrameCount(static_cast<std::uint32_t>(n), [this](TObject* s) {
      changed.push_back(static_cast<int>(static_cast<TComboBox*>(s)->Tag()));
    });
  }
  std::unique_ptr<TFormGains> form;
  std::vector<int> changed;
};

TEST_F(GainsPopup, RowsAreAddedAndRemovedWithTheirHandlers) {
  Rows(0);
  // With no rows there is nothing to show: ShowAt returns false and leaves the popup alone.
  EXPECT_FALSE(form->ShowAt(POINT{500, 500}, 20, 20));
  form->SetLabels(1, false);  // no rows: nothing
  form->SetFrameCount(3, [this](TObject* s) { changed.push_back(static_cast<int>(static_cast<TComboBox*>(s)->Tag())); });
  ASSERT_EQ(form->rows.size(), 3u);
  const int r = form->rows[0]->Height();
  EXPECT_EQ(r, form->rows[0]->ComboBox1->Height() + 2);
  // Rows are stacked without gaps, each as high as its combo box plus 2, so row i starts at i * r.
  EXPECT_EQ(form->rows[2]->Top(), 2 * r);
  EXPECT_EQ(form->rows[2]->Parent(), form->ScrollBox1);
  form->rows[2]->ComboBox1->Items()->Add("1");
  form->rows[2]->ComboBox1->OnChange(form->rows[2]->ComboBox1);
  EXPECT_EQ(changed, std::vector<int>{2});
  // Equal counts keep the rows as they are.
  TFrameGains* kept = form->rows[1];
  // An equal count returns the same row objects and ignores the null handler; the one set earlier
  // stays in place.
  form->SetFrameCount(3, nullptr);
  EXPECT_EQ(form->rows[1], kept);
  EXPECT_TRUE(static_cast<bool>(kept->ComboBox1->OnChange));
  form->SetLabels(0, true);
  EXPECT_EQ(form->rows[2]->Label1->Caption(), "Channel 2");
  form->SetLabels(1, true);
  EXPECT_EQ(form->rows[0]->Label1->Caption(), "Канал 0");
  form->SetFrameCount(1, nullptr);
  // With false as the second argument the single row stands for all channels and has no number.
  form->SetLabels(1, false);
  EXPECT_EQ(form->rows[0]->Label1->Caption(), "Все каналы");
  form->SetLabels(0, false);
  EXPECT_EQ(form->rows[0]->Label1->Caption(), "All channels");
  form->SetFrameCount(0, nullptr);
  EXPECT_TRUE(form->rows.empty());
  EXPECT_FALSE(form->ShowAt(POINT{500, 500}, 20, 20));
}

// The anchor is the button's top-left corner, followed by its width and height. The popup prefers
// the space above and gives up rows before it gives up that place.
TEST_F(GainsPopup, ShowsAboveBelowAndLeftOfTheButton) {
  Rows(12);
  const int r = form->rows[0]->Height();
  const int w = form->rows[0]->Width();
  // Room above: at most 8 rows, the popup's bottom on the anchor.
  ASSERT_TRUE(form->ShowAt(POINT{400, 600}, 23, 22));
  EXPECT_EQ(form->ScrollBox1->ClientHeight(), 8 * r);
  // The client width equals a full row, so the scroll bar takes its space outside the rows.
  EXPECT_EQ(form->ScrollBox1->ClientWidth(), w);
  EXPECT_EQ(form->ClientHeight(), form->ScrollBox1->Height() + 6);
  EXPECT_EQ(form->Top() + form->Height(), 600);
  EXPECT_EQ(form->Left(), 400);
  EXPECT_TRUE(form->ScrollBox1->VertScrollBarShown()) << "twelve rows scroll";
  form->ScrollBox1->ScrollInView(form->rows[11]);
  EXPECT_GT(form->ScrollBox1->VertPosition(), 0);
  form->Hide();
  // Near the top: below the button.
  ASSERT_TRUE(form->ShowAt(POINT{400, 30}, 23, 22));
  // 30 + 22 = 52, the button's lower edge.
  EXPECT_EQ(form->Top(), 52);
  form->Hide();
  // Near the right edge: to the left, by the popup's and the anchor's widths.
  ASSERT_TRUE(form->ShowAt(POINT{1900, 600}, 23, 22));
  EXPECT_EQ(form->Left(), 1900 - form->Width() - 23);
  // A few rows above a low anchor: as many as fit.
  form->Hide();
  // The anchor leaves three row heights and 12 pixels above it; those pixels take the popup's
  // frame, so three rows show and the other nine scroll.
  ASSERT_TRUE(form->ShowAt(POINT{400, 12 + 3 * r}, 23, 2));
  EXPECT_EQ(form->ScrollBox1->ClientHeight(), 3 * r);

  // The callback is set only now, so the earlier calls of Hide are not in the count.
  int hidden = 0;
  form->onHide = [&](TFormGains* g) {
    EXPECT_EQ(g, form.get());
    ++hidden;
  };
  form->FormDeactivate(nullptr);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(hidden, 1);
}

TEST_F(GainsPopup, Picture) {
  Rows(12);
  form->SetLabels(1, true);
  for (TFrameGains* row : form->rows) {
    for (const char* g : {"1", "2", "4", "8"}) row->ComboBox1->Items()->Add(g);
    row->ComboBox1->SetItemIndex(1);
  }
  ASSERT_TRUE(form->ShowAt(POINT{400, 600}, 23, 22));
  Picture(form.get(), "Vandrel-gains.png");
}

TEST_F(Popups, HorizontalSliderHidesByEscapeAndWhenThePointerLeaves) {
  THorSliderForm slider(nullptr);
  EXPECT_EQ(slider.ClientWidth(), 265);
  EXPECT_EQ(slider.ClientHeight(), 53);
  EXPECT_EQ(slider.TrackBar1->TickStyle(), tsNone);
  slider.SetBounds(300, 300, slider.Width(), slider.Height());
  slider.Show();
  // Activation starts the timer; a nonzero autoHideTimer means that it runs. The test sends the
  // ticks itself, so no real waiting is needed.
  slider.FormActivate(nullptr);
  EXPECT_NE(slider.autoHideTimer, 0u);
  TMessage tick{WM_TIMER, 1, 0, 0};
  // The pointer over it: it stays and the timer runs on.
  SetCursorPos(slider.Left() + 10, slider.Top() + 10);
  slider.OnTimerReady(tick);
  EXPECT_TRUE(slider.Visible());
  EXPECT_NE(slider.autoHideTimer, 0u);
  // On its last column it is still over it.
  SetCursorPos(slider.Left() + slider.Width() - 1, slider.Top() + 10);
  // Perform sends the tick through the form's message dispatch, which also checks that WM_TIMER
  // reaches the handler called directly above. The right edge is exclusive: Left + Width - 1 is
  // inside, Left + Width is outside.
  slider.Perform(WM_TIMER, 1, 0);
  EXPECT_TRUE(slider.Visible());
  // Away: the next tick hides it and ends the timer.
  SetCursorPos(slider.Left() + slider.Width(), slider.Top() + 10);
  slider.Perform(WM_TIMER, 1, 0);
  EXPECT_FALSE(slider.Visible());
  EXPECT_EQ(slider.autoHideTimer, 0u);

  slider.Show();
  slider.FormActivate(nullptr);
  WORD key = VK_ESCAPE;
  // Escape has to end the timer along with hiding the slider, or ticks would go on for a hidden
  // window. The left arrow, tried next, belongs to the track bar and leaves the slider open.
  slider.TrackBar1->OnKeyDown(slider.TrackBar1, key, {});
  EXPECT_FALSE(slider.Visible());
  EXPECT_EQ(slider.autoHideTimer, 0u);
  // Escape ended the timer, so the slider is shown and activated again before the next key.
  slider.Show();
  slider.FormActivate(nullptr);
  key = VK_LEFT;
  slider.TrackBar1->OnKeyDown(slider.TrackBar1, key, {});
  EXPECT_TRUE(slider.Visible());
  slider.TrackBar1->SetMax(50);
  slider.TrackBar1->SetPosition(20);
  Picture(&slider, "Vandrel-horizontal-slider.png");
  slider.FormDeactivate(nullptr);
  EXPECT_FALSE(slider.Visible());
  EXPECT_EQ(slider.autoHideTimer, 0u);
}

TEST_F(Popups, VerticalSliderValueHintAndLimits) {
  TFormVerSlider slider(nullptr);
  EXPECT_EQ(slider.ClientWidth(), 46);
  EXPECT_EQ(slider.ClientHeight(), 96);
  // The bevel leaves 8 pixels in each direction: 46 - 8 and 96 - 8.
  EXPECT_EQ(slider.Bevel2->Width(), 38);
  EXPECT_EQ(slider.Bevel2->Height(), 88);
  EXPECT_EQ(slider.trackBar->ThumbLength(), 20);
  // Each call changes one limit and passes the other back unchanged, giving the range 4..32.
  SetSliderRange(&slider, 4, slider.maxValue);
  SetSliderRange(&slider, slider.minValue, 32);
  int changes = 0;
  slider.onChange = [&](TFormVerSlider*) { ++changes; };
  // The track bar counts downwards while the value grows upwards, so the two are mirrored: value =
  // max + min - position. Here the position is 36 - 20 = 16; position 4 gives 32 and position 32
  // gives 4.
  slider.trackBar->SetPosition(slider.maxValue + slider.minValue - 20);
  EXPECT_EQ(slider.value, 20);
  slider.trackBar->SetPosition(slider.trackBar->Min());  // the top
  EXPECT_EQ(slider.value, 32);
  slider.trackBar->SetPosition(slider.trackBar->Max());  // the bottom
  EXPECT_EQ(slider.value, 4);
  EXPECT_EQ(changes, 3);
  EXPECT_FALSE(slider.hintWindow->Active()) << "no hint while hidden";

  // Shown with its bottom-left corner at the point: it moves up by its height.
  slider.SetBounds(500, 600, slider.Width(), slider.Height());
  slider.trackBar->SetPosition(slider.maxValue + slider.minValue - 12);
  slider.Show();
  EXPECT_EQ(slider.Top(), 600 - slider.Height());
  // Tick spacing grows with the range: 28 / 8 is 3 in whole numbers, plus 1 makes 4. The added 1
  // keeps it above zero for ranges under 8.
  EXPECT_EQ(slider.trackBar->Frequency(), (32 - 4) / 8 + 1);
  ASSERT_TRUE(slider.hintWindow->Active());
  EXPECT_EQ(slider.hintWindow->Caption(), "12");
  EXPECT_EQ(slider.hintWindow->Left(), slider.Left() + slider.Width() + 1);
  // The hint is measured with one extra W, which leaves room around the number.
  EXPECT_EQ(slider.hintWindow->Width(), slider.hintWindow->TextWidth("12W"));
  const RECT thumb = slider.trackBar->ThumbRect();
  // The thumb's rectangle is relative to the track bar, so the positions of the bar and the form
  // are added to get screen rows. The hint only has to span this row, which leaves its exact
  // height to the font.
  const int centre = thumb.top + (thumb.bottom - thumb.top) / 2 + slider.Top() + slider.trackBar->Top() - 1;
  EXPECT_LE(slider.hintWindow->Top(), centre);
  EXPECT_GE(slider.hintWindow->Top() + slider.hintWindow->Height(), centre);
  Picture(&slider, "Vandrel-vertical-slider.png");

  int hides = 0;
  slider.onHide = [&](TFormVerSlider*) { ++hides; };
  // Losing the focus must take the hint down too, as it is a window of its own and would otherwise
  // stay on the screen.
  slider.FormDeactivate(nullptr);
  EXPECT_FALSE(slider.Visible());
  EXPECT_FALSE(slider.hintWindow->Active());
  EXPECT_EQ(hides, 1);
}

TEST_F(Popups, CopyGlyphReplacesWithTheCornerTransparentAndRaisesOnFailure) {
  TImageList source(nullptr), target(nullptr);
  TBitmap picture;
  picture.SetSize(16, 16);
  // Fuchsia fills the corners and blue the middle square, 4..11 in both directions. The corner's
  // colour becomes the transparent one, so pixel (0, 0) loses its alpha while (8, 8) stays blue.
  picture.Canvas()->Brush()->Color = clFuchsia;
  picture.Canvas()->FillRect(RECT{0, 0, 16, 16});
  picture.Canvas()->Brush()->Color = clBlue;
  picture.Canvas()->FillRect(RECT{4, 4, 12, 12});
  source.Add(&picture, nullptr);
  TBitmap plain;
  plain.SetSize(16, 16);
  target.Add(&plain, nullptr);
  target.Add(&plain, nullptr);
  CopyGlyph(&source, 0, &target, 1);
  EXPECT_EQ(target.Image(1)->pixelColor(8, 8), QColor(Qt::blue));
  EXPECT_EQ(target.Image(1)->pixelColor(0, 0).alpha(), 0);
  // The source has only image 0 and the target images 0 and 1. An index past either list raises an
  // exception instead of being ignored.
  EXPECT_THROW(CopyGlyph(&source, 3, &target, 1), Exception);
  EXPECT_THROW(CopyGlyph(&source, 0, &target, 10), Exception);
}

}  // namespace
