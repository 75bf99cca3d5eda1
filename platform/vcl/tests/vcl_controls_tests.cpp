// Forms layer: pages, tool bars, list views, grids, spin edits, gauges, menus, clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/Vcl.h"
#include "platform/vcl/tests/FormTest.h"

namespace {

// Drives the controls from code and from their user side, then checks the result in the control,
// in the Qt widget beneath it or in drawn pixels. The user's side is reached by calls such as
// Click, SelectTab, a QAction's trigger or a selection made in the Qt widget, and several tests
// count handler calls to tell the two routes apart. Tests on the fixture share only the form,
// built anew for each one. Controls placed by Add are owned by that form, so the tests leave them
// for it to free.
class Controls : public FormTest {
 protected:
  Controls() : FormTest(0, 0, 420, 300) {}
};

// Three independent parts: the spin edit keeps its value in range, the page control separates code
// from user choices, and the tool buttons form an exclusive group.
TEST_F(Controls, SpinEditPageControlAndToolButtonSettersFollowTheRules) {
  auto* spin = Add<TCSpinEdit>();
  spin->SetMinValue(1);
  spin->SetMaxValue(32);
  int spinChanges = 0;
  // The handler is attached after the range is set, so nothing the range does to the value is
  // counted.
  spin->OnChange = [&](TObject*) { ++spinChanges; };
  spin->SetValue(5);
  spin->SetValue(5);
  EXPECT_EQ(spinChanges, 1) << "Value set from code runs OnChange once per change";
  // 99 is cut to the maximum, 32, and that counts as the second change. StepUp at the maximum
  // changes nothing, so the count stays at 2.
  spin->SetValue(99);
  EXPECT_EQ(spin->Value(), 32);
  spin->StepUp();
  EXPECT_EQ(spin->Value(), 32);
  EXPECT_EQ(spinChanges, 2);

  auto* pages = Add<TPageControl>();
  // A sheet is owned by the form but joins the pages through SetPageControl. The order of those
  // calls gives the index: a is 0, b is 1.
  auto* a = new TTabSheet(form);
  auto* b = new TTabSheet(form);
  a->SetPageControl(pages);
  b->SetPageControl(pages);
  a->SetCaption("File");
  b->SetCaption("Sync");
  int pageChanges = 0, shows = 0;
  pages->OnChange = [&](TObject*) { ++pageChanges; };
  b->OnShow = [&](TObject*) { ++shows; };
  pages->SetActivePage(b);
  EXPECT_EQ(pages->ActivePage(), b);
  EXPECT_EQ(pageChanges, 0) << "choosing the page from code does not run OnChange";
  EXPECT_EQ(shows, 1);
  bool allow = false;
  // The handler captures allow by reference, so flipping that variable later changes the answer
  // without attaching a new handler. SelectTab asks it first: refused, page 1 stays and OnChange
  // does not run; allowed, page 0 comes up and OnChange runs once.
  pages->OnChanging = [&](TObject*, bool& ok) { ok = allow; };
  pages->SelectTab(0);
  EXPECT_EQ(pages->ActivePageIndex(), 1) << "OnChanging refused";
  allow = true;
  pages->SelectTab(0);
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  EXPECT_EQ(pageChanges, 1);
  b->SetTabVisible(false);
  EXPECT_FALSE(pages->Tabs()->isTabVisible(1));
  EXPECT_EQ(pages->Tabs()->tabText(0).toStdString(), "File");

  auto* bar = Add<TToolBar>();
  auto* t1 = Add<TToolButton>(bar);
  auto* t2 = Add<TToolButton>(bar);
  // This button is neither checkable nor grouped; it serves only the layout check at the end.
  auto* plain = Add<TToolButton>(bar);
  for (auto* t : {t1, t2}) {
    t->SetStyle(tbsCheck);
    t->SetGrouped(true);
  }
  int clicks = 0;
  t1->OnClick = [&](TObject*) { ++clicks; };
  t1->SetDown(true);
  EXPECT_EQ(clicks, 0);
  // Pressing t2 releases t1 without running t1's OnClick: the count read after t1's own Click is
  // 1, so neither SetDown nor the release added to it.
  t2->Click();
  EXPECT_TRUE(t2->Down());
  EXPECT_FALSE(t1->Down()) << "grouped neighbours exclude each other";
  t1->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(t1->Down());
  EXPECT_GT(plain->Left(), t2->Left()) << "buttons are laid out left to right";
}

// An index past the end is cut to the last choice, and a negative one means no choice. OnClick
// follows real changes only: 1 becomes 0 (first click), -1 clears the choice (second), and -5 is
// again -1, so the count remains 2.
TEST_F(Controls, RadioGroupIndexBeyondTheLastChoiceSelectsTheLast) {
  auto* group = Add<TRadioGroup>();
  int clicks = 0;
  group->OnClick = [&](TObject*) { ++clicks; };
  group->Items()->Add("16");
  group->SetItemIndex(1);
  EXPECT_EQ(group->ItemIndex(), 0);
  EXPECT_EQ(clicks, 1);
  group->SetItemIndex(-1);
  EXPECT_EQ(group->ItemIndex(), -1);
  group->SetItemIndex(-5);
  EXPECT_EQ(group->ItemIndex(), -1);
  EXPECT_EQ(clicks, 2);
  group->Items()->Clear();
  group->SetItemIndex(3);  // nothing to choose
  EXPECT_EQ(group->ItemIndex(), -1);
}

// Calls Step by hand instead of waiting for time to pass, which makes the frame numbers exact.
// Step has to check for itself that the picture is both switched on and visible.
TEST_F(Controls, AnimatedPictureStepsOnlyWhileSwitchedOnAndShown) {
  auto* picture = Add<TAnimatedImage>();
  picture->SetBounds(0, 0, 8, 8);
  const TColor colours[3] = {clRed, clGreen, clBlue};
  for (TColor colour : colours) {
    TBitmap frame;
    frame.SetSize(8, 8);
    frame.Canvas()->Brush()->Color = colour;
    frame.Canvas()->FillRect(RECT{0, 0, 8, 8});
    picture->AddFrame(frame);
  }
  // Reads the picture afresh at each call; (4, 4) is in the middle of the 8 by 8 frame.
  const auto shown = [&] { return picture->Picture()->Bitmap()->Canvas()->Pixel(4, 4); };
  EXPECT_EQ(shown(), clRed) << "the first frame shows at once";
  picture->Step();
  EXPECT_EQ(picture->Frame(), 0) << "switched off, the picture stands still";
  picture->SetAnimate(true);
  picture->SetVisible(false);
  EXPECT_FALSE(picture->Animating());
  picture->Step();
  EXPECT_EQ(picture->Frame(), 0) << "hidden, the picture stands still";
  picture->SetVisible(true);
  EXPECT_TRUE(picture->Animating());
  // Four steps over three frames give 1, 2, 0, 1. The third shows the wrap to the start, and the
  // fourth leaves frame 1, which the check after switching off expects.
  for (int i = 1; i <= 4; ++i) {
    picture->Step();
    EXPECT_EQ(picture->Frame(), i % 3);
    EXPECT_EQ(shown(), colours[i % 3]);
  }
  picture->SetAnimate(false);
  picture->Step();
  EXPECT_EQ(picture->Frame(), 1) << "switched off, it keeps its frame";
}

TEST_F(Controls, ListViewRowsAreCustomDrawnThroughTheCanvas) {
  auto* view = Add<TListView>();
  view->SetViewStyle(vsReport);
  view->Columns()->Add()->SetCaption("Channel");
  view->Columns()->Add()->SetCaption("Value");
  for (int i = 0; i < 3; ++i) {
    TListItem* it = view->Items()->Add();
    it->SetCaption("ch" + std::to_string(i));
    it->SubItems()->Add(std::to_string(i * 10));
  }
  // The caption fills column 0 and the first sub-item column 1, so row 2 shows 2 * 10 there.
  EXPECT_EQ(view->Tree()->topLevelItem(2)->text(1).toStdString(), "20");
  std::vector<std::pair<int, bool>> selections;
  view->OnSelectItem = [&](TObject*, TListItem* it, bool sel) { selections.emplace_back(it->Index(), sel); };
  // The flag def arrives by reference and decides who paints. Row 1 leaves it alone, so the
  // default drawing goes on with the brush colour set here; row 2 clears it after painting, so the
  // default drawing does not cover the red square.
  view->OnCustomDrawItem = [](TListView* v, TListItem* it, TCustomDrawState, bool& def) {
    if (it->Index() == 1) v->Canvas()->Brush()->Color = clYellow;  // default drawing in my colours
    if (it->Index() == 2) {                                         // drawn by the handler itself
      HDC dc = v->Canvas()->Handle();
      RECT r{0, 0, 5, 5};
      HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(dc, &r, b);
      // FillRect takes the brush as an argument and it is never selected into the context, so it
      // can be deleted straight away. The handler created it and has to free it.
      DeleteObject(b);
      def = false;
    }
  };
  // A new QImage has undefined pixels, so the colours checked below must come from PaintRow. It
  // paints one row into the image, with no need to show the form.
  QImage row(100, 18, QImage::Format_RGB32);
  view->PaintRow(row, 1, {});
  EXPECT_EQ(row.pixelColor(90, 2), QColor(Qt::yellow));
  view->PaintRow(row, 2, {});
  // (2, 2) lies inside the 5 by 5 square filled by the handler.
  EXPECT_EQ(row.pixelColor(2, 2), QColor(Qt::red));
  view->SetItemIndex(1);
  EXPECT_EQ(view->Selected(), view->Items()->Item(1));
  EXPECT_TRUE(selections.empty()) << "selecting from code runs no handler";
  // Changing the current item in the Qt tree stands for the user's choice and does run
  // OnSelectItem. Only the last entry is compared, since the row losing the selection may be
  // reported as well.
  view->Tree()->setCurrentItem(view->Tree()->topLevelItem(0));
  ASSERT_FALSE(selections.empty());
  EXPECT_EQ(selections.back(), (std::pair<int, bool>{0, true}));
  // Deleting through Items also removes the tree's row, and later rows move up: the former row 1
  // is now row 0.
  view->Items()->Delete(0);
  EXPECT_EQ(view->Tree()->topLevelItemCount(), 2);
  EXPECT_EQ(view->Items()->Item(0)->Caption(), "ch1");
}

// Cells and SetCells take the column first, while the Qt table's item and setCurrentCell take the
// row first. Mixing them up addresses another cell.
TEST_F(Controls, StringGridCellsFixedPartsAndRefusedSelection) {
  auto* grid = Add<TStringGrid>();
  grid->SetColCount(2);
  grid->SetRowCount(9);
  grid->SetFixedCols(0);
  grid->SetFixedRows(1);
  grid->SetCells(0, 3, "RMS");
  grid->SetCells(1, 3, "1.25 V");
  // With 2 columns, column 5 does not exist: the write is dropped and reading the cell gives an
  // empty text.
  grid->SetCells(5, 5, "outside");  // ignored
  EXPECT_EQ(grid->Cells(1, 3), "1.25 V");
  EXPECT_EQ(grid->Cells(5, 5), "");
  EXPECT_FALSE(grid->Table()->item(0, 0)->flags() & Qt::ItemIsSelectable) << "fixed row";
  // Only row 4 is refused. Row 2 is accepted first, so after the attempt on row 4 the grid must
  // still report row 2.
  grid->OnSelectCell = [](TObject*, int, int row, bool& can) { can = row != 4; };
  grid->Table()->setCurrentCell(2, 1);
  grid->Table()->setCurrentCell(4, 1);
  EXPECT_EQ(grid->Row(), 2);
}

// A cell's text too long for it shows its beginning as far as the cell goes and an ellipsis; one
// that fits shows whole.
TEST_F(Controls, StringGridCellTextTooLongForItsCellIsShortenedWithAnEllipsis) {
  auto* grid = Add<TStringGrid>();
  grid->SetBounds(10, 10, 300, 120);
  grid->SetColCount(2);
  grid->SetRowCount(3);
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  grid->SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing});
  grid->SetColWidths(1, 110);
  grid->SetCells(1, 1, "10");
  grid->SetCells(1, 2, "3.33333333333333");
  // The table must be shown and its pending messages handled before the grab, so that the layout
  // and cell rectangles are settled.
  form->Show();
  Application->ProcessMessages();
  QTableWidget* table = grid->Table();
  // Grabbing the viewport rather than the whole table gives the picture the same origin as
  // visualRect.
  const QImage picture = table->viewport()->grab().toImage();
  // The rightmost column of the cell's row where the text has ink (-1: none).
  const auto inkEnd = [&](int row) {
    // The inset keeps the grid lines out of the scan, as a line would otherwise count as ink. The
    // background is sampled in the cell's corner, so that pixel must be free of text.
    const QRect cell = table->visualRect(table->model()->index(row, 1)).adjusted(1, 2, -2, -2);
    const QRgb background = picture.pixel(cell.left() + 1, cell.top() + 1);
    int end = -1;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x)
        if (picture.pixel(x, y) != background) end = std::max(end, x - cell.left());
    // The width returned is that of the inset rectangle, so it can be compared directly with the
    // ink position, which is counted from the same left edge.
    return std::make_pair(end, cell.width());
  };
  const QFontMetrics metrics(table->font());
  const auto [shortEnd, width] = inkEnd(1);
  EXPECT_GT(shortEnd, 0);
  EXPECT_LT(shortEnd, width / 2) << "\"10\" shows whole";
  const auto [longEnd, same] = inkEnd(2);
  // The ink must come within three digit widths of the right edge. Shortening the text much
  // earlier than needed would fail here.
  EXPECT_GT(longEnd, width - 3 * metrics.horizontalAdvance(QLatin1Char('3')))
      << "as many digits as the cell holds before the ellipsis";
  // Positions run from 0 to width - 1, so this demands that the last column be blank.
  EXPECT_LT(longEnd, width - 1) << "no digit cut at the cell's edge";
  // The picture is kept only when the variable names a directory; unset or empty, nothing is
  // written.
  if (const char* keep = std::getenv("QOR_KEEP_PICTURES"); keep && *keep)
    picture.save(QString::fromStdString(std::string(keep) + "/vcl-grid-ellipsis.png"));
}

