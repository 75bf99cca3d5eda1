// Fonts and text.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/GdiInternal.h"
#include "platform/win32/WinError.h"

namespace qor::gdi {

namespace {
// Turns LOGFONTA records into Qt fonts and uses them to measure and draw UTF-8 text on a device
// context. Creating a font only stores and registers the record; qtFont builds the Qt font when a
// text call first needs it. The measuring and drawing calls first pass textContext, which checks
// handle, arguments and application, then take metrics from the context's font. They all use
// ascent plus descent as the line height, so measured extents match the painted backgrounds.
constexpr const char* kFixedFallback = "DejaVu Sans Mono";  // monospace with Cyrillic
constexpr const char* kVariableFallback = "DejaVu Sans";
constexpr int kDefaultPixelSize = 13;

QFont makeFont(const LOGFONTA& log) {
  // The low two bits hold the pitch and the high four the family, and either is enough: 0x30
  // (FF_MODERN, default pitch) counts as fixed.
  const bool fixed = (log.lfPitchAndFamily & 0x03) == FIXED_PITCH || (log.lfPitchAndFamily & 0xF0) == FF_MODERN;
  QString family = QString::fromUtf8(log.lfFaceName, static_cast<qsizetype>(strnlen(log.lfFaceName, LF_FACESIZE)));
  if (family.isEmpty() || !QFontDatabase::hasFamily(family))
    family = QString::fromLatin1(fixed ? kFixedFallback : kVariableFallback);
  QFont font(family);
  if (fixed) {
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
  }
  font.setHintingPreference(QFont::PreferFullHinting);
  // Weight 0 (FW_DONTCARE) keeps Qt's default; other positive values are held to the 1..1000 that
  // QFont accepts.
  if (log.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(log.lfWeight, 1, 1000)));
  font.setItalic(log.lfItalic != 0);
  font.setUnderline(log.lfUnderline != 0);
  font.setStrikeOut(log.lfStrikeOut != 0);
  if (log.lfQuality == NONANTIALIASED_QUALITY) font.setStyleStrategy(QFont::NoAntialias);

  // Negative height: the character height (em size); positive: the cell height.
  int pixels = kDefaultPixelSize;
  if (log.lfHeight < 0) {
    pixels = -log.lfHeight;
  } else if (log.lfHeight > 0) {
    // A cell height has no direct Qt setting, so the cell is measured at 100 pixels and scaled.
    // For a height of 16 and a cell of 116, 1600 / 116 rounds to 14; if the hinted cell at 14 is
    // 17 high, the loop below steps down to 13.
    font.setPixelSize(100);
    const QFontMetricsF m(font);
    const double cell = m.ascent() + m.descent();
    pixels = cell > 0 ? static_cast<int>(std::lround(log.lfHeight * 100.0 / cell)) : log.lfHeight;
    // Hinted cells differ by a pixel here and there: take the largest that fits.
    for (int tries = 0; tries < 4 && pixels > 1; ++tries) {
      font.setPixelSize(pixels);
      const QFontMetrics mi(font);
      if (mi.ascent() + mi.descent() <= log.lfHeight) break;
      --pixels;
    }
  }
  // QFont refuses a pixel size of 0 or less, which rounding a tiny height could give.
  font.setPixelSize(std::max(pixels, 1));
  return font;
}

QString decode(LPCSTR text, int length) {
  if (!text || length <= 0) return QString();
  return QString::fromUtf8(text, length);
}
}  // namespace

// The built font is kept in the object, so later changes to font.log have no effect. The first
// call needs a GUI application, which textContext has checked for its callers.
const QFont& qtFont(Font& font) {
  if (!font.qfont) font.qfont = makeFont(font.log);
  return *font.qfont;
}

}  // namespace qor::gdi

using namespace qor::gdi;

