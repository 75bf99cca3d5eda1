/*
 * Passes text and pictures to and from Qt's application clipboard; the object keeps no content of
 * its own, so each call works on what the clipboard holds at that moment.
 */
#include "platform/vcl/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/vcl/VclPrivate.h"

using namespace vcl::detail;

TClipboard* Clipboard() {
  static TClipboard clipboard;
  // Qt's clipboard is reached through the application object, which must therefore exist before a
  // caller uses the returned pointer.
  EnsureApplication();
  return &clipboard;
}

std::string TClipboard::AsText() const { return S(QGuiApplication::clipboard()->text()); }
void TClipboard::SetAsText(const std::string& text) { QGuiApplication::clipboard()->setText(Q(text)); }

void TClipboard::Assign(const TBitmap& bitmap) { QGuiApplication::clipboard()->setImage(bitmap.ImageRef().copy()); }

bool TClipboard::GetBitmap(TBitmap& bitmap) const {
  QImage img = QGuiApplication::clipboard()->image();
  if (img.isNull()) return false;
  // RGB32 has no alpha channel, so transparency is dropped here.
  bitmap.ImageRef() = img.convertToFormat(QImage::Format_RGB32);
  return true;
}

bool TClipboard::HasFormat(UINT format) const {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  if (!m) return false;
  if (format == CF_TEXT) return m->hasText();
  if (format == CF_BITMAP) return m->hasImage();
  return false;
}

void TClipboard::Clear() { QGuiApplication::clipboard()->clear(); }