// Calls DrawItem directly with an image, so no drop-down list has to open. The handler finds its
// target through the combo's canvas, which must refer to that image while the handler runs.
TEST_F(Controls, OwnerDrawnComboItemsDrawThroughTheCanvasContext) {
  auto* combo = Add<TComboBox>();
  combo->SetStyle(csOwnerDrawFixed);
  combo->SetItemHeight(20);
  combo->Items()->SetCommaText("first,second");
  std::vector<int> drawn;
  combo->OnDrawItem = [&, combo](TWinControl*, int index, RECT r, TOwnerDrawState) {
    drawn.push_back(index);
    TCanvas* c = combo->Canvas();
    c->Brush()->Color = index == 0 ? clGreen : clBlue;
    c->FillRect(r);
    EXPECT_NE(c->Handle(), nullptr);
  };
  QImage item(60, 20, QImage::Format_RGB32);
  combo->DrawItem(item, 1, RECT{0, 0, 60, 20}, {});
  // Item 1 alone was asked for, so one entry is expected; its index also selects blue rather than
  // green.
  EXPECT_EQ(drawn, std::vector<int>{1});
  EXPECT_EQ(item.pixelColor(30, 10), QColor(Qt::blue));
}

// Checks the menu on both levels: the items as the program sees them and the Qt actions and
// submenu as the user sees them, which have to stay in step.
TEST_F(Controls, MenuItemsCheckRadioGroupsAndChangeAtRunTime) {
  auto* menu = new TMainMenu(form);
  form->SetMenu(menu);
  auto* file = new TMenuItem(form);
  file->SetCaption("&File");
  menu->Items()->Add(file);
  std::vector<TMenuItem*> modes;
  int clicked = -1;
  for (int i = 0; i < 3; ++i) {
    auto* m = new TMenuItem(form);
    m->SetCaption("Mode " + std::to_string(i));
    m->SetRadioItem(true);
    m->SetGroupIndex(1);
    m->SetAutoCheck(true);
    m->SetTag(i);
    // The three items share this code and are told apart by the sender's Tag. The cast relies on
    // the handler being attached to menu items only.
    m->OnClick = [&clicked](TObject* s) { clicked = static_cast<int>(static_cast<TMenuItem*>(s)->Tag()); };
    file->Add(m);
    modes.push_back(m);
  }
  modes[0]->SetChecked(true);
  modes[2]->Action()->trigger();  // chosen by the user
  EXPECT_EQ(clicked, 2);
  EXPECT_TRUE(modes[2]->Checked());
  EXPECT_FALSE(modes[0]->Checked()) << "radio items of one group exclude each other";

  // Items created and freed while the program runs.
  auto* extra = new TMenuItem(nullptr);
  extra->SetCaption("Recent");
  // The extra item has no owner, so the test deletes it itself. Its destructor has to take it out
  // of the parent's list and the Qt submenu, which brings both counts from 4 back to 3.
  file->Insert(0, extra);
  EXPECT_EQ(file->Count(), 4);
  EXPECT_EQ(file->SubMenu()->actions().size(), 4);
  delete extra;
  EXPECT_EQ(file->Count(), 3);
  EXPECT_EQ(file->SubMenu()->actions().size(), 3);
  modes[1]->SetShortCut(TextToShortCut("Ctrl+S"));
  EXPECT_EQ(ShortCutToText(modes[1]->ShortCut()), "Ctrl+S");
  EXPECT_EQ(modes[1]->Action()->shortcut().toString().toStdString(), "Ctrl+S");
  EXPECT_GT(form->Height() - form->ClientHeight(), 0) << "the menu bar takes room above the client area";
}

