#include "boards/SimRegistration.h"

#include <algorithm>

#include "platform/win32/QorVersion.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinString.h"

namespace simboard {

HRESULT RegisterModuleKey(const std::u16string& keyPath, HMODULE module, const char16_t* uiName) {
  const std::string path = win32::ModuleFileName(module);
  if (module == nullptr || path.empty()) {
    return E_FAIL;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  const LSTATUS a = win32::RegSetString(key, u"path", win32::Utf8ToUtf16(path));
  const LSTATUS b = win32::RegSetString(key, u"UIName", uiName);
  const LSTATUS c = win32::RegSetString(key, u"Version", win32::Utf8ToUtf16(QOR_VERSION_TEXT));
  RegCloseKey(key);
  return (a == ERROR_SUCCESS && b == ERROR_SUCCESS && c == ERROR_SUCCESS) ? S_OK : E_FAIL;
}

HRESULT UnregisterModuleKey(const std::u16string& keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  const LSTATUS a = RegDeleteValueW(key, u"path");
  const LSTATUS b = RegDeleteValueW(key, u"UIName");
  const LSTATUS c = RegDeleteValueW(key, u"Version");
  const LSTATUS d = RegDeleteKeyW(key, u"");
  RegCloseKey(key);
  return (a == ERROR_SUCCESS && b == ERROR_SUCCESS && c == ERROR_SUCCESS && d == ERROR_SUCCESS) ? S_OK : E_FAIL;
}

char16_t* NewFactoryText(std::u16string_view text) {
  auto* out = new char16_t[text.size() + 1];
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return out;
}

}  // namespace simboard
