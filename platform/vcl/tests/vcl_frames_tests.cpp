// Forms layer: scroll boxes with frames, hint windows, rich lines, pictures replaced in image
// lists and menus, form pictures, canvases over foreign contexts, track-bar thumbs.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Frames.h"
#include "platform/vcl/Vcl.h"
#include "platform/vcl/tests/FormTest.h"

namespace {

// Checks parts of the forms layer where one object shows or draws through another: frames in a
// scroll box, an image list behind buttons, tabs and menus, and a canvas over another's context.
// Expected positions are worked out from the sizes set in the test, and pictures are judged by
// sampled pixels. Row, Centre and Filled are helpers for these tests. The form is new for each
// test and frees what it owns.
class Frames : public FormTest {
 protected:
  Frames() : FormTest(0, 0, 400, 300) {}
};

// A row built in code: a label and a combo box.
class Row : public TFrame {
 public:
  // The frame owns both children, so deleting a row takes them along. Its height of 23 is also the
  // step by which the scroll test stacks rows.
  explicit Row(TComponent* owner) : TFrame(owner), label(new TLabel(this)), combo(new TComboBox(this)) {
    label->SetParent(this);
    label->SetAlign(alLeft);
    label->SetCaption("Row");
    combo->SetParent(this);
    combo->SetBounds(60, 0, 80, 21);
    SetBounds(0, 0, 150, 23);
  }
  TLabel* label;
  TComboBox* combo;
};

// A missing icon gives an invalid colour, so the comparison fails instead of reading a pixel from
// a null image.
QColor Centre(const QIcon& icon) {
  const QImage img = icon.pixmap(16, 16).toImage();
  return img.isNull() ? QColor() : img.pixelColor(8, 8);
}

// Returns the address of the caller's own bitmap; nothing is allocated.
TBitmap* Filled(TBitmap& b, TColor colour, int w = 16, int h = 16) {
  b.SetSize(w, h);
  b.Canvas()->Brush()->Color = colour;
  b.Canvas()->FillRect(RECT{0, 0, w, h});
  return &b;
}

// Twelve rows of 23 make 276 pixels of content in a client area 92 high, so the vertical bar is
// needed.
TEST_F(Frames, ScrollBoxHoldsFramesAndScrollsARowIntoView) {
  auto* box = Add<TScrollBox>();
  box->SetBorderStyle(bsNone);
  std::vector<Row*> rows;
  for (int i = 0; i < 12; ++i) {
    auto* row = new Row(form);
    row->SetParent(box);
    row->SetTop(i * 23);
    row->combo->SetTag(i);
    rows.push_back(row);
  }
  box->SetClientWidth(150);
  box->SetClientHeight(4 * 23);
  form->Show();
  EXPECT_EQ(box->ClientHeight(), 4 * 23);
  EXPECT_EQ(box->ClientWidth(), 150) << "the scroll bar is added outside the client area";
  EXPECT_TRUE(box->VertScrollBarShown());
  EXPECT_EQ(box->VertPosition(), 0);

  box->ScrollInView(rows[10]);
  // Row 10 ends at 11 * 23 = 253; less the 92 visible, the position is 161. Row 1 then lies above
  // the view, so its top is brought to the box's top, at 23.
  EXPECT_EQ(box->VertPosition(), 11 * 23 - 4 * 23) << "the row's bottom meets the box's bottom";
  box->ScrollInView(rows[1]);
  EXPECT_EQ(box->VertPosition(), 23);
  EXPECT_EQ(rows[5]->Parent(), box);
  EXPECT_EQ(rows[5]->combo->Tag(), 5);

  // Fewer rows than room: nothing to scroll.
  for (int i = 3; i < 12; ++i) delete rows[static_cast<std::size_t>(i)];
  // The three rows left take 69 of the 92 pixels. The range is worked out again after the
  // deletions, and the bar goes.
  box->UpdateRange();
  EXPECT_FALSE(box->VertScrollBarShown());
}

TEST_F(Frames, HintWindowShowsItsTextAtTheRectangle) {
  THintWindow hint(nullptr);
  EXPECT_FALSE(hint.Active());
  const int w = hint.TextWidth("12W");
  EXPECT_GT(w, hint.TextWidth("12"));
  // The rectangle is built from the measured width, so the check on Width shows that the window
  // takes it unchanged.
  hint.ActivateHint(RECT{300, 200, 300 + w, 216}, "12");
  EXPECT_TRUE(hint.Active());
  EXPECT_EQ(hint.Caption(), "12");
  EXPECT_EQ(hint.Left(), 300);
  EXPECT_EQ(hint.Top(), 200);
  EXPECT_EQ(hint.Width(), w);
  EXPECT_EQ(hint.Color(), clInfoBk);
  hint.ReleaseHandle();
  EXPECT_FALSE(hint.Active());
}

TEST_F(Frames, RichLinesArePlainTextRuns) {
  auto* rich = Add<TRichEdit>();
  rich->AddRunsLine({{"<b>12:00</b> ", clBlue, true}, {"driver & board", clRed, false}});
  rich->AddColoredLine("second", clGreen);
  ASSERT_EQ(rich->Lines()->Count(), 2);
  EXPECT_EQ(rich->Lines()->Strings(0), "<b>12:00</b> driver & board");
  // The cast is unchecked and holds only while the control's widget is a QPlainTextEdit.
  auto* edit = static_cast<QPlainTextEdit*>(rich->Widget());
  const QTextBlock first = edit->document()->firstBlock();
  EXPECT_EQ(first.text().toStdString(), "<b>12:00</b> driver & board") << "markup is never interpreted";
  QTextCursor c(first);
  // A cursor's charFormat describes the character before it. The first run is 13 characters long,
  // tags and space included, so position 2 falls in it and position 20 in the second.
  c.setPosition(first.position() + 2);
  EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 255));
  c.setPosition(first.position() + 20);
  EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
}

