/*
 * Writes and removes a module's registry key through the win32 layer, using the same three value
 * names both ways, and hands out heap copies of UTF-16 text.
 */
#include "boards/SimRegistration.h"

#include <algorithm>

#include "platform/win32/QorVersion.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinString.h"

namespace simboard {

HRESULT RegisterModule(std::u16string_view branch, std::u16string_view name, HMODULE module,
                       std::u16string_view uiName) {
  const std::string path = win32::ModuleFileName(module);
  // A null handle is refused even if a path came back, so no key is written for it.
  if (module == nullptr || path.empty()) return E_FAIL;
  return win32::RegisterModuleKey(branch, name,
                                  {{u"path", win32::Utf8ToUtf16(path)},
                                   {u"UIName", std::u16string(uiName)},
                                   {u"Version", win32::Utf8ToUtf16(QOR_VERSION_TEXT)}});
}

HRESULT UnregisterModule(std::u16string_view branch, std::u16string_view name) {
  // These names must match those RegisterModule writes.
  return win32::UnregisterModuleKey(branch, name, {u"path", u"UIName", u"Version"});
}

char16_t* NewFactoryText(std::u16string_view text) {
  auto* out = new char16_t[text.size() + 1];
  std::copy(text.begin(), text.end(), out);
  // An empty text gives a one-element array holding just this terminator.
  out[text.size()] = 0;
  return out;
}

}  // namespace simboard
