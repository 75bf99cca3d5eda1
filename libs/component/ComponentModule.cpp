/*
 * Finds the library's factory at process attach and keeps it, with the instance handle, in the
 * module globals, from which detach, registration and unregistration then work. Without a factory
 * they return failure. Exceptions end here as FALSE or E_FAIL, since none may cross the exported
 * entry points.
 */
#include "libs/component/ComponentModule.h"

#include <cstring>
#include <string>

#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinString.h"

namespace qor::component {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Walks both strings until either ends or a letter differs.
bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (Lower(*a) != Lower(*b)) return false;
  // Equal only if both ended together: "ILUPE" against "ILUPEX" stops at the terminator against
  // 'X' and fails.
  return *a == *b;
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
        // Refusing the attach makes the load itself fail, so a loaded module has its factory.
        if (m.factory == nullptr) return FALSE;
        return m.factory->OnAttach(instance) ? TRUE : FALSE;
      case DLL_PROCESS_DETACH:
        if (m.factory == nullptr) return FALSE;
        return m.factory->OnDetach() ? TRUE : FALSE;
      // Thread attach and detach need no work.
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
    return win32::RegisterModuleKey(
        win32::Utf8ToUtf16(m.factory->GetRegistryBranch()), win32::Utf8ToUtf16(m.factory->GetLibraryName()),
        {{u"path", win32::Utf8ToUtf16(path)}, {u"UIName", win32::Utf8ToUtf16(m.factory->GetUIName())}});
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT UnregisterModule() noexcept {
  try {
    ModuleGlobals& m = Module();
    if (m.factory == nullptr) return E_FAIL;
    // The value names must stay the same as those RegisterModule writes.
    return win32::UnregisterModuleKey(win32::Utf8ToUtf16(m.factory->GetRegistryBranch()),
                                      win32::Utf8ToUtf16(m.factory->GetLibraryName()), {u"path", u"UIName"});
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace qor::component