// Button, tab and menu item refer to image 1 by index. Replacing that image in the list must
// change all three icons without the index being set again.
TEST_F(Frames, ReplacedImagesShowOnButtonsTabsAndMenus) {
  auto* images = new TImageList(form);
  TBitmap strip;
  Filled(strip, clRed, 32, 16);
  ASSERT_EQ(images->AddMasked(&strip, clFuchsia), 0);
  ASSERT_EQ(images->Count(), 2);

  auto* bar = Add<TToolBar>();
  bar->SetImages(images);
  auto* button = new TToolButton(form);
  button->SetParent(bar);
  button->SetImageIndex(1);
  auto* pages = Add<TPageControl>();
  pages->SetImages(images);
  auto* sheet = new TTabSheet(form);
  sheet->SetPageControl(pages);
  sheet->SetImageIndex(1);
  auto* menu = new TPopupMenu(form);
  menu->SetImages(images);
  auto* item = new TMenuItem(form);
  menu->Items()->Add(item);
  item->SetImageIndex(1);

  auto* tool = qobject_cast<QToolButton*>(button->Widget());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(Centre(tool->icon()), QColor(Qt::red));

  TBitmap green;
  Filled(green, clLime);
  // The 4 by 4 corner in the mask colour turns transparent, while the centre sampled by Centre
  // stays green.
  green.Canvas()->Brush()->Color = clFuchsia;
  green.Canvas()->FillRect(RECT{0, 0, 4, 4});
  EXPECT_TRUE(images->ReplaceMasked(1, &green, clFuchsia));
  EXPECT_EQ(Centre(tool->icon()), QColor(Qt::green)) << "the tool button shows the new picture";
  EXPECT_EQ(Centre(pages->Tabs()->tabIcon(0)), QColor(Qt::green));
  EXPECT_EQ(Centre(item->Action()->icon()), QColor(Qt::green));
  EXPECT_EQ(images->Image(1)->pixelColor(1, 1).alpha(), 0) << "the mask colour is transparent";
  EXPECT_EQ(images->Image(0)->pixelColor(8, 8), QColor(Qt::red));

  // Images 0 and 1 exist, so 2 and -1 are refused; an empty bitmap is refused even for a valid
  // index.
  EXPECT_FALSE(images->ReplaceMasked(2, &green, clFuchsia));
  EXPECT_FALSE(images->Replace(-1, &green, nullptr));
  TBitmap empty;
  EXPECT_FALSE(images->Replace(0, &empty, nullptr));
}

