#include "libs/component/ComponentModule.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"

namespace qor::component {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (Lower(*a) != Lower(*b)) return false;
  return *a == *b;
}

std::string KeyName(IComponentFactory& factory) {
  const char* branch = factory.GetRegistryBranch();
  const char* name = factory.GetLibraryName();
  const int length = std::snprintf(nullptr, 0, "SOFTWARE\\%s\\%s", branch, name);
  std::string key(static_cast<std::size_t>(length), '\0');
  std::snprintf(key.data(), key.size() + 1, "SOFTWARE\\%s\\%s", branch, name);
  return key;
}

LSTATUS SetString(HKEY key, const char* name, const std::string& text) {
  // Stored without the terminating zero.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                        static_cast<DWORD>(text.size()));
}

}  // namespace

bool NameMatches(const char* name, std::initializer_list<const char*> accepted) noexcept {
  if (name == nullptr || *name == '\0') return false;
  for (const char* a : accepted)
    if (EqualIgnoringCase(name, a)) return true;
  return false;
}

ModuleGlobals& Module() noexcept {
  static ModuleGlobals globals;
  return globals;
}

BOOL ModuleMain(HINSTANCE instance, DWORD reason) noexcept {
  try {
    ModuleGlobals& m = Module();
    switch (reason) {
      case DLL_PROCESS_ATTACH:
        m.instance = instance;
        // The factory as the module's own export table names it.
        m.factory = static_cast<IComponentFactory*>(GetProcAddress(instance, "StaticFactory"));
        if (m.factory == nullptr) return FALSE;
        return m.factory->OnAttach(instance) ? TRUE : FALSE;
      case DLL_PROCESS_DETACH:
        if (m.factory == nullptr) return FALSE;
        return m.factory->OnDetach() ? TRUE : FALSE;
      default:
        return TRUE;
    }
  } catch (...) {
    return FALSE;
  }
}

HRESULT RegisterModule() noexcept {
  try {
    ModuleGlobals& m = Module();
    if (m.factory == nullptr) return E_FAIL;
    // The whole path, however long: a cut path would name another file.
    const std::string path = win32::ModuleFileName(m.instance);
    if (path.empty()) return E_FAIL;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyName(*m.factory).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      return E_FAIL;
    }
    const bool pathSet = SetString(key, "path", path) == ERROR_SUCCESS;
    const bool nameSet = SetString(key, "UIName", m.factory->GetUIName()) == ERROR_SUCCESS;
    RegCloseKey(key);
    return pathSet && nameSet ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT UnregisterModule() noexcept {
  try {
    ModuleGlobals& m = Module();
    if (m.factory == nullptr) return E_FAIL;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyName(*m.factory).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
      return E_FAIL;
    const bool pathDeleted = RegDeleteValueA(key, "path") == ERROR_SUCCESS;
    const bool nameDeleted = RegDeleteValueA(key, "UIName") == ERROR_SUCCESS;
    // The empty subkey name deletes the opened key itself; keys above stay.
    const bool keyDeleted = RegDeleteKeyA(key, "") == ERROR_SUCCESS;
    RegCloseKey(key);
    return pathDeleted && nameDeleted && keyDeleted ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace qor::component