namespace {

// The context of a text call, or null with the last error set: a bad handle
// or argument is ERROR_INVALID_PARAMETER; without a GUI application there are
// no fonts to measure or draw with (ERROR_NOT_SUPPORTED).
Dc* textContext(HDC handle, bool argumentsValid) {
  Dc* dc = lookupDc(handle);
  // Tested before the application, so a bad argument reports the same error with or without one.
  if (!dc || !argumentsValid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!hasApplication()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return dc;
}

// A length of zero or more, with text when it is not zero.
bool validText(LPCSTR text, int length) { return length >= 0 && (length == 0 || text); }

}  // namespace

HFONT CreateFontIndirectA(const LOGFONTA* log) {
  if (!log) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* f = new Font;
  f->log = *log;
  // A caller's name may fill all 32 bytes; the forced terminator keeps later string reads inside
  // the array.
  f->log.lfFaceName[LF_FACESIZE - 1] = '\0';
  registerObject(f);
  // The handle holds the address of the Object base, which need not equal that of the Font, hence
  // the cast in two steps.
  return reinterpret_cast<HFONT>(static_cast<Object*>(f));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA log{};
  log.lfHeight = height;
  log.lfWidth = width;
  log.lfEscapement = escapement;
  log.lfOrientation = orientation;
  log.lfWeight = weight;
  // Compared with zero before narrowing: a flag of 0x100 cast straight to BYTE would become 0.
  log.lfItalic = static_cast<BYTE>(italic != 0);
  log.lfUnderline = static_cast<BYTE>(underline != 0);
  log.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  log.lfCharSet = static_cast<BYTE>(charSet);
  log.lfOutPrecision = static_cast<BYTE>(outPrecision);
  log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  log.lfQuality = static_cast<BYTE>(quality);
  log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // At most 31 bytes are copied, and the zeroed record supplies the terminator.
  if (face) std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&log);
}

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, SIZE* size) {
  Dc* dc = textContext(handle, size && validText(text, length));
  if (!dc) return FALSE;
  const QFontMetrics m(qtFont(*dc->font));
  size->cx = m.horizontalAdvance(decode(text, length));
  // The height does not depend on the text, so a length of 0 gives width 0 and a full line height.
  size->cy = m.ascent() + m.descent();
  return TRUE;
}

BOOL GetTextMetricsA(HDC handle, TEXTMETRICA* tm) {
  Dc* dc = textContext(handle, tm != nullptr);
  if (!dc) return FALSE;
  const QFont& font = qtFont(*dc->font);
  const QFontMetrics m(font);
  *tm = TEXTMETRICA{};
  tm->tmAscent = m.ascent();
  tm->tmDescent = m.descent();
  tm->tmHeight = m.ascent() + m.descent();
  // The part of the cell beyond the em size: a cell of 17 with a pixel size of 14 gives 3.
  // makeFont sets a pixel size in every case, so pixelSize() is meaningful here.
  tm->tmInternalLeading = std::max(0, tm->tmHeight - font.pixelSize());
  tm->tmExternalLeading = std::max(0, m.leading());
  tm->tmAveCharWidth = m.averageCharWidth();
  tm->tmMaxCharWidth = m.maxWidth();
  tm->tmWeight = dc->font->log.lfWeight > 0 ? dc->font->log.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = static_cast<CHAR>(0x7E);
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmItalic = dc->font->log.lfItalic;
  tm->tmUnderlined = dc->font->log.lfUnderline;
  tm->tmStruckOut = dc->font->log.lfStrikeOut;
  // QFontInfo describes the font Qt actually matched, which may differ from the pitch requested.
  const bool fixed = QFontInfo(font).fixedPitch();
  // The pitch bit is set for a variable-pitch font.
  tm->tmPitchAndFamily =
      static_cast<BYTE>((dc->font->log.lfPitchAndFamily & 0xF0) | TMPF_VECTOR | TMPF_TRUETYPE | (fixed ? 0 : TMPF_FIXED_PITCH));
  tm->tmCharSet = dc->font->log.lfCharSet;
  return TRUE;
}

BOOL TextOutA(HDC handle, int x, int y, LPCSTR text, int length) {
  Dc* dc = textContext(handle, validText(text, length));
  if (!dc) return FALSE;
  const QFont& font = qtFont(*dc->font);
  const QFontMetrics m(font);
  const QString s = decode(text, length);
  const int width = m.horizontalAdvance(s);
  const int height = m.ascent() + m.descent();

  // With TA_UPDATECP the current position replaces the caller's coordinates, and x also serves as
  // the start for the update below.
  if (dc->textAlign & TA_UPDATECP) {
    x = dc->position.x;
    y = dc->position.y;
  }
  long long leftL = x;
  // TA_CENTER (6) includes the TA_RIGHT bit (2), so both bits are masked and compared as a value.
  // With x = 100 and width 31, right alignment starts at 69 and centring at 85.
  switch (dc->textAlign & TA_CENTER) {
    case TA_RIGHT: leftL -= width; break;
    case TA_CENTER: leftL -= width / 2; break;
    default: break;
  }
  long long topL = y;
  // TA_BASELINE (24) likewise includes TA_BOTTOM (8). With y = 50, ascent 13 and descent 3, bottom
  // gives 34 and baseline 37.
  switch (dc->textAlign & TA_BASELINE) {
    case TA_BOTTOM: topL -= height; break;
    case TA_BASELINE: topL -= m.ascent(); break;
    default: break;
  }
  // Far outside any surface: nothing to draw (and no coordinate to overflow).
  constexpr long long far = 1LL << 24;
  const bool visible = leftL > -far && leftL < far && topL > -far && topL < far;
  const int left = visible ? static_cast<int>(leftL) : 0, top = visible ? static_cast<int>(topL) : 0;
  // Done before the early return, so the position advances even when nothing is painted. The sums
  // are 64-bit and clamped to the range of LONG.
  if (dc->textAlign & TA_UPDATECP) {
    // The position moves past the text in the direction of the alignment.
    switch (dc->textAlign & TA_CENTER) {
      case TA_RIGHT: dc->position.x = static_cast<LONG>(std::max<long long>(INT32_MIN, static_cast<long long>(x) - width)); break;
      case TA_CENTER: break;
      default: dc->position.x = static_cast<LONG>(std::min<long long>(INT32_MAX, static_cast<long long>(x) + width)); break;
    }
  }
  if (!visible || !dc->surface || dc->clipRects.empty() || s.isEmpty()) return TRUE;

  if (dc->bkMode == OPAQUE) {
    Brush background;
    background.colour = dc->bkColour;
    // The background goes down first, as it would otherwise cover the text.
    fillRect(*dc, QRect(left, top, width, height), &background, PATCOPY);
  }
  QPainter& p = dc->openPainter();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setFont(font);
  p.setPen(QColor::fromRgb(toPixel(dc->textColour)));
  // drawText takes the baseline, not the top of the cell, hence the added ascent.
  p.drawText(QPoint(left, top + m.ascent()), s);
  return TRUE;
}

