// Loading of component modules (shared objects) by full path, with the entry
// point rules of the suite's modules.
//
// LoadLibrary loads a module with RTLD_NOW | RTLD_LOCAL (every module exports
// the same names) and keeps a reference count per module. After the first
// load it calls the module's exported DllMain with DLL_PROCESS_ATTACH; FALSE
// (or an exception) fails the load with 1114 and unloads the module again.
// Before the last FreeLibrary it calls DllMain with DLL_PROCESS_DETACH. A
// module still loaded when the process ends gets DLL_PROCESS_DETACH (with a
// non-null `reserved`) before its own statics are destroyed.
//
// Only absolute paths are loaded: a relative name would be looked up in
// folders that the caller does not choose (126).
#pragma once

#include <string>

#include "platform/win32/WinError.h"
#include "platform/win32/WinTypes.h"

using FARPROC = void*;

// Results: the module, or null with the last error set: 87 null or empty
// name, 126 relative path, missing file or missing dependency (see
// LastModuleLoadError), 193 not a loadable module, 1114 DllMain refused.
QOR_PLATFORM_API HMODULE LoadLibraryA(LPCSTR path);
QOR_PLATFORM_API HMODULE LoadLibraryW(LPCWSTR path);
// The address of an exported function or data object; null with 127 when the
// module has no such export (6 for an unknown module).
QOR_PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// FALSE with 6 for a handle that is not a loaded module.
QOR_PLATFORM_API BOOL FreeLibrary(HMODULE module);
// The module already loaded under this full path or file name (with or without
// ".so", any case); null name: the program. Adds no reference. Null with 126.
QOR_PLATFORM_API HMODULE GetModuleHandleA(LPCSTR name);
QOR_PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR name);
// Copies the module's full path (null module: the program) and returns its
// length without the terminator. When it does not fit, the path is cut to
// size-1 characters and terminated, the result is `size` and the last error
// 122. Paths are not limited to 260 characters. 0 with 6 for an unknown module.
QOR_PLATFORM_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
QOR_PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

namespace win32 {
// The module's full path, however long; empty for an unknown module.
QOR_PLATFORM_API std::string ModuleFileName(HMODULE module);
// The loader's own words for the last failed LoadLibrary of this thread.
QOR_PLATFORM_API std::string LastModuleLoadError();
}  // namespace win32

// Entry points of a component module, exported with C linkage:
//   QOR_DLL_MAIN(HINSTANCE instance, DWORD reason, LPVOID reserved) { ... }
//   QOR_DLL_REGISTER_SERVER() { ... }
//   QOR_DLL_UNREGISTER_SERVER() { ... }
//   QOR_STATIC_FACTORY(MyFactory)    // the exported data object, constant-initialised
// No exception may leave them.
#define QOR_DLL_MAIN extern "C" __attribute__((visibility("default"))) BOOL DllMain
#define QOR_DLL_REGISTER_SERVER extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer
#define QOR_DLL_UNREGISTER_SERVER extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer
#define QOR_STATIC_FACTORY(Type) \
  extern "C" {                   \
  __attribute__((visibility("default"))) constinit Type StaticFactory; \
  }

using DllMainProc = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);
using DllRegisterServerProc = HRESULT (*)();
using DllUnregisterServerProc = HRESULT (*)();