// The texts are spelled the way ShortCutToText writes them, so the order of modifiers is checked
// too: Shift before Ctrl, Ctrl before Alt. Modifiers without a key give 0.
TEST(Shortcuts, TextRoundTrip) {
  for (const char* text : {"F5", "Ctrl+S", "Shift+Del", "Ctrl+Alt+A", "Esc", "Shift+Ctrl+F12"})
    EXPECT_EQ(ShortCutToText(TextToShortCut(text)), text);
  EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
  EXPECT_EQ(ShortCut('S', TShiftState{ssCtrl}), TextToShortCut("Ctrl+S"));
}

TEST_F(Controls, ClipboardCarriesTextAndPictures) {
  Clipboard()->SetAsText("Проба 1.5");
  EXPECT_EQ(Clipboard()->AsText(), "Проба 1.5");
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  TBitmap bm;
  bm.SetSize(8, 6);
  bm.Canvas()->Brush()->Color = clRed;
  bm.Canvas()->FillRect(RECT{0, 0, 8, 6});
  // The bitmap goes out and comes back into a separate, empty one, so the size and colour checked
  // can only have come through the clipboard.
  Clipboard()->Assign(bm);
  ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  TBitmap back;
  ASSERT_TRUE(Clipboard()->GetBitmap(back));
  EXPECT_EQ(back.Width(), 8);
  EXPECT_EQ(back.ImageRef().pixelColor(3, 3), QColor(Qt::red));
}

