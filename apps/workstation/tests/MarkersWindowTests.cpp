// The markers window and the parameter window: the table's fixed height and
// growing width, the picture's scroll bars and background, and the column
// choice.
#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "apps/workstation/logic/Markers.h"
#include "apps/workstation/forms/MarkersWindow.h"
#include "apps/workstation/forms/ParamWindow.h"
#include "apps/workstation/logic/PlotPainting.h"
#include "apps/workstation/tests/WindowTest.h"

using namespace vandrel;

namespace {

using SideWindows = vandrel::test::WindowTest;

TEST_F(SideWindows, MarkersWindowKeepsTheFullTableHeight) {
  TFormMarkersWindow form(nullptr);
  form.Show();
  Application->ProcessMessages();
  ASSERT_GT(form.RowStep, 0);
  EXPECT_EQ(form.StringGrid1->ColCount(), 2);
  EXPECT_EQ(form.StringGrid1->RowCount(), 9);
  EXPECT_EQ(form.StringGrid1->Cells(0, 7), "(Y2-Y1)/(X2-X1)");
  const int line = form.StringGrid1->GridLineWidth();
  const int full = 9 * form.RowStep - 4 * line - 3;
  const int minWidth = form.Width();
  // Lower, then higher: the window comes back to the full table's height each time.
  for (int height : {full / 2, full + 200}) {
    form.SetHeight(height);
    Application->ProcessMessages();
    EXPECT_EQ(form.Height(), full) << height;
  }
  // Wider up to four times the table with its scroll bar.
  form.SetWidth(minWidth * 10);
  Application->ProcessMessages();
  const int maxWidth = 4 * (form.GridWidth + form.GetFrameMetrics().scrollWidth);
  EXPECT_EQ(form.Width(), maxWidth);
  // The value column takes the width the labels leave.
  EXPECT_EQ(form.StringGrid1->ColWidths(1),
            form.StringGrid1->ClientWidth() - form.StringGrid1->ColWidths(0) - line);
  form.SetWidth(minWidth);
  Application->ProcessMessages();

  form.ShowValues(MarkerRows(MarkerPoint{120.0, 1.5}, MarkerPoint{370.0, -0.25}));
  EXPECT_EQ(form.StringGrid1->Cells(1, 4), "250.0000");
  Picture(&form, "Vandrel-markers-window.png");
}

TEST_F(SideWindows, ParameterPictureScrollsInTenPixelSteps) {
  TParamForm form(nullptr);
  form.SetBounds(100, 100, 300 + 17, 200);
  form.Show();
  Application->ProcessMessages();
  EXPECT_EQ(form.ComboBox1->Items()->Count(), 32);
  EXPECT_EQ(form.ComboBox1->ItemIndex(), 0);
  // Without a picture: no scroll bars, the form keeps its own brush.
  form.FormResize(nullptr);
  EXPECT_FALSE(form.ScrollBar1->Visible());
  form.PaintBox1->Repaint();
  Application->ProcessMessages();
  EXPECT_EQ(form.FormBrush, form.OwnBrush);

  // A picture 1000 pixels wide and as high as the box: the horizontal bar only, 0..100.
  form.Picture = std::make_unique<TBitmap>();
  form.Picture->SetSize(1000, 60);
  form.Picture->Canvas()->Brush()->Color = clWhite;
  form.Picture->Canvas()->FillRect(RECT{0, 0, 1000, 60});
  form.Picture->Canvas()->Brush()->Color = clRed;
  form.Picture->Canvas()->FillRect(RECT{10, 0, 20, 60});
  form.FormResize(nullptr);
  Application->ProcessMessages();
  ASSERT_TRUE(form.ScrollBar1->Visible());
  EXPECT_FALSE(form.ScrollBar2->Visible());
  EXPECT_EQ(form.ScrollBar1->Min(), 0);
  EXPECT_EQ(form.ScrollBar1->Max(), 100);
  EXPECT_EQ(form.ScrollBar1->Position(), 0);
  // One step moves the picture 10 pixels to the left; below it the button face shows.
  form.ScrollBar1->SetPosition(1);
  form.PaintBox1->Repaint();
  Application->ProcessMessages();
  EXPECT_EQ(form.FormBrush, GetStockObject(NULL_BRUSH));
  const QImage& shown = form.PaintBox1->Image();
  EXPECT_EQ(shown.pixelColor(0, 10).rgb() & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown.pixelColor(10, 10).rgb() & 0xFFFFFF, 0xFFFFFFu);
  const COLORREF face = ColorToRGB(clBtnFace);
  const QColor below = shown.pixelColor(5, 100);
  EXPECT_EQ(RGB(below.red(), below.green(), below.blue()), face);
  // A picture that fits hides the bar again; no picture gives the form its brush back.
  form.Picture->SetSize(100, 60);
  form.FormResize(nullptr);
  EXPECT_FALSE(form.ScrollBar1->Visible());
  form.Picture.reset();
  form.PaintBox1->Repaint();
  Application->ProcessMessages();
  EXPECT_EQ(form.FormBrush, form.OwnBrush);
}

TEST_F(SideWindows, ParameterColumnsAndLanguage) {
  TParamForm form(nullptr);
  int rebuilt = 0;
  form.onColumnsChanged = [&] { ++rebuilt; };
  form.ComboBox1->SetItemIndex(3);
  form.ComboBox1->OnChange(form.ComboBox1);
  EXPECT_EQ(form.ColumnCount, 4);
  EXPECT_EQ(rebuilt, 1);
  // Six channels in four columns: a row of four and a row of two.
  const std::vector<int> channels = {0, 1, 2, 3, 4, 5};
  const RECT area = MeasureInfoArea(6, form.ColumnCount, 100, 10, 4);
  EXPECT_EQ(area.right, 400);
  const auto places = PlaceInfoBlocks(area, channels, 100, 40, form.ColumnCount, true);
  ASSERT_EQ(places.size(), 6u);
  EXPECT_EQ(places[3].y, 0);
  EXPECT_EQ(places[4].x, 0);
  EXPECT_EQ(places[4].y, 40);
  EXPECT_EQ(places[5].x, 100);
  form.SetLanguage(1);
  EXPECT_EQ(form.Caption(), "Параметры");
  EXPECT_EQ(form.LabelCols->Caption(), "Колонки:");
  // A picture of the six blocks, as the info view writes it, to look at.
  InfoContent content;
  content.parameters = {true, true, true, false, false};
  content.language = 1;
  form.Picture = std::make_unique<TBitmap>();
  TCanvas* canvas = form.Picture->Canvas();
  canvas->Font()->SetName("Courier");
  canvas->Font()->SetSize(8);
  const int h = canvas->TextHeight("1j") * 11 / 10;
  const int w = canvas->TextWidth("SINAD = -00000,000") * 5 / 4;
  const RECT picture = MeasureInfoArea(6, form.ColumnCount, w, h, InfoBlockLines(content));
  form.Picture->SetSize(picture.right, picture.bottom);
  canvas = form.Picture->Canvas();
  canvas->Font()->SetName("Courier");
  canvas->Font()->SetSize(8);
  canvas->Brush()->Color = clBtnFace;
  canvas->FillRect(picture);
  canvas->Brush()->Style = bsClear;
  for (const InfoPlace& place : PlaceInfoBlocks(picture, channels, w, h * InfoBlockLines(content), form.ColumnCount, true)) {
    ChannelStats stats;
    stats.minimum = static_cast<std::int16_t>(-1000 * (place.channel + 1));
    stats.maximum = static_cast<std::int16_t>(1000 * (place.channel + 1));
    stats.mean = 12.5f;
    const auto lines = ChannelInfoLines(content, place.channel, stats, InfoScale(content), 1);
    for (std::size_t i = 0; i < lines.size(); ++i) canvas->TextOut(place.x, place.y + static_cast<int>(i) * h, lines[i]);
  }
  form.SetClientWidth(360);
  form.Show();
  form.FormResize(nullptr);
  Picture(&form, "Vandrel-parameters-window-ru.png");
  form.SetLanguage(2);
  EXPECT_EQ(form.LabelCols->Caption(), "Columns:");
}

}  // namespace
