/*
 * Draws small 16 by 16 toolbar pictures from letter maps held as text, so no image resources are
 * loaded here. DrawToolPicture is the way in: it clears the caller's bitmap to the background
 * colour, gets the map for the requested picture from PictureRows, and sets one pixel for each
 * letter after Colour has turned it into a palette entry. The background colour is then declared
 * transparent, so cells marked '.' let the button show through. The maps are constant data and
 * nothing is cached between calls, so each call paints the picture afresh.
 */
#include "apps/workstation/forms/ToolBarPictures.h"

#include <array>

namespace vandrel {

namespace {

using Rows = std::array<const char*, 16>;

// One letter a colour; '.' is the background.
TColor Colour(char c) {
  // The letters are not all initials: 'b' is navy while black is 'k', 'g' is green while gray is
  // 'd', and plain blue is 'l'. A colour added here must differ from kToolPictureBackground, or
  // its pixels would vanish along with the background.
  switch (c) {
    case 'k': return clBlack;
    case 'd': return clGray;
    case 's': return clSilver;
    case 'w': return clWhite;
    case 'b': return clNavy;
    case 'l': return clBlue;
    case 'r': return clRed;
    case 'm': return clMaroon;
    case 'g': return clGreen;
    case 'e': return clLime;
    case 'y': return clYellow;
    case 'o': return clOlive;
    case 't': return clTeal;
    // DrawToolPicture skips '.' before calling, so this is reached only by a letter missing from
    // the list. Such a pixel gets the background colour and ends up transparent, which means a
    // typing slip in a map shows as a hole and not as an error.
    default: return kToolPictureBackground;
  }
}

// Gives the letter map for a picture; row 0 is the top and the first character of a row is the
// left edge. The maps are function statics, so the returned reference stays valid after the call.
// Each map needs all 16 strings: a missing one would leave a null pointer in the array, which the
// drawing loop would dereference.
const Rows& PictureRows(ToolPicture picture) {
  // This map doubles as the fallback for a picture number outside the table, because it stands
  // first in kAll.
  static const Rows kAbout = {
      "................",
      ".....bbbbbb.....",
      "...bbbbbbbbbb...",
      "..bbbbwwwwbbbb..",
      "..bbbwwbbwwbbb..",
      ".bbbbbbbbwwbbbb.",
      ".bbbbbbbwwbbbbb.",
      ".bbbbbbwwbbbbbb.",
      ".bbbbbbwwbbbbbb.",
      ".bbbbbbbbbbbbbb.",
      "..bbbbbwwbbbbb..",
      "..bbbbbwwbbbbb..",
      "...bbbbbbbbbb...",
      ".....bbbbbb.....",
      "................",
      "................"};
  // The sheet is filled with 'w' and not left as '.', since white is painted while '.' would let
  // the button's face show through the paper.
  static const Rows kCopy = {
      "................",
      ".....kkkkkk.....",
      "..oooksssskooo..",
      "..oookkkkkkooo..",
      "..owwwwwwwwwwo..",
      "..owwwwwwwwwwo..",
      "..owwwwwwwgwwo..",
      "..owggwwwgwgwo..",
      "..owwgwwgwwgwo..",
      "..owwwgwgwwwgo..",
      "..owwwwgwwwwwo..",
      "..owwwwwwwwwwo..",
      "..owwwwwwwwwwo..",
      "..oooooooooooo..",
      "................",
      "................"};
  static const Rows kSave = {
      "................",
      ".bbbbbbbbbbbbb..",
      ".bbwwwwwwwwwbbb.",
      ".bbwwwwwwwwwbbb.",
      ".bbwggwwwwgwbbb.",
      ".bbwwwgwwgwwbbb.",
      ".bbwwwwggwwwbbb.",
      ".bbbbbbbbbbbbbb.",
      ".bbbbbbbbbbbbbb.",
      ".bbbssssssssbbb.",
      ".bbbsskksssssbb.",
      ".bbbsskksssssbb.",
      ".bbbsskksssssbb.",
      ".bbbssssssssbbb.",
      "................",
      "................"};
  static const Rows kRising = {
      "................",
      "................",
      "...r............",
      "..rrr....kkkkkkk",
      ".rrrrr...k......",
      "...r....k.......",
      "...r....k.......",
      "...r...k........",
      "...r...k........",
      "...r..k.........",
      "...r..k.........",
      "...r.k..........",
      "kkkkkk..........",
      "................",
      "................",
      "................"};
  static const Rows kFalling = {
      "................",
      "................",
      "...r............",
      "...r.kkkkkk.....",
      "...r......k.....",
      "...r.......k....",
      "...r.......k....",
      "...r........k...",
      "...r........k...",
      "...r.........k..",
      "...r.........k..",
      ".rrrrr........k.",
      "..rrr.........kk",
      "...r............",
      "................",
      "................"};
  // A cell holds a single colour, so one line has to win where two cross. In row 6,
  // "rr.rr.rgr.rr.rr.", the green trace takes column 7 on its way up, while on its way down the
  // red dashes are kept.
  static const Rows kLevel = {
      "................",
      ".....k..........",
      ".....k..........",
      ".....k...ggg....",
      ".....k..g...g...",
      ".....k.g.....g..",
      "rr.rr.rgr.rr.rr.",
      ".....kg.......g.",
      ".....g.........g",
      "....gk..........",
      "...g.k..........",
      "ggg..k..........",
      ".....k..........",
      ".....k..........",
      "................",
      "................"};
  static const Rows kSyncSingle = {
      "................",
      ".r..............",
      ".r....ggg.......",
      ".r...g...g......",
      ".r..g.....g.....",
      ".r.g.......g....",
      ".rg.........g...",
      ".g...........g..",
      "gr............g.",
      ".r.............g",
      ".r..............",
      ".r..............",
      ".r..............",
      ".r..............",
      "................",
      "................"};
  // Both traces hang on one unbroken red line in column 1, which is what tells this picture from
  // kSyncSeparate.
  static const Rows kSyncTogether = {
      "................",
      ".r..............",
      ".r...ggg........",
      ".r..g...g.......",
      ".r.g.....g......",
      ".rg.......g.....",
      ".g.........g...g",
      "gr..........ggg.",
      ".r..............",
      ".r..lll.........",
      ".r.l...l........",
      ".rl.....l.....l.",
      ".l.......l...l..",
      "lr........lll...",
      "................",
      "................"};
  // Here each trace has a red line of its own: column 1 for the upper one in rows 1 to 7, column 7
  // for the lower one in rows 8 to 13.
  static const Rows kSyncSeparate = {
      "................",
      ".r..............",
      ".r...ggg........",
      ".r..g...g.......",
      ".r.g.....g......",
      ".rg.......g.....",
      ".g.........g...g",
      "gr..........ggg.",
      ".......r........",
      ".......r.lll....",
      ".......rl...l...",
      "l......l.....l..",
      ".l....lr......l.",
      "..llll.r.......l",
      "................",
      "................"};
  // Five bars, each two columns wide with a one-column gap, stand on the black base line in row
  // 12. Their heights grow by two rows a step: 2, 4, 6, 8 and 10.
  static const Rows kSyncCount = {
      "................",
      "................",
      "............ll..",
      "............ll..",
      ".........ll.ll..",
      ".........ll.ll..",
      "......ll.ll.ll..",
      "......ll.ll.ll..",
      "...ll.ll.ll.ll..",
      "...ll.ll.ll.ll..",
      "ll.ll.ll.ll.ll..",
      "ll.ll.ll.ll.ll..",
      "kkkkkkkkkkkkkkkk",
      "................",
      "................",
      "................"};
  // The tall lines sit in columns 3, 7 and 11, which are also columns of the low comb in rows 10
  // and 11, so each peak grows out of a comb line. Moving a peak to an even column would break
  // that.
  static const Rows kSpectrum = {
      "................",
      "................",
      "...l............",
      "...l............",
      "...l............",
      "...l.......l....",
      "...l.......l....",
      "...l.......l....",
      "...l...l...l....",
      "...l...l...l....",
      ".l.l.l.l.l.l.l.l",
      ".l.l.l.l.l.l.l.l",
      "kkkkkkkkkkkkkkkk",
      "................",
      "................",
      "................"};
  static const Rows kDrag = {
      ".......k........",
      "......kkk.......",
      ".....kkkkk......",
      ".......k........",
      ".......k........",
      ".......k........",
      "gg.....k.....ggg",
      "..g....k....g...",
      "...g...k...g....",
      "....ggggggg.....",
      ".......k........",
      ".......k........",
      ".......k........",
      ".....kkkkk......",
      "......kkk.......",
      ".......k........"};
  static const Rows kDragAll = {
      ".......k........",
      "......kkk.......",
      ".....kkkkk......",
      ".......k........",
      "gg.....k.....ggg",
      "..g....k....g...",
      "...gggggggggg...",
      ".......k........",
      "ll.....k.....lll",
      "..l....k....l...",
      "...llllllllll...",
      ".......k........",
      ".......k........",
      ".....kkkkk......",
      "......kkk.......",
      ".......k........"};
  // The pattern repeats every six rows: traces start at rows 1, 7 and 13, with dashed separators
  // at rows 5 and 11. The third trace ends in row 15, so there is no spare row at the bottom.
  static const Rows kSplit = {
      "................",
      "..gg.......gg...",
      ".g..g.....g..g..",
      "g....ggggg....g.",
      "................",
      "d.d.d.d.d.d.d.d.",
      "................",
      "..ll.......ll...",
      ".l..l.....l..l..",
      "l....lllll....l.",
      "................",
      "d.d.d.d.d.d.d.d.",
      "................",
      "..rr.......rr...",
      ".r..r.....r..r..",
      "r....rrrrr....r."};
  // The figure is 13 cells wide and high, an odd size, so that it has a true middle cell for the
  // red dot at row 7, column 7. In a 16-cell grid this leaves one empty column on the left and two
  // on the right.
  static const Rows kCentre = {
      "................",
      ".......k........",
      ".....kkkkk......",
      "...kk..k..kk....",
      "..k....k....k...",
      "..k....k....k...",
      ".k.....k.....k..",
      ".kkkkkkrkkkkkk..",
      ".k.....k.....k..",
      "..k....k....k...",
      "..k....k....k...",
      "...kk..k..kk....",
      ".....kkkkk......",
      ".......k........",
      "................",
      "................"};
  static const Rows kPoints = {
      "................",
      "................",
      "......g...g.....",
      "................",
      "...g..........g.",
      "................",
      ".g..............",
      "...............g",
      "g...............",
      "................",
      "................",
      "................",
      "................",
      "................",
      "................",
      "................"};
  // The soft edge is made of ordinary gray and silver pixels beside the black ones. Transparency
  // is decided by one exact colour, so a half-transparent pixel cannot be expressed in these maps.
  static const Rows kAntialiasing = {
      "................",
      "..............sk",
      ".............skd",
      "...........sdkd.",
      "..........skds..",
      "........sdkds...",
      ".......skds.....",
      ".....sdkds......",
      "....skds........",
      "..sdkds.........",
      ".skds...........",
      "skds............",
      "kds.............",
      "................",
      "................",
      "................"};
  static const Rows kFading = {
      "................",
      "..kk............",
      ".k..k...........",
      "k....k....k.....",
      ".....dd..d......",
      "......dd........",
      ".........d......",
      "..........s.....",
      ".ss.......s.....",
      "s..s.....s......",
      "....s...s.......",
      ".....sss........",
      "................",
      "................",
      "................",
      "................"};
  // The arms stop one cell short of the crossing at row 7, column 7, leaving the point itself
  // uncovered.
  static const Rows kCursor = {
      ".......k........",
      ".......k........",
      ".......k........",
      ".......k........",
      ".......k........",
      ".......k........",
      "................",
      "kkkkkk...kkkkkkk",
      "................",
      ".......k........",
      ".......k........",
      ".......k........",
      ".......k........",
      ".......k........",
      ".......k........",
      ".......k........"};
  static const Rows kRoleSync = {
      "................",
      "................",
      "........kkkkkkk.",
      "........k.......",
      ".......k........",
      ".......k........",
      "rr.rr.rkr.rr.rr.",
      "......k.........",
      "......k.........",
      ".....k..........",
      ".....k..........",
      "kkkkkk..........",
      "................",
      "................",
      "................",
      "................"};
  static const Rows kRoleDrag = {
      "................",
      ".......k........",
      "......kkk.......",
      ".....kkkkk......",
      ".......k........",
      ".......k........",
      "gg.....k.....ggg",
      "..g....k....g...",
      "...ggggggggg....",
      ".......k........",
      ".......k........",
      ".....kkkkk......",
      "......kkk.......",
      ".......k........",
      "................",
      "................"};
  static const Rows kRoleDisplay = {
      "................",
      ".dddddddddddddd.",
      ".dwwwwwwwwwwwwd.",
      ".dwkkkwwwkkkkwd.",
      ".dwwwwwwwwwwwwd.",
      ".dwkkwwwwwkkkwd.",
      ".dwwwwwwwwwwwwd.",
      ".dwkkkkwwwkkkwd.",
      ".dwwwwwwwwwwwwd.",
      ".dwkkwwwwkkkkwd.",
      ".dwwwwwwwwwwwwd.",
      ".dddddddddddddd.",
      "................",
      "................",
      "................",
      "................"};
  // Indexed by the numeric value of ToolPicture, so the order here must follow the enumerators,
  // and a new picture needs its entry at the matching place. Too many entries for
  // kToolPictureCount will not compile, but too few leave null pointers at the end, and the range
  // check below does not catch those.
  static const Rows* const kAll[kToolPictureCount] = {
      &kAbout,    &kCopy,   &kSave,  &kRising, &kFalling, &kLevel,         &kSyncSingle, &kSyncTogether,
      &kSyncSeparate, &kSyncCount, &kSpectrum, &kDrag, &kDragAll, &kSplit, &kCentre, &kPoints,
      &kAntialiasing, &kFading, &kCursor, &kRoleSync, &kRoleDrag, &kRoleDisplay};
  const int i = static_cast<int>(picture);
  // Both ends are checked because an enum can carry any number after a cast: -1 and
  // kToolPictureCount itself both give entry 0, the kAbout map.
  return *kAll[i >= 0 && i < kToolPictureCount ? i : 0];
}

}  // namespace

// Repaints the caller's bitmap completely, whatever it held before, and resizes it to 16 by 16.
// The canvas brush is left solid and in the background colour afterwards.
void DrawToolPicture(ToolPicture picture, TBitmap& bitmap) {
  bitmap.SetSize(16, 16);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->Style = bsSolid;
  canvas->Brush()->Color = kToolPictureBackground;
  // The right and bottom edges of a RECT are exclusive, so 0 to 16 covers pixels 0 to 15. The fill
  // has to come before the pixel loop, which skips '.' cells and relies on them already holding
  // the background colour.
  canvas->FillRect(RECT{0, 0, 16, 16});
  const Rows& rows = PictureRows(picture);
  for (int y = 0; y < 16; ++y) {
    const char* row = rows[static_cast<std::size_t>(y)];
    // Stops at the end of the string as well as at column 16, so a short row leaves the rest of
    // its line as background and a long one is cut off. For example, row 3 of kRising,
    // "..rrr....kkkkkkk", sets columns 2 to 4 red and 9 to 15 black at y = 3.
    for (int x = 0; x < 16 && row[x] != '\0'; ++x)
      if (row[x] != '.') canvas->SetPixel(x, y, Colour(row[x]));
  }
  // Must name the same colour as the fill above; otherwise the picture would show as a solid
  // square on the button.
  bitmap.SetTransparentColor(kToolPictureBackground);
}

}  // namespace vandrel