TEST_F(Controls, GaugeShowsPercentWithinItsRange) {
  auto* g = Add<TCGauge>();
  g->SetMaxValue(10);
  struct Case {
    int progress, percent;
  } cases[] = {{0, 0}, {5, 50}, {10, 100}, {12, 100}, {-3, 0}};
  for (const auto& c : cases) {
    g->SetProgress(c.progress);
    EXPECT_EQ(g->PercentDone(), c.percent) << c.progress;
  }
}

TEST_F(Controls, ImageListGivesGlyphsWithMaskColourClear) {
  // The list has an owner but lives on the stack, so it is destroyed when the test body ends,
  // before TearDown deletes the form.
  TImageList list(form);
  TBitmap strip;
  strip.SetSize(32, 16);
  strip.Canvas()->Brush()->Color = clSilver;
  strip.Canvas()->FillRect(RECT{0, 0, 32, 16});
  strip.Canvas()->Brush()->Color = clBlue;
  strip.Canvas()->FillRect(RECT{20, 4, 24, 8});
  // The 32-pixel strip is cut into two 16-pixel images, and the index returned is that of the
  // first.
  EXPECT_EQ(list.AddMasked(&strip, clSilver), 0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(qAlpha(list.Image(1)->pixel(0, 0)), 0);
  // The blue square starts at x = 20 in the strip, which is x = 4 in the second image, so (5, 5)
  // lies inside it.
  EXPECT_EQ(list.Image(1)->pixelColor(5, 5), QColor(Qt::blue));
  TBitmap one;
  ASSERT_TRUE(list.GetBitmap(1, &one));
  EXPECT_EQ(one.Width(), 16);
  // The valid indexes are 0 and 1; 2 is refused.
  EXPECT_FALSE(list.GetBitmap(2, &one));
}

// Bars, pages, lists, a grid and a gauge in one picture: the menu bar above
// the client area, the gauge filled to its progress.
TEST_F(Controls, PictureOfBarsPagesAndGauge) {
  form->SetCaption("Setup");
  auto* menu = new TMainMenu(form);
  for (const char* c : {"&File", "&View", "&Help"}) {
    auto* m = new TMenuItem(form);
    m->SetCaption(c);
    menu->Items()->Add(m);
  }
  form->SetMenu(menu);
  auto* bar = Add<TToolBar>();
  for (const char* c : {"Run", "Stop", "-", "Save"}) {
    auto* t = Add<TToolButton>(bar);
    // A dash in the list stands for a separator, which gets a style instead of a caption.
    if (std::string(c) == "-")
      t->SetStyle(tbsSeparator);
    else
      t->SetCaption(c);
  }
  bar->SetButtonWidth(40);
  auto* status = Add<TStatusBar>();
  status->Panels()->Add()->SetText("Ready");
  status->Panels()->Items(0)->SetWidth(120);
  status->Panels()->Add()->SetText("1000 Hz");
  auto* pages = Add<TPageControl>();
  pages->SetAlign(alClient);
  auto* p1 = new TTabSheet(form);
  p1->SetPageControl(pages);
  p1->SetCaption("Markers");
  auto* p2 = new TTabSheet(form);
  p2->SetPageControl(pages);
  p2->SetCaption("Digital IO");
  // Passing the sheet as parent puts the control on that page; the form still owns it.
  auto* view = Add<TListView>(p1);
  view->SetBounds(4, 4, 200, 120);
  view->Columns()->Add()->SetCaption("Marker");
  view->Columns()->Add()->SetCaption("Value");
  for (int i = 0; i < 3; ++i) {
    auto* it = view->Items()->Add();
    it->SetCaption("M" + std::to_string(i + 1));
    it->SubItems()->Add(std::to_string(0.25 * i));
  }
  auto* grid = Add<TStringGrid>(p1);
  grid->SetBounds(210, 4, 190, 120);
  grid->SetColCount(2);
  grid->SetRowCount(4);
  grid->SetDefaultColWidth(90);
  grid->SetCells(0, 0, "Name");
  grid->SetCells(1, 0, "Value");
  grid->SetCells(0, 1, "RMS");
  grid->SetCells(1, 1, "0.707");
  auto* gauge = Add<TCGauge>(p1);
  gauge->SetBounds(4, 130, 200, 20);
  gauge->SetForeColor(clNavy);
  // The gauge's range is left at its default, and the pixel check at the end reads 60 as 60
  // percent of it.
  gauge->SetProgress(60);
  auto* spin = Add<TCSpinEdit>(p1);
  spin->SetBounds(210, 130, 80, 22);
  spin->SetValue(16);
  auto* radio = Add<TRadioGroup>(p1);
  radio->SetBounds(300, 128, 100, 60);
  radio->SetCaption("Scale");
  radio->Items()->SetCommaText("Samples,Time");
  radio->SetItemIndex(1);
  form->Show();
  // The picture goes to the build directory if the environment names one, otherwise to the current
  // directory.
  auto dir = std::filesystem::path(std::getenv("QOR_BUILD_DIR") ? std::getenv("QOR_BUILD_DIR") : ".");
  auto png = dir / "vcl_sample_form2.png";
  ASSERT_TRUE(form->SaveToPng(png.string()));
  // RGB32 gives opaque pixels, which can be compared directly with qRgb values.
  const QImage img = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), form->ClientWidth());
  EXPECT_GT(img.height(), form->ClientHeight()) << "the menu bar lies above the client area";
  // The widest run of navy in a row: the gauge's filled part.
  int navy = 0;
  for (int y = 0; y < img.height(); ++y) {
    int run = 0;
    // Counts the navy pixels of a row whether or not they adjoin, so anything else navy beside the
    // gauge would add to the result.
    for (int x = 0; x < img.width(); ++x) run += img.pixel(x, y) == qRgb(0, 0, 128);
    navy = std::max(navy, run);
  }
  // The gauge is 200 wide and the check allows 2 pixels of frame on either side, leaving 196. 60
  // percent is 117.6, so counts from 114 to 121 pass.
  EXPECT_NEAR(navy, 0.6 * 196, 4) << "60 % of the gauge inside its frame";
}