namespace {

// The text without its prefix marks: "&x" shows x, "&&" shows "&".
QString withoutPrefixes(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == QLatin1Char('&')) {
      // Stepping past the mark lets the next character be appended untested, so "&&&x" becomes
      // "&x".
      if (++i == s.size()) break;  // a mark at the end marks nothing
    }
    out += s[i];
  }
  return out;
}

}  // namespace

int DrawTextA(HDC handle, LPCSTR text, int length, RECT* rect, UINT format) {
  // Any negative length means terminated text; with null text it stays negative and validText
  // refuses it.
  if (text && length < 0) length = static_cast<int>(std::strlen(text));
  Dc* dc = textContext(handle, rect != nullptr && validText(text, length));
  if (!dc) return 0;
  const QFont& font = qtFont(*dc->font);
  const QFontMetrics m(font);
  QString s = decode(text, length);
  if (!(format & DT_NOPREFIX)) s = withoutPrefixes(s);
  const bool single = (format & DT_SINGLELINE) != 0;
  // Both forms yield at least one line, so empty text still has one line's height, and "a\nb\n"
  // counts as three lines. The replacement works on a copy because s is tested again below.
  QStringList lines = single ? QStringList{QString(s).replace(QLatin1Char('\n'), QLatin1Char(' '))}
                             : s.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    // Splitting at line feeds leaves the carriage return of a CR LF pair at the end of the line.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  }
  const int lineHeight = m.ascent() + m.descent();
  const int height = lineHeight * static_cast<int>(lines.size());
  int width = 0;
  for (const QString& line : lines) width = std::max(width, static_cast<int>(m.horizontalAdvance(line)));

  if (format & DT_CALCRECT) {
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return height;
  }
  int top = rect->top;
  if (single && (format & DT_VCENTER)) {
    // For edges 10 and 40 and a line height of 16, top is 10 + 14 / 2 = 17. A line taller than the
    // rectangle sticks out on both sides.
    top = rect->top + ((rect->bottom - rect->top) - lineHeight) / 2;
  } else if (single && (format & DT_BOTTOM)) {
    top = rect->bottom - lineHeight;
  }
  if (!dc->surface || dc->clipRects.empty() || s.isEmpty()) return height;

  const QRect area = edgeRect(rect->left, rect->top, rect->right, rect->bottom);
  const bool clip = !(format & DT_NOCLIP);
  if (clip && area.isEmpty()) return height;
  QPainter& p = dc->openPainter();
  // The saved state undoes the clip, mode, font and pen set below, so later drawing with this
  // painter is unaffected.
  p.save();
  // Intersecting narrows the clip already on the painter; replacing it would let text escape that
  // clip.
  if (clip) p.setClipRect(area, Qt::IntersectClip);
  int y = top;
  for (const QString& line : lines) {
    const int w = m.horizontalAdvance(line);
    int x = rect->left;
    if (format & DT_CENTER) {
      x = rect->left + ((rect->right - rect->left) - w) / 2;
    } else if (format & DT_RIGHT) {
      x = rect->right - w;
    }
    if (dc->bkMode == OPAQUE) {
      // Source overwrites the pixels under this line's own width, not the whole rectangle. The
      // mode must return to SourceOver before the text so that smoothed glyph edges blend.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.fillRect(QRect(x, y, w, lineHeight), QColor::fromRgb(toPixel(dc->bkColour)));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setFont(font);
    p.setPen(QColor::fromRgb(toPixel(dc->textColour)));
    p.drawText(QPoint(x, y + m.ascent()), line);
    y += lineHeight;
  }
  p.restore();
  return height;
}
