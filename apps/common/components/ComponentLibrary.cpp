/*
 * Finds a component module through the registry, loads it and keeps module and factory together in
 * the caller's handle. LoadComponentInterface goes through LoadComponentLibrary, which empties the
 * handle before anything can fail, so a failed load never leaves the former module behind. The
 * factory and its objects run on the module's code, so they must be out of use before any further
 * load into the same handle.
 */
#include "apps/common/components/ComponentLibrary.h"

#include <string>

#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"

void UnloadComponentLibrary(ComponentLibraryHandle* handle) {
  if (handle == nullptr) return;
  if (handle->module != nullptr) FreeLibrary(handle->module);
  // Cleared fields make a second call on the same handle harmless.
  handle->module = nullptr;
  handle->factory = nullptr;
}

IComponentFactory* LoadComponentLibrary(ComponentLibraryHandle* handle, const char16_t* company,
                                        const char16_t* group, const char16_t* version, const char16_t* name,
                                        const char* exportName) {
  if (handle == nullptr) return nullptr;
  UnloadComponentLibrary(handle);

  std::u16string keyPath = u"SOFTWARE";
  for (const char16_t* part : {company, group, version, name}) {
    // With company "A", group null, version "" and name "N" the key becomes SOFTWARE\A\N.
    if (part == nullptr || part[0] == 0) continue;
    keyPath += u'\\';
    keyPath += part;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  // The value is read whole: a module installed under a long path is found.
  std::u16string path;
  DWORD type = REG_NONE;
  const LSTATUS r = win32::RegQueryString(key, u"path", path, &type);
  // Closed before the result is judged, so neither return below leaves the key open.
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return nullptr;
  // Only a full path is loaded: a bare name would be looked for in folders
  // that nobody chose.
  if (path.empty() || path[0] != u'/') return nullptr;

  UnloadComponentLibrary(handle);
  if (exportName == nullptr) return nullptr;
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) return nullptr;
  handle->module = module;
  handle->factory = static_cast<IComponentFactory*>(GetProcAddress(module, exportName));
  return handle->factory;
}

void* LoadComponentInterface(ComponentLibraryHandle* handle, const char16_t* name, const char* interfaceName) {
  IComponentFactory* factory =
      LoadComponentLibrary(handle, u"Ostwind LTD", u"Base library", u"2.0", name, "StaticFactory");
  if (factory == nullptr) return nullptr;
  return factory->CreateInstance(interfaceName, 0);
}