// A disabled label, edit, list, button, check box and panel looks disabled as
// the platform draws it, whatever its font's colour: the enabled one of a pair
// shows its text in the font's colour, the disabled one never does.
TEST_F(Controls, DisabledControlsShowThePlatformsDisabledLook) {
  const TColor fontColour = clRed;
  std::vector<std::pair<TControl*, TControl*>> pairs;
  // Puts a pair side by side with the same size and font, so that being enabled is the only
  // difference set here. The parameters are generic because the pairs differ in type; the casts
  // give the loop one common pointer type.
  const auto place = [&](auto* enabled, auto* disabled, int top, int height) {
    enabled->SetBounds(8, top, 150, height);
    disabled->SetBounds(200, top, 150, height);
    for (TControl* c : {static_cast<TControl*>(enabled), static_cast<TControl*>(disabled)}) {
      c->Font()->SetColor(fontColour);
      c->Font()->SetSize(12);
    }
    disabled->SetEnabled(false);
    pairs.emplace_back(enabled, disabled);
  };
  {
    auto* a = Add<TLabel>();
    auto* b = Add<TLabel>();
    for (TLabel* l : {a, b}) {
      // With automatic sizing on, the caption could override the bounds that place sets.
      l->SetAutoSize(false);
      l->SetCaption("Label WWW");
    }
    place(a, b, 8, 24);
  }
  {
    auto* a = Add<TEdit>();
    auto* b = Add<TEdit>();
    for (TEdit* e : {a, b}) e->SetText("Edit WWW");
    place(a, b, 40, 26);
  }
  {
    auto* a = Add<TListBox>();
    auto* b = Add<TListBox>();
    for (TListBox* l : {a, b}) l->Items()->SetCommaText("WWW,MMM");
    place(a, b, 74, 50);
  }
  {
    auto* a = Add<TButton>();
    auto* b = Add<TButton>();
    for (TButton* x : {a, b}) x->SetCaption("Button WWW");
    place(a, b, 132, 28);
  }
  {
    auto* a = Add<TCheckBox>();
    auto* b = Add<TCheckBox>();
    for (TCheckBox* x : {a, b}) x->SetCaption("Check WWW");
    place(a, b, 168, 24);
  }
  {
    auto* a = Add<TPanel>();
    auto* b = Add<TPanel>();
    for (TPanel* x : {a, b}) x->SetCaption("Panel WWW");
    place(a, b, 200, 40);
  }
  form->Show();
  Application->ProcessMessages();
  auto dir = std::filesystem::path(std::getenv("QOR_BUILD_DIR") ? std::getenv("QOR_BUILD_DIR") : ".");
  ASSERT_TRUE(form->SaveToPng((dir / "vcl_disabled_look.png").string()));

  const QRgb red = qRgb(255, 0, 0);
  // Counts exact red only. Smoothed edges of letters have mixed colours and are missed, which is
  // why the enabled control needs just over 20 pixels, while a disabled one must have none.
  const auto redPixels = [red](TControl* c) {
    const QImage image = c->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == red;
    return n;
  };
  for (const auto& [enabled, disabled] : pairs) {
    // The pairs share one loop, so the trace names the control's actual type when a check fails.
    SCOPED_TRACE(typeid(*enabled).name());
    EXPECT_GT(redPixels(enabled), 20) << "the enabled one shows its text in the font's colour";
    EXPECT_EQ(redPixels(disabled), 0) << "the disabled one does not";
  }
  // Enabled again, a control takes its font's colour back.
  pairs[0].second->SetEnabled(true);
  // The first pair holds the labels.
  EXPECT_GT(redPixels(pairs[0].second), 20);
}

}  // namespace