TEST_F(Frames, MenuBitmapRedrawnAtRunTime) {
  auto* menu = new TMainMenu(form);
  auto* item = new TMenuItem(form);
  menu->Items()->Add(item);
  EXPECT_TRUE(item->Bitmap()->Empty());
  EXPECT_TRUE(item->Action()->icon().isNull());
  // Draws straight into the item's own bitmap. BitmapChanged follows each drawing to carry the new
  // pixels to the action's icon.
  Filled(*item->Bitmap(), clBlue);
  item->BitmapChanged();
  EXPECT_EQ(Centre(item->Action()->icon()), QColor(Qt::blue));
  item->Bitmap()->Canvas()->Brush()->Color = clYellow;
  item->Bitmap()->Canvas()->FillRect(RECT{0, 0, 16, 16});
  item->BitmapChanged();
  EXPECT_EQ(Centre(item->Action()->icon()), QColor(Qt::yellow));
}

TEST_F(Frames, FormImageAndCanvasOverAForeignContext) {
  form->SetColor(clWhite);
  auto* panel = Add<TPanel>();
  panel->SetBounds(10, 10, 50, 40);
  panel->SetColor(clRed);
  form->Show();
  // The caller owns the returned bitmap, hence the unique_ptr.
  std::unique_ptr<TBitmap> picture(form->GetFormImage());
  ASSERT_FALSE(picture->Empty());
  EXPECT_EQ(picture->Width(), form->ClientWidth());
  EXPECT_EQ(picture->Height(), form->ClientHeight());
  // The panel covers x from 10 to 59 and y from 10 to 49, so (30, 30) shows its red and (200, 200)
  // the bare form.
  EXPECT_EQ(picture->Canvas()->Pixel(30, 30), clRed);
  EXPECT_EQ(picture->Canvas()->Pixel(200, 200), clWhite);

  // A canvas that draws through a context it does not own.
  TBitmap target;
  Filled(target, clWhite, 60, 60);
  HDC dc = target.Canvas()->Handle();
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    EXPECT_EQ(canvas.Handle(), dc);
    canvas.Pen()->Color = clBlue;
    // Equal start and end points draw the whole ellipse. The box excludes its right and lower
    // edges, so the circle spans 10 to 50 around (30, 30) and touches (30, 10) and (10, 30). An
    // arc is not filled, so the centre stays white.
    canvas.Arc(10, 10, 51, 51, 60, 30, 60, 30);
    EXPECT_EQ(canvas.Pixel(30, 10), clBlue);
    EXPECT_EQ(canvas.Pixel(30, 30), clWhite);
  }
  // The context outlives the canvas that used it.
  EXPECT_EQ(static_cast<TColor>(GetPixel(dc, 30, 10)), clBlue);
  EXPECT_EQ(target.Canvas()->Pixel(10, 30), clBlue);
}

TEST_F(Frames, TrackBarThumbStatusTextAndMaximisedMetrics) {
  auto* bar = Add<TTrackBar>();
  bar->SetOrientation(trVertical);
  bar->SetBounds(8, 8, 30, 80);
  bar->SetMin(4);
  bar->SetMax(32);
  EXPECT_EQ(bar->ThumbLength(), 20);
  bar->SetPosition(4);
  // The thumb is read at both ends of the range, and both rectangles must fit into the bar's
  // height of 80.
  const RECT top = bar->ThumbRect();
  bar->SetPosition(32);
  const RECT bottom = bar->ThumbRect();
  EXPECT_LT(top.top, bottom.top) << "the minimum of a vertical bar is at the top";
  EXPECT_GT(top.bottom, top.top);
  EXPECT_GE(top.top, 0);
  EXPECT_LE(bottom.bottom, 80);

  auto* status = Add<TStatusBar>();
  EXPECT_GT(status->TextWidth("Частота 1000 Hz"), status->TextWidth("Частота"));
  EXPECT_EQ(status->TextWidth(""), 0);

  // A maximised window covers the primary screen's available area, its frame outside.
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  // The frame counts on both sides: at 4 pixels each, an available width of 1920 gives 1928.
  EXPECT_EQ(GetSystemMetrics(SM_CXMAXIMIZED), avail.width() + 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), avail.height() + 2 * GetSystemMetrics(SM_CYFRAME));
  EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
  EXPECT_EQ(GetSystemMetrics(SM_CYFRAME), 4);
}

}  // namespace
